#include "app/window/track_list/status_progress_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace vx {
namespace {

// The bar keeps clear of the cell's edges by this much.
constexpr int kBarInset = 2;

}  // namespace

StatusProgressDelegate::StatusProgressDelegate(int progress_role, QObject* parent)
    : QStyledItemDelegate(parent), progress_role_(progress_role) {}

QSize StatusProgressDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    return QStyledItemDelegate::sizeHint(option, index) + QSize(0, kBarHeight + kBarInset);
}

void StatusProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QVariant progress = index.data(progress_role_);
    if (!progress.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The cell's background whole, then the text in the room above the bar.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    const QWidget* view = option.widget;
    QStyle* style = view != nullptr ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, view);
    QStyleOptionViewItem text = option;
    text.rect.setBottom(option.rect.bottom() - kBarHeight - kBarInset);
    QStyledItemDelegate::paint(painter, text, index);

    const double share = std::clamp(progress.toDouble(), 0.0, 1.0);
    const QRect groove(option.rect.left() + kBarInset,
                       option.rect.bottom() - kBarInset - kBarHeight + 1,
                       std::max(0, option.rect.width() - 2 * kBarInset), kBarHeight);
    if (groove.width() <= 0) {
        return;
    }
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(groove, palette.color(QPalette::Mid));
    const int filled = static_cast<int>(std::lround(share * groove.width()));
    if (filled > 0) {
        // On a selected row the highlight is the background: the bar takes
        // the highlighted text's colour instead, so that it still shows.
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(
            QRect(groove.left(), groove.top(), filled, kBarHeight),
            palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight));
    }
    painter->restore();
}

}  // namespace vx
