#pragma once

// The track list as the view shows it. The list lives in the core; this
// model looks at it every few tens of milliseconds and tells the view of new
// rows and changed cells in one batch, because a view told of every single
// change repaints between them and thousands of rows would then take
// minutes. Nothing that changes the list ever waits for it.

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <cstdint>

#include "app/core/list/track_list.h"

namespace vx {

class TrackListModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kColumns = kTrackColumns;
    // The status cell's progress, from 0 to 1, for the rows that draw a bar.
    static constexpr int kProgressRole = Qt::UserRole + 1;

    // The model takes the list's record of changes: one model per list.
    explicit TrackListModel(TrackList& tracks, QObject* parent = nullptr);

    // Tells the view of everything changed since the last time. A list
    // cleared meanwhile resets the view, so rows of a new list never show
    // under the old one's indexes.
    void publish_changes();

    // The row the view shows at `row`, as a handle: it reads nothing once
    // the list has been cleared.
    RowHandle handle(int row) const { return RowHandle{generation_, row}; }
    const TrackList& tracks() const { return tracks_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    TrackList& tracks_;
    // The small mark a new track's name carries.
    QIcon new_mark_;
    std::uint64_t generation_ = 0;  // of the list the view shows
    int published_rows_ = 0;        // the rows the view knows of
    QTimer publish_timer_;
};

}  // namespace vx
