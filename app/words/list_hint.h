#pragma once

// The one centred line the empty track list shows: what to do first, that a
// search runs, or why the last one found nothing.

#include <string_view>

#include "app/core/run/search_outcome.h"
#include "text/text.h"

namespace vx {

// The hint line (code page 936); empty when there is nothing to tell (a
// search that found tracks). While a search reads further pages, or when one
// of them failed, it is there even though the list has rows.
Text empty_list_hint(const SearchOutcome& outcome);

}  // namespace vx
