#include "download/range_map.h"
#include "text/decimal_number.h"

#include <algorithm>
#include <charconv>

namespace vx {
namespace {

constexpr std::string_view kHeading = "vellumix-range-map 1";
// A map is rewritten every few seconds; no honest one comes near this.
constexpr std::size_t kMaxTextBytes = 1u << 20;

// A validator fits on its line: not empty, no control byte.
bool one_line(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Plain decimal, and no leading zero: the map writes none.
std::optional<std::uint64_t> decimal(std::string_view text) {
    if (text.size() > 1 && text.front() == '0') {
        return std::nullopt;
    }
    return parse_decimal<std::uint64_t>(text);
}

// Takes the next line, without its '\n'; empty when there is no whole line.
std::optional<std::string_view> next_line(std::string_view& text) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

std::optional<std::string_view> after(std::string_view line, std::string_view key) {
    if (line.substr(0, key.size()) != key) {
        return std::nullopt;
    }
    return line.substr(key.size());
}

RangeMapParse failed(RangeMapError error) {
    return {std::nullopt, error};
}

}  // namespace

void RangeMap::add(ByteRange range) {
    range.end = std::min(range.end, total_);
    if (range.empty()) {
        return;
    }
    // The first held range that ends at or after the new one's start touches it or lies beyond.
    auto first =
        std::lower_bound(held_.begin(), held_.end(), range.begin,
                         [](const ByteRange& held, std::uint64_t at) { return held.end < at; });
    auto last = first;
    while (last != held_.end() && last->begin <= range.end) {
        range.begin = std::min(range.begin, last->begin);
        range.end = std::max(range.end, last->end);
        ++last;
    }
    const auto at = held_.erase(first, last);
    held_.insert(at, range);
}

std::uint64_t RangeMap::held_bytes() const noexcept {
    std::uint64_t sum = 0;
    for (const ByteRange& range : held_) {
        sum += range.size();
    }
    return sum;
}

bool RangeMap::holds(ByteRange range) const {
    if (range.empty()) {
        return true;
    }
    return std::any_of(held_.begin(), held_.end(), [&](const ByteRange& held) {
        return held.begin <= range.begin && range.end <= held.end;
    });
}

std::vector<ByteRange> RangeMap::gaps() const {
    std::vector<ByteRange> missing;
    std::uint64_t at = 0;
    for (const ByteRange& held : held_) {
        if (held.begin > at) {
            missing.push_back({at, held.begin});
        }
        at = held.end;
    }
    if (at < total_) {
        missing.push_back({at, total_});
    }
    return missing;
}

bool RangeMap::whole() const noexcept {
    return total_ > 0 && held_.size() == 1 && held_.front() == ByteRange{0, total_};
}

std::string serialise_range_map(const RangeMapRecord& record) {
    if (!one_line(record.validator)) {
        return {};
    }
    std::string text(kHeading);
    text += "\ntotal " + std::to_string(record.map.total());
    text += "\nvalidator " + record.validator;
    for (const ByteRange& range : record.map.ranges()) {
        text += "\nrange " + std::to_string(range.begin) + " " + std::to_string(range.end);
    }
    text += "\nend\n";
    return text;
}

RangeMapParse parse_range_map(std::string_view text) {
    if (text.size() > kMaxTextBytes) {
        return failed(RangeMapError::too_large);
    }
    const auto heading = next_line(text);
    const auto total_line = next_line(text);
    const auto validator_line = next_line(text);
    if (!heading || *heading != kHeading || !total_line || !validator_line) {
        return failed(RangeMapError::bad_format);
    }
    const auto total_text = after(*total_line, "total ");
    const auto total = total_text ? decimal(*total_text) : std::nullopt;
    const auto validator = after(*validator_line, "validator ");
    if (!total || !validator || !one_line(*validator)) {
        return failed(RangeMapError::bad_format);
    }
    if (*total == 0) {
        return failed(RangeMapError::inconsistent);
    }
    RangeMapRecord record{std::string(*validator), RangeMap(*total)};
    std::optional<std::uint64_t> last_end;
    for (;;) {
        const auto line = next_line(text);
        if (!line) {
            return failed(RangeMapError::bad_format);  // cut before "end"
        }
        if (*line == "end") {
            break;
        }
        const auto numbers = after(*line, "range ");
        const auto space = numbers ? numbers->find(' ') : std::string_view::npos;
        if (space == std::string_view::npos) {
            return failed(RangeMapError::bad_format);
        }
        const auto begin = decimal(numbers->substr(0, space));
        const auto end = decimal(numbers->substr(space + 1));
        if (!begin || !end) {
            return failed(RangeMapError::bad_format);
        }
        // Written merged and in order: anything else was not written by us.
        if (*begin >= *end || *end > *total || (last_end && *begin <= *last_end)) {
            return failed(RangeMapError::inconsistent);
        }
        record.map.add({*begin, *end});
        last_end = *end;
    }
    if (!text.empty()) {
        return failed(RangeMapError::bad_format);
    }
    return {std::move(record), RangeMapError::none};
}

bool save_range_map(RangeMapStore& store, const RangeMapRecord& record) {
    const std::string text = serialise_range_map(record);
    return !text.empty() && store.save(text);
}

std::optional<RangeMap> load_range_map(RangeMapStore& store, std::string_view validator,
                                       std::uint64_t total) {
    const auto text = store.load();
    if (!text) {
        return std::nullopt;
    }
    RangeMapParse parsed = parse_range_map(*text);
    if (!parsed.record || parsed.record->validator != validator ||
        parsed.record->map.total() != total) {
        return std::nullopt;
    }
    return std::move(parsed.record->map);
}

}  // namespace vx
