/*
 * Builds a record whose asked and reached addresses are the same and saves its text through the
 * hidden store beside the target, so a test can start from a download that is already partly held.
 */
#pragma once

// Leaves a control file beside a track as an earlier run would have left it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/control_file.h"

namespace vx::testing {

inline bool leave_control(const std::filesystem::path& target, std::string_view asked_url,
                          std::string_view validator, std::optional<std::uint64_t> total,
                          std::vector<ByteRange> held) {
    HiddenControlStore store(target);
    const std::string text = serialise_control(ControlRecord{.asked_url = std::string(asked_url),
                                                             .reached_url = std::string(asked_url),
                                                             .validator = std::string(validator),
                                                             .total = total,
                                                             .held = std::move(held)});
    // An empty serialisation means the record cannot be written, so nothing is saved and false is
    // returned.
    return !text.empty() && store.save(text);
}

}  // namespace vx::testing
