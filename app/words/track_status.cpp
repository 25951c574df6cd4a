/*
 * Maps a row's TrackState variant to its status cell text and tooltip, and serves cells and
 * tooltips by column. status_text dispatches with std::visit over one lambda per state. status_tip
 * picks out the states that have more to say. row_tip puts the earlier-save note below the status
 * tip.
 */
#include "app/words/track_status.h"

#include <variant>

#include "app/words/collection_words.h"
#include "app/words/download_status.h"
#include "app/words/transfer_text.h"
#include "app/words/translated.h"

namespace vx {
namespace {

// Overloaded merges the lambdas into one callable carrying all their operator() overloads. The
// deduction guide below lets it be built from lambdas without naming their types.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

Text status_text(const TrackState& state) {
    // std::visit needs a lambda accepting each alternative, so a new track state fails to compile
    // here until it gets one.
    return std::visit(
        Overloaded{
            [](const TrackUnmarked&) { return Text(); },
            [](const TrackReady&) { return translated_text("TrackStatus", "准备下载"); },
            [](const TrackDownloading& d) {
                // A paused download shows its progress without a speed, while a running one
                // appends the speed once it is known.
                return d.paused ? paused_text(d.received, d.total)
                                : downloading_text(d.received, d.total, d.bytes_per_second);
            },
            [](const TrackDone&) { return translated_text("TrackStatus", "下载成功"); },
            [](const TrackFailed&) { return translated_text("TrackStatus", "下载失败"); },
            [](const TrackStopped& s) { return stopped_text(s.received, s.total); },
            [](const TrackCollected&) { return collected_status_text(); },
        },
        state);
}

Text status_tip(const TrackState& state) {
    // Only failed, done and stopped states carry a tooltip; every other state gives an empty Text.
    if (const auto* failed = std::get_if<TrackFailed>(&state)) {
        return download_failure_reason(*failed);
    }
    if (const auto* done = std::get_if<TrackDone>(&state)) {
        // An unchanged track gets only that note, even when tags_left is also set.
        if (done->unchanged) {
            return unchanged_note();
        }
        return done->tags_left ? tags_left_note(*done->tags_left) : Text();
    }
    if (const auto* stopped = std::get_if<TrackStopped>(&state)) {
        return resume_note(stopped->received, stopped->total);
    }
    return {};
}

Text row_cell(const TrackRow& row, int column) {
    switch (column) {
        case kNameColumn:
            return row.name;
        case kMp3AddressColumn:
            return row.mp3_address;
        case kLinkColumn:
            return row.link;
        case kStatusColumn:
            return status_text(row.state);
        // Columns other than the four known ones read as empty.
        default:
            return {};
    }
}

Text row_tip(const TrackRow& row, int column, std::string_view home) {
    if (column == kNameColumn) {
        // The name cell's tooltip depends only on the new mark; the earlier-save note belongs to
        // the status cell alone.
        return row.memory.marked ? new_track_note() : Text();
    }
    if (column != kStatusColumn) {
        return {};
    }
    Text tip = status_tip(row.state);
    if (const auto& earlier = row.memory.earlier_save) {
        // The newline goes in only between two parts, so a tip made of the earlier-save note alone
        // has no leading blank line.
        if (!tip.empty()) {
            tip += "\n";
        }
        tip += saved_before_note(earlier->file, earlier->saved_at, std::string(home));
    }
    return tip;
}

}  // namespace vx
