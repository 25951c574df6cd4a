#pragma once

// The version check at start-up: the version that the author's update-notice
// page publishes against the version label's caption.

#include <functional>
#include <optional>
#include <string_view>

#include "app/core/site/site_addresses.h"
#include "app/startup/startup_seam.h"
#include "http/proxy_choice.h"
#include "http/web_access_outcome.h"
#include "text/text.h"

namespace vx {

// <strong><span style="color:#E53333;">软件版本号：
inline constexpr std::string_view kVersionStartMarker =
    "<strong><span style=\"color:#E53333;\">\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE\xBA\xC5\xA3\xBA";
// Ends with one space.
inline constexpr std::string_view kVersionEndMarker = "</span></strong> ";

// The text between the first start marker and the first end marker after it;
// nullopt when either is missing (an empty text between two markers is a
// published version, the empty one).
std::optional<Text> published_version(std::string_view page);

// What the update-notice page told. Unless it named another version it
// tells nothing, and start-up goes on; `exit_code` is set when the program
// must end now.
struct UpdateCheckResult {
    enum class Told {
        unread,         // the page could not be read: see `call`
        no_version,     // it came without the version markers
        same_version,   // it publishes the program's own version
        other_version,  // it publishes another: the user was sent there
    };
    Told told = Told::unread;
    WebAccessOutcome call = {};  // what the request came to
    std::optional<int> exit_code;
};

// Fetches the update-notice page and compares. When the page publishes a
// version other than the program's own: the message, then the author's home
// page, then exit code 0. A page that cannot be fetched or read tells nothing,
// and start-up goes on.
UpdateCheckResult check_for_update(const SiteAddresses& sites, const StartupSeam& seam,
                                   const std::function<void()>& process_events,
                                   const ProxyChoice& proxy = {});

}  // namespace vx
