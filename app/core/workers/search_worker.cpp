#include "app/core/site/list_page_kind.h"
#include "app/core/words/failure_phrases.h"
#include "app/core/words/list_hint.h"
#include "app/core/workers/worker_reports.h"
#include "app/core/workers/workers.h"
#include "http/web_access.h"
#include "text/regex_object.h"

namespace vx {
namespace {

// A page could hold names and links of any length; the list keeps 4 KB of each.
constexpr std::size_t kMaxCellBytes = 4096;

Text cut_for_list(Text text) {
    if (text.size() <= kMaxCellBytes) {
        return text;
    }
    return Text(text.view().substr(0, kMaxCellBytes));
}

}  // namespace

void search_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    RegexObject regex;
    SearchReport report(context.env.reports);

    // Read once: the page kind and the fetch follow the same address, even
    // when the box is edited meanwhile.
    const Text address = tracks.address();
    const ListPageKind& kind = choose_list_page_kind(address);
    tracks.clear(address);
    const std::uint64_t generation = context.env.tracks.generation();
    WebAccessParams request;
    request.control = &context.control;
    const Text page = web_access(address, request);
    // A search stopped during its request fills nothing.
    pace(context.control);

    regex.execute(kind.pattern, track_table_region(page, kind), kIgnoreCase, kMultiline, kGlobal,
                  kQuoteTokensAsQuotes);
    const int matches = regex.match_count();
    for (int match = 1; match <= matches; ++match) {
        const RowHandle row = tracks.append_row();
        tracks.set_cell(row, kLinkColumn, cut_for_list(regex.submatch_text(match, 1)));
        tracks.set_cell(row, kNameColumn,
                        cut_for_list(regex.submatch_text(match, kind.name_group)));
        tracks.set_state(row, TrackReady{});
    }
    SearchOutcome outcome =
        search_outcome_from_web_access(address.view(), request.status_text.view(), matches);
    if (outcome.kind == SearchOutcome::Kind::connect_failed) {
        outcome.connect_failure = connect_failure_from_curl(request.transport_code);
    }
    report.ended(outcome);
    // The collection records the visit once the whole list is read.
    if (context.env.list_read) {
        context.env.list_read(generation);
    }

    // Refused when this search was stopped meanwhile: a stopped search does
    // not start the resolve run.
    context.env.worker_slots.start(Slot::worker_thread, context.env, resolve_worker,
                                   &context.control);
}

}  // namespace vx
