#include "app/core/list/track_state.h"

#include "app/core/words/collection_words.h"
#include "app/core/words/transfer_text.h"

namespace vx {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

Text status_text(const TrackState& state) {
    return std::visit(Overloaded{
                          [](const TrackUnmarked&) { return Text(); },
                          [](const TrackReady&) { return Text(kStatusReady); },
                          [](const TrackDownloading& d) {
                              return d.paused ? paused_text(d.received, d.total)
                                              : downloading_text(d.received, d.total,
                                                                 d.bytes_per_second);
                          },
                          [](const TrackDone&) { return Text(kStatusDone); },
                          [](const TrackFailed&) { return Text(kStatusFailed); },
                          [](const TrackStopped& s) { return stopped_text(s.received, s.total); },
                          [](const TrackCollected&) { return collected_status_text(); },
                      },
                      state);
}

Text status_tip(const TrackState& state) {
    if (const auto* failed = std::get_if<TrackFailed>(&state)) {
        return failed->reason;
    }
    if (const auto* done = std::get_if<TrackDone>(&state)) {
        return done->note;
    }
    if (const auto* stopped = std::get_if<TrackStopped>(&state)) {
        return resume_note(stopped->received, stopped->total);
    }
    return {};
}

bool is_due(const TrackState& state) {
    return std::holds_alternative<TrackReady>(state) ||
           std::holds_alternative<TrackFailed>(state) ||
           std::holds_alternative<TrackStopped>(state) ||
           std::holds_alternative<TrackCollected>(state);
}

}  // namespace vx
