#pragma once

// The track list's view: a report view that, while it has no rows, shows one
// centred line in its empty area saying what happens (drawn over the
// viewport, so nothing in the window's layout moves), and while it has rows,
// a line along its bottom edge when a search has more to tell; that gives a cut-off
// name or address its whole text as a tooltip; and that hands Ctrl+C to the
// window, which copies the selected rows' MP3 addresses, and Enter, which
// plays the current row when it is finished.

#include <QString>
#include <QTreeView>

namespace vx {

class TrackListView final : public QTreeView {
    Q_OBJECT

  public:
    explicit TrackListView(QWidget* parent = nullptr);

    void set_empty_hint(const QString& hint);
    const QString& empty_hint() const { return empty_hint_; }
    // Shown only while the list has rows; empty for none.
    void set_rows_hint(const QString& hint);
    const QString& rows_hint() const { return rows_hint_; }

    // The tooltip a pointer over `index` shows: the whole text of a name or
    // address that its column cuts off; otherwise the model's own (a
    // failure's reason); empty for none.
    QString tooltip_for(const QModelIndex& index) const;

  signals:
    void copy_requested();
    // Enter on the current row, `row` of the model.
    void play_requested(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString empty_hint_;
    QString rows_hint_;
};

}  // namespace vx
