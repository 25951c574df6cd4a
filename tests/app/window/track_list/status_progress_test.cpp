// The bar under a downloading or paused row's status: its share comes from
// the model, and the delegate draws that share of the cell's width.

#include <QImage>
#include <QPalette>

#include "app/window/track_list/status_progress_delegate.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

// How many pixels of the bar's line in `cell` have the highlight's colour.
int filled_pixels(const QImage& image, const QRect& cell, const QColor& fill) {
    const int y = cell.bottom() - 2 - StatusProgressDelegate::kBarHeight / 2;
    int filled = 0;
    for (int x = cell.left(); x <= cell.right(); ++x) {
        filled += QColor(image.pixel(x, y)) == fill ? 1 : 0;
    }
    return filled;
}

TEST_F(WindowTest, DownloadingPausedAndStoppedRowsDrawTheirShareUnderTheStatus) {
    start();
    window->show();
    const TrackState states[] = {
        TrackReady{},
        TrackDownloading{.received = 50, .total = 100, .bytes_per_second = 1000.0},
        TrackDownloading{.received = 25, .total = 100, .paused = true},
        TrackDownloading{.received = 25},  // size unknown: no share to show
        TrackDone{},
        TrackFailed{.failure = failure_of(FailureKind::http_status, {.http_status = 404})},
        TrackStopped{.received = 22, .total = 100},
    };
    for (const TrackState& state : states) {
        tracks().set_state(tracks().append_row(), state);
    }
    const auto& model = window->track_list_model();
    ASSERT_TRUE(wait_for([&] { return model.rowCount() == static_cast<int>(std::size(states)); }));

    const std::optional<double> shares[] = {std::nullopt, 0.5,          0.25, std::nullopt,
                                            std::nullopt, std::nullopt, 0.22};
    const QImage image = list()->viewport()->grab().toImage();
    const QColor fill = list()->palette().color(QPalette::Highlight);
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex status = model.index(row, kStatusColumn);
        const QVariant share = status.data(TrackListModel::kProgressRole);
        ASSERT_EQ(share.isValid(), shares[row].has_value());
        EXPECT_FALSE(model.index(row, kNameColumn).data(TrackListModel::kProgressRole).isValid());
        const QRect cell = list()->visualRect(status);
        const int filled = filled_pixels(image, cell, fill);
        if (shares[row]) {
            EXPECT_DOUBLE_EQ(share.toDouble(), *shares[row]);
            EXPECT_NEAR(filled, *shares[row] * (cell.width() - 4), 2);
        } else {
            EXPECT_EQ(filled, 0);
        }
    }
    // The text itself is the one the list has always shown.
    EXPECT_EQ(model.index(2, kStatusColumn).data().toString(), "已暂停 25%");
    EXPECT_EQ(model.index(6, kStatusColumn).data().toString(), "已停止 22%");
}

}  // namespace
}  // namespace vx::testing_support
