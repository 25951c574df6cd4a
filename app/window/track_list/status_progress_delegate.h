#pragma once

// Draws the status cell as the view would, and under its text a thin bar of
// the row's progress, taken from the model's progress role; a cell without
// that role draws no bar. The text itself is unchanged; a row with a bar has
// it above the bar.

#include <QStyledItemDelegate>

namespace vx {

class StatusProgressDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    // The bar's height in pixels, at the bottom of the cell.
    static constexpr int kBarHeight = 3;

    explicit StatusProgressDelegate(int progress_role, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Room under the text for the bar, so that the two never overlap.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int progress_role_;
};

}  // namespace vx
