/*
 * Stores every row and cell tip at once, but shows them to views only through publish_changes, run
 * by a 30 ms single-shot timer. published_rows_ is the row count views see. rowCount and data
 * never go past it, so rows appended since the last publish stay hidden until one beginInsertRows
 * announces them together. Edits to published rows widen a single changed_first_..changed_last_
 * range that becomes one dataChanged. Tips sit in a map keyed by row and column, and setting a
 * cell's text drops its tip.
 */
#include "app/window/track_list_model.h"

#include <algorithm>
#include <string_view>

#include "app/window/qt_text.h"

namespace vx {
namespace {

constexpr int kPublishIntervalMs = 30;

// 舞曲名称, 试听地址, 下载状态, 1
constexpr std::string_view kColumnTitles[TrackListModel::kColumns] = {
    "\xCE\xE8\xC7\xFA\xC3\xFB\xB3\xC6",
    "\xCA\xD4\xCC\xFD\xB5\xD8\xD6\xB7",
    "\xCF\xC2\xD4\xD8\xD7\xB4\xCC\xAC",
    "1",
};

}  // namespace

TrackListModel::TrackListModel(QObject* parent) : QAbstractTableModel(parent) {
    // The timer is single-shot and is started only when idle, so a burst of changes is published
    // once, 30 ms after its first change rather than its last.
    publish_timer_.setSingleShot(true);
    publish_timer_.setInterval(kPublishIntervalMs);
    connect(&publish_timer_, &QTimer::timeout, this, &TrackListModel::publish_changes);
}

void TrackListModel::clear_rows() {
    beginResetModel();
    rows_.clear();
    tips_.clear();
    // The reset forgets the published count and the pending range. A timer still running then
    // fires and finds nothing to publish.
    published_rows_ = 0;
    changed_first_ = changed_last_ = -1;
    endResetModel();
}

int TrackListModel::append_row() {
    rows_.emplace_back();
    schedule_publish();
    // This is the new row's index, e.g. 0 after clear_rows. rowCount does not include it until the
    // next publish.
    return static_cast<int>(rows_.size()) - 1;
}

void TrackListModel::set_cell(int row, int column, const Text& text) {
    if (row < 0 || row >= stored_rows() || column < 0 || column >= kColumns) {
        return;
    }
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    // This skips hashing the key in the common case where no cell has a tip.
    if (!tips_.empty()) {
        tips_.erase(tip_key(row, column));
    }
    note_changed(row);
}

void TrackListModel::set_cell_tip(int row, int column, const Text& tip) {
    if (row < 0 || row >= stored_rows() || column < 0 || column >= kColumns) {
        return;
    }
    if (tip.empty()) {
        tips_.erase(tip_key(row, column));
    } else {
        tips_[tip_key(row, column)] = tip;
    }
    note_changed(row);
}

Text TrackListModel::cell_tip(int row, int column) const {
    // The key is row*4+column, e.g. row 3, column 2 gives 14. It is computed in 64 bits so that
    // large rows cannot overflow int.
    const auto found = tips_.find(tip_key(row, column));
    return found != tips_.end() ? found->second : Text();
}

void TrackListModel::note_changed(int row) {
    // Rows at or past published_rows_ need no dataChanged, since their insertion will announce
    // them with their current text.
    if (row < published_rows_) {
        changed_first_ = changed_first_ < 0 ? row : std::min(changed_first_, row);
        changed_last_ = std::max(changed_last_, row);
    }
    schedule_publish();
}

Text TrackListModel::cell(int row, int column) const {
    if (row < 0 || row >= stored_rows() || column < 0 || column >= kColumns) {
        return {};
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TrackListModel::publish_changes() {
    if (changed_first_ >= 0) {
        // For example, changes to rows 5 and 12 give one dataChanged over rows 5 to 12, across all
        // columns, including the untouched rows between them.
        emit dataChanged(index(changed_first_, 0), index(changed_last_, kColumns - 1));
        changed_first_ = changed_last_ = -1;
    }
    if (stored_rows() > published_rows_) {
        // For example, with 10 rows published and 25 stored, rows 10 to 24 are inserted.
        beginInsertRows(QModelIndex(), published_rows_, stored_rows() - 1);
        // The count is raised between begin and end, so rowCount already reports 25 when
        // endInsertRows notifies the views.
        published_rows_ = stored_rows();
        endInsertRows();
    }
}

void TrackListModel::schedule_publish() {
    if (!publish_timer_.isActive()) {
        publish_timer_.start();
    }
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_rows_;
}

int TrackListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
    // Stored but unpublished rows answer nothing, matching rowCount.
    if (!index.isValid() || index.row() >= published_rows_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return to_qstring(cell(index.row(), index.column()));
    }
    if (role == Qt::ToolTipRole) {
        const Text tip = cell_tip(index.row(), index.column());
        return tip.empty() ? QVariant() : QVariant(to_qstring(tip));
    }
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TrackListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return to_qstring(kColumnTitles[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace vx
