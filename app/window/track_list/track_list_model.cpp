/*
 * Implements the Qt table model over the core's TrackList. A timer started in the constructor
 * calls publish_changes every 30 ms. publish_changes takes the list's gathered changes and turns
 * them into one reset, or at most one dataChanged range and one row insertion. Meanwhile
 * published_rows_ and generation_ hold what the view has been told. data reads rows from the list
 * by number but refuses any row whose generation differs from the one the view was last reset to.
 * The status column also serves a 0-to-1 progress value under kProgressRole, and the name column
 * serves a dot icon for marked rows.
 */
#include "app/window/track_list/track_list_model.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <QPainter>
#include <QPixmap>

#include "app/core/list/row_progress.h"
#include "app/window/qt_text.h"
#include "app/words/track_status.h"
#include "app/words/translated.h"

namespace vx {
namespace {

// The list's changes reach the view at most this often; each tick publishes all of them at once.
constexpr int kPublishIntervalMs = 30;

// The last column's title is a number, the same in every language.
constexpr const char* kColumnTitles[TrackListModel::kColumns] = {
    QT_TRANSLATE_NOOP("TrackListModel", "舞曲名称"),
    QT_TRANSLATE_NOOP("TrackListModel", "试听地址"),
    QT_TRANSLATE_NOOP("TrackListModel", "下载状态"),
    "1",
};

// A small filled dot, drawn here so that no theme is needed.
QIcon new_mark_icon() {
    QPixmap dot(8, 8);
    // A new QPixmap's content is undefined, so it is cleared before the dot is drawn.
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x8B, 0xE6));
    // The 6-pixel dot sits 1 pixel in from each edge of the 8-pixel pixmap, so its antialiased rim
    // is not clipped.
    painter.drawEllipse(QRectF(1, 1, 6, 6));
    return QIcon(dot);
}

}  // namespace

TrackListModel::TrackListModel(TrackList& tracks, QObject* parent)
    : QAbstractTableModel(parent),
      tracks_(tracks),
      new_mark_(new_mark_icon()),
      generation_(tracks.generation()) {
    publish_timer_.setInterval(kPublishIntervalMs);
    connect(&publish_timer_, &QTimer::timeout, this, &TrackListModel::publish_changes);
    publish_timer_.start();
}

void TrackListModel::publish_changes() {
    const TrackListChanges changes = tracks_.take_changes();
    // A new generation means the list was cleared since the last tick. The view starts over with
    // the new row count and rereads every cell, so the batch's changed range is not needed.
    if (changes.generation != generation_) {
        beginResetModel();
        generation_ = changes.generation;
        published_rows_ = changes.rows;
        endResetModel();
        return;
    }
    // A negative first_changed means no cell changed.
    if (changes.first_changed >= 0 && changes.first_changed < published_rows_) {
        // Changes past the known rows are covered by the insertion below. For example, with 10
        // rows published and rows 8 to 12 changed, dataChanged covers 8 to 9, and rows 10 to 12
        // arrive as inserted rows.
        const int last = std::min(changes.last_changed, published_rows_ - 1);
        emit dataChanged(index(changes.first_changed, 0), index(last, kColumns - 1));
    }
    if (changes.rows > published_rows_) {
        beginInsertRows(QModelIndex(), published_rows_, changes.rows - 1);
        published_rows_ = changes.rows;
        endInsertRows();
    }
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_rows_;
}

int TrackListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
    // The list may already hold rows the view has not been told of; those wait for the next tick.
    if (!index.isValid() || index.row() >= published_rows_) {
        return {};
    }
    // Alignment is answered before the row is read, so it holds even for rows of a stale
    // generation.
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A row of a list cleared since shows nothing until the view starts over.
    const std::optional<TrackRow> row = tracks_.row(index.row());
    if (!row || row->handle.generation != generation_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const Text cell = row_cell(*row, index.column());
        return index.column() == kNameColumn ? QString::fromStdString(cell.str())
                                             : to_qstring(cell);
    }
    if (role == Qt::ToolTipRole) {
        // The tooltip gets HOME, or "" when it is unset.
        const char* home = std::getenv("HOME");
        const Text tip = row_tip(*row, index.column(), home != nullptr ? home : "");
        return tip.empty() ? QVariant() : QVariant(to_qstring(tip));
    }
    if (role == Qt::DecorationRole && index.column() == kNameColumn && row->memory.marked) {
        return new_mark_;
    }
    if (role == kProgressRole && index.column() == kStatusColumn) {
        // Only states for which shown_fraction gives a value carry progress; other status cells
        // return nothing and draw no bar.
        if (const auto share = shown_fraction(row->state)) {
            return *share;
        }
    }
    return {};
}

QVariant TrackListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return translated("TrackListModel", kColumnTitles[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace vx
