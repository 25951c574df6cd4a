/*
 * Draws hint text over the tree view's viewport, chooses a tooltip for each cell, and turns two
 * keys into signals. paintEvent lets QTreeView paint first. It then draws the rows hint along the
 * bottom edge when the model has rows, or the empty hint centred when it has none. Both setters
 * repaint only when the text changes. Tooltip events go through tooltip_for. Copy and plain Enter
 * are consumed as signals, and every other key goes to QTreeView.
 */
#include "app/window/track_list/track_list_view.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include "app/core/list/track_list.h"
#include "app/window/qt_text.h"

namespace vx {

TrackListView::TrackListView(QWidget* parent) : QTreeView(parent) {}

void TrackListView::set_empty_hint(const QString& hint) {
    // Equal text returns early, so setting the same hint again triggers no repaint.
    if (hint == empty_hint_) {
        return;
    }
    empty_hint_ = hint;
    viewport()->update();
}

void TrackListView::set_rows_hint(const QString& hint) {
    if (hint == rows_hint_) {
        return;
    }
    rows_hint_ = hint;
    viewport()->update();
}

void TrackListView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    // Once rows exist, the empty hint is never drawn, because this branch returns.
    if (model() != nullptr && model()->rowCount() > 0 && !rows_hint_.isEmpty()) {
        // Over the rows' bottom edge, on the view's own background so it reads.
        QPainter painter(viewport());
        QRect line = viewport()->rect();
        // The strip is one text line plus 4 pixels tall. For example, a 16-pixel font on a
        // viewport whose bottom is 399 gives a top of 379.
        line.setTop(line.bottom() - fontMetrics().height() - 4);
        painter.fillRect(line, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(line, Qt::AlignCenter | Qt::TextSingleLine, rows_hint_);
        return;
    }
    // With no model, nothing is drawn, not even the empty hint.
    if (empty_hint_.isEmpty() || model() == nullptr || model()->rowCount() > 0) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, empty_hint_);
}

QString TrackListView::tooltip_for(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    // A failed row's reason first; else any cell whose text is cut off shows
    // it whole (a status with its speed is wider than its column at start).
    const QString tip = index.data(Qt::ToolTipRole).toString();
    if (!tip.isEmpty()) {
        return tip;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // The room the delegate leaves for the text: the cell less its margins.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = visualRect(index).width() - 2 * margin;
    return fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool TrackListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QTreeView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    // Outside any row, indexAt gives an invalid index, so the tip is empty.
    const QString tip = tooltip_for(indexAt(help->pos()));
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves that cell.
        QToolTip::showText(help->globalPos(), plain_tooltip(tip), viewport(),
                           visualRect(indexAt(help->pos())));
    }
    return true;
}

void TrackListView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        emit copy_requested();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that bit is masked off. Shift+Enter or Ctrl+Enter
    // falls through to the base view.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        currentIndex().isValid()) {
        emit play_requested(currentIndex().row());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace vx
