#include <memory>
#include <optional>

#include "app/core/list/track_name.h"
#include "app/core/run/connect_failure.h"
#include "app/core/run/search_outcome.h"
#include "app/core/run/worker_reports.h"
#include "app/core/site/list_page_kind.h"
#include "app/core/site/list_page_title.h"
#include "app/core/site/list_pager.h"
#include "app/core/workers/resolve_watch.h"
#include "app/core/workers/search_feed.h"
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

// One list page as fetched.
struct ListPage {
    Text text;
    SearchOutcome outcome;
};

// A further page stays on its site through redirects too. None once the
// search was stopped during its request: a stopped search fills nothing.
std::optional<ListPage> fetch_list_page(const WorkerContext& context, const Text& address,
                                        KeptConnections* connections, bool further_page) {
    WebAccessParams request;
    request.control = &context.control;
    request.connections = connections;
    request.same_site_only = further_page;
    request.proxy_choice = context.env.proxy;
    ListPage page{web_access(address, request), {}};
    if (!pace(context.control)) {
        return std::nullopt;
    }
    page.outcome = search_outcome_from_web_access(address.view(), request.status_text.view(), 0);
    if (page.outcome.kind == SearchOutcome::Kind::connect_failed) {
        page.outcome.connect_failure = connect_failure_from_curl(request.transport_code);
        // Through a proxy, a connection that failed is the proxy's.
        if (goes_through_proxy(context.env.proxy, address.view())) {
            const ConnectFailure cause = proxy_failure(request.transport_code, 0);
            page.outcome.connect_failure =
                cause != ConnectFailure::unknown ? cause : page.outcome.connect_failure;
        }
    }
    return page;
}

// Appends a row for every track of `page`'s table; with a `generation`, only
// while the list is still that one. The number of rows appended, or nothing
// once the list has been cleared by a newer search or the search stopped.
std::optional<int> append_tracks(PacedTrackList& tracks, RegexObject& regex, const Text& page,
                                 const ListPageKind& kind,
                                 std::optional<std::uint64_t> generation) {
    regex.execute(kind.pattern, track_table_region(page, kind), kIgnoreCase, kMultiline, kGlobal,
                  kQuoteTokensAsQuotes);
    const int matches = regex.match_count();
    for (int match = 1; match <= matches; ++match) {
        const std::optional<RowHandle> row =
            generation ? tracks.append_row_to(*generation) : tracks.append_row();
        if (!row) {
            return std::nullopt;
        }
        tracks.set_cell(*row, kLinkColumn, cut_for_list(regex.submatch_text(match, 1)));
        tracks.set_cell(
            *row, kNameColumn,
            track_name_from_page(cut_for_list(regex.submatch_text(match, kind.name_group)).view()));
        tracks.set_state(*row, TrackReady{});
        if (tracks.stopped()) {
            return std::nullopt;  // the row's writes after the stop were dropped
        }
    }
    return matches;
}

// The outcome once `tracks` were found on the page: a page that came has its
// tracks decide.
SearchOutcome with_tracks(SearchOutcome outcome, int tracks) {
    if (outcome.kind == SearchOutcome::Kind::no_tracks && tracks > 0) {
        outcome.kind = SearchOutcome::Kind::found_tracks;
    }
    return outcome;
}

bool page_came(const SearchOutcome& outcome) {
    return outcome.kind == SearchOutcome::Kind::no_tracks ||
           outcome.kind == SearchOutcome::Kind::found_tracks;
}

// The resolve run is under way from its start, for a Download all pressed
// before its thread has begun; a run that is refused never was.
void start_resolve_run(const WorkerContext& context, const WorkerEnvironment& env,
                       std::uint64_t generation) {
    ResolveWatch* watch = env.resolve_watch.get();
    if (watch != nullptr) {
        watch->begin(generation);
    }
    if (!env.worker_slots.start(Slot::worker_thread, env, resolve_worker, &context.control) &&
        watch != nullptr) {
        watch->ended(generation);
    }
}

}  // namespace

void search_worker(const WorkerContext& context) {
    PacedTrackList& tracks = context.tracks;
    RegexObject regex;
    SearchReport report(context.env.reports);

    // Read once: the page kind and the fetch follow the same address, even
    // when the box is edited meanwhile.
    const std::optional<Text> read = tracks.address();
    if (!read || !tracks.clear(*read)) {
        return;
    }
    const Text& address = *read;
    const ListPageKind& kind = choose_list_page_kind(address);
    // The list this search fills; its later pages add to no other.
    const std::uint64_t generation = context.env.tracks.generation();
    // Further pages come from the same site: one connection carries them all.
    KeptConnections connections;
    const bool all_pages = context.env.all_pages;
    const std::optional<ListPage> fetched =
        fetch_list_page(context, address, all_pages ? &connections : nullptr, false);
    if (!fetched) {
        return;
    }
    const ListPage& first = *fetched;
    const std::optional<int> appended =
        append_tracks(tracks, regex, first.text, kind, std::nullopt);
    if (!appended) {
        return;
    }
    const int matches = *appended;
    // The first page's title names the list, as its playlist's file.
    context.env.tracks.set_title(generation,
                                 track_name_from_page(list_page_title(first.text).view()));
    const SearchOutcome outcome = with_tracks(first.outcome, matches);

    // The collection records the visit once the list is read, as far as it
    // could be.
    const auto list_read = [&context, generation] {
        if (context.env.list_read) {
            context.env.list_read(generation);
        }
    };
    ListPages pages(address);
    if (all_pages && page_came(outcome)) {
        pages.add_links(0, pager_links(first.text, kind, address));
    }
    if (pages.count() == 1) {
        report.ended(outcome);
        list_read();
        // Refused when this search was stopped meanwhile: a stopped search does
        // not start the resolve run.
        start_resolve_run(context, context.env, generation);
        return;
    }

    // The resolve run starts after the first page, as always, and visits the
    // rows the further pages append as they come.
    const auto feed = std::make_shared<SearchFeed>(generation);
    const SearchFeedEnd feed_end(*feed);
    feed->rows_appended(matches);
    WorkerEnvironment resolve_env = context.env;
    resolve_env.search_feed = feed;
    start_resolve_run(context, resolve_env, generation);

    int rows = matches;
    for (int index = 1; index < pages.count(); ++index) {
        const SearchOutcome reading{
            .kind = SearchOutcome::Kind::reading_pages, .page = index + 1, .pages = pages.count()};
        report.reached(reading);
        const std::optional<ListPage> fetched_page =
            fetch_list_page(context, pages.address(index), &connections, true);
        if (!fetched_page) {
            return;
        }
        const ListPage& page = *fetched_page;
        if (!page_came(page.outcome)) {
            // The rows read so far stay; the hint tells why the reading ended.
            SearchOutcome failed = page.outcome;
            failed.page = reading.page;
            failed.pages = reading.pages;
            report.ended(failed);
            list_read();
            return;
        }
        const std::optional<int> appended =
            append_tracks(tracks, regex, page.text, kind, generation);
        if (!appended) {
            return;  // a newer search has cleared the list and tells its own story
        }
        rows += *appended;
        feed->rows_appended(rows);
        pages.add_links(index, pager_links(page.text, kind, pages.address(index)));
    }
    report.ended(
        {.kind = rows > 0 ? SearchOutcome::Kind::found_tracks : SearchOutcome::Kind::no_tracks});
    list_read();
}

}  // namespace vx
