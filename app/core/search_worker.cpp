/*
 * Runs one search on a worker thread. It picks a list page kind from the address, clears the list,
 * fetches the page, and adds one Ready row per match of the kind's pattern in the page's track
 * table; then it hands over to a resolve run. It checks the pause control between every step. When
 * wait_while_paused returns false, the search ends at once, keeps the rows added so far, and
 * starts no resolve run.
 */
#include "app/core/list_page_kind.h"
#include "app/core/workers.h"
#include "http/web_access.h"
#include "text/regex_object.h"

namespace vx {

void search_worker(const WorkerContext& context) {
    const TransferControl& control = context.control;
    TrackWindow& window = context.env.window;
    RegexObject regex;

    if (!control.wait_while_paused()) {
        return;
    }
    // The kind is chosen before the list is cleared and the page fetched, and the kind's pattern
    // and name group drive the cut below.
    const ListPageKind& kind = choose_list_page_kind(window.address_text());
    if (!control.wait_while_paused()) {
        return;
    }
    window.clear_rows();
    if (!control.wait_while_paused()) {
        return;
    }
    const Text address = window.address_text();
    if (!control.wait_while_paused()) {
        return;
    }
    const Text page = web_access(address, &control);
    if (!control.wait_while_paused()) {
        return;
    }

    // Only the track table region is searched, with the flags global and multiline, so every row
    // in it is one match.
    regex.execute(kind.pattern, track_table_region(page, kind), kIgnoreCase, kMultiline, kGlobal,
                  kQuoteTokensAsQuotes);
    const int matches = regex.match_count();
    // Match numbers run from 1 to match_count.
    for (int match = 1; match <= matches; ++match) {
        if (!control.wait_while_paused()) {
            return;
        }
        const int row = window.append_row();
        if (!control.wait_while_paused()) {
            return;
        }
        // Submatch 1 always holds the link, while the name's group number differs between list
        // page kinds.
        window.set_cell(row, kLinkColumn, regex.submatch_text(match, 1));
        if (!control.wait_while_paused()) {
            return;
        }
        window.set_cell(row, kNameColumn, regex.submatch_text(match, kind.name_group));
        if (!control.wait_while_paused()) {
            return;
        }
        // Every new row starts Ready; the resolve run started below takes them from there.
        window.set_cell(row, kStatusColumn, kStatusReady);
    }

    // Refused when this search was stopped meanwhile: a stopped search does
    // not start the resolve run.
    context.env.worker_slots.start(Slot::worker_thread, context.env, resolve_worker, &control);
}

}  // namespace vx
