#include "download/resume_decision.h"

namespace vx {
namespace {

bool is_success(long status) {
    return status >= 200 && status < 300;
}

}  // namespace

ResumeDecision decide_resume(const ResponseFacts& response, const HeldBytes& held) {
    const ContentRange range = response.content_range.value_or(ContentRange{});
    // A total that differs from the one kept means another body.
    const auto same_total = [&](std::optional<std::uint64_t> total) {
        return !total || !held.known_total || *total == *held.known_total;
    };
    const bool ranged = held.asked_from > 0;
    if (ranged && response.status == 416) {
        // Nothing left to send: whole when the server's total is what is held.
        const bool whole = !range.first && range.total == held.held && same_total(range.total);
        return whole ? ResumeDecision{ResumeAction::complete, range.total}
                     : ResumeDecision{ResumeAction::ask_again, std::nullopt};
    }
    if (!is_success(response.status)) {
        return {ResumeAction::refuse_status, std::nullopt};
    }
    if (ranged && response.status == 206) {
        if (range.first != held.asked_from || !same_total(range.total)) {
            return {ResumeAction::ask_again, std::nullopt};
        }
        if (range.total) {
            return {ResumeAction::append, range.total};
        }
        if (held.known_total) {
            return {ResumeAction::append, held.known_total};
        }
        if (response.content_length) {
            return {ResumeAction::append, held.asked_from + *response.content_length};
        }
        return {ResumeAction::append, std::nullopt};
    }
    if (!ranged && response.status == 206) {
        // Unasked for, a partial answer counts only when it is the whole body.
        const bool whole =
            range.first == 0 && range.total && *range.total > 0 && range.last == *range.total - 1;
        return whole ? ResumeDecision{ResumeAction::start_over, range.total}
                     : ResumeDecision{ResumeAction::refuse_partial, std::nullopt};
    }
    // A 200 (or another 2xx): the whole body, whatever was asked.
    return {ResumeAction::start_over, response.content_length};
}

}  // namespace vx
