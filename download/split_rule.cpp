/*
 * Returns the If-Range validator a file may be split by, or nothing when the first response leaves
 * any doubt.
 */
#include "download/split_rule.h"

namespace vx {

std::optional<std::string> split_validator(const SplitFacts& facts, std::size_t connections) {
    // A file under kMinSplitBytes still splits when its first piece came back as a 206.
    if (connections < 2 || !facts.validator || facts.validator->empty() || !facts.total ||
        (*facts.total < kMinSplitBytes && !facts.first_piece)) {
        return std::nullopt;
    }
    const bool plain_with_ranges =
        facts.asked_from == 0 && facts.status == 200 && facts.accepts_ranges;
    const bool ranged = (facts.asked_from > 0 || facts.first_piece) && facts.status == 206;
    if (!plain_with_ranges && !ranged) {
        return std::nullopt;
    }
    return facts.validator;
}

}  // namespace vx
