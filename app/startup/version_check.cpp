#include "app/startup/version_check.h"

#include "app/core/program_version.h"
#include "app/words/translated.h"
#include "http/web_access.h"
#include "http/web_access_outcome.h"
#include "text/text_between.h"
#include "text/text_ops.h"

namespace vx {

namespace {

// A courtesy check must not keep the window from appearing: each phase may
// take this long, and the whole check four times that, so a silent or
// trickling site costs at most eight seconds and counts as no answer.
constexpr int kNoticePhaseSeconds = 2;

}  // namespace

std::optional<Text> published_version(std::string_view page) {
    const Position start = find_first(page, kVersionStartMarker);
    if (start == kNotFound) {
        return std::nullopt;
    }
    const auto after_start = start + static_cast<Position>(kVersionStartMarker.size());
    if (find_first(page, kVersionEndMarker, after_start) == kNotFound) {
        return std::nullopt;
    }
    return text_between(page, kVersionStartMarker, kVersionEndMarker);
}

UpdateCheckResult check_for_update(const SiteAddresses& sites, const StartupSeam& seam,
                                   const std::function<void()>& process_events,
                                   const ProxyChoice& proxy) {
    WebAccessParams params;
    params.proxy_choice = proxy;
    params.process_events = process_events;
    params.timeout_seconds = kNoticePhaseSeconds;
    const Text page = web_access(update_notice_address(sites), params);
    using Told = UpdateCheckResult::Told;
    UpdateCheckResult result{.told = Told::unread,
                             .call = web_access_outcome(params.status_text.view()),
                             .exit_code = std::nullopt};
    // A page we could not read says nothing about a new version.
    if (!result.call.success()) {
        return result;
    }
    const auto published = published_version(page);
    if (!published) {
        result.told = Told::no_version;
        return result;
    }
    if (*published == Text(kProgramVersion)) {
        result.told = Told::same_version;
        return result;
    }
    if (seam.show_message) {
        seam.show_message(translated_text("VersionCheck", "版本已经更新！正在跳转最新地址！"),
                          translated_text("VersionCheck", "信息："));
    }
    if (seam.open_address) {
        seam.open_address(author_home_address(sites));
    }
    result.told = Told::other_version;
    result.exit_code = 0;
    return result;
}

}  // namespace vx
