/*
 * Writes and reads the control file's line-based text. The text is a heading, then asked, reached,
 * validator and total fields, then one "range begin end" line per held range. When finishing,
 * judged and optional stepped body marks follow, and "end" closes it. serialise_control returns
 * empty text when a field would break its line or the ranges are not consistent. parse_control
 * rejects anything it would not have written, and tells format faults apart from ranges that break
 * the consistency rule.
 */
#include "download/control_record.h"

#include <algorithm>
#include <cstdio>

#include "text/decimal_number.h"

namespace vx {
namespace {

constexpr std::string_view kHeading = "vellumix-control 1";
// This heading marks a record with finishing marks; parse_control requires a judged line exactly
// when it is present.
constexpr std::string_view kFinishingHeading = "vellumix-control 2";
constexpr std::string_view kUnknownTotal = "unknown";

// A field fits on its line: not empty, no control byte.
bool one_line(std::string_view text) {
    // Refusing newlines and other control bytes keeps each field on its own line, so a value can
    // never be read as a further key line.
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Plain decimal, and no leading zero: the writer writes none.
std::optional<std::uint64_t> decimal(std::string_view text) {
    // "007" is refused while "0" is accepted, so every number has only one spelling.
    if (text.size() > 1 && text.front() == '0') {
        return std::nullopt;
    }
    return parse_decimal<std::uint64_t>(text);
}

// Takes the next line, without its '\n'; none when there is no whole line.
std::optional<std::string_view> next_line(std::string_view& text) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // For "asked x\nrest" this yields "asked x" and leaves "rest" in `text`; a last line with no
    // '\n' is never returned.
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

// The value of the next line when it is `key` + " " + a value that fits on a line.
std::optional<std::string_view> field(std::string_view& text, std::string_view key) {
    const auto line = next_line(text);
    // "validatorX" fails the space check. "asked " passes it, but its empty value is then refused
    // by one_line.
    if (!line || line->size() <= key.size() || line->substr(0, key.size()) != key ||
        (*line)[key.size()] != ' ') {
        return std::nullopt;
    }
    const std::string_view value = line->substr(key.size() + 1);
    return one_line(value) ? std::optional(value) : std::nullopt;
}

std::string mark_text(const BodyMark& mark) {
    char hash[17];
    // 17 bytes hold 16 hex digits and the terminator. %016llx zero-pads, so every hash is written
    // as exactly 16 lowercase digits, as parse_mark requires.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(mark.hash));
    return std::to_string(mark.size) + " " + hash;
}

// "<size> <16 hex digits>", as mark_text writes it.
std::optional<BodyMark> parse_mark(std::string_view text) {
    const auto space = text.find(' ');
    // Sixteen digits of four bits fill exactly 64 bits, so the shift below cannot overflow.
    // Uppercase digits are refused because the writer never writes them.
    if (space == std::string_view::npos || text.size() - space - 1 != 16) {
        return std::nullopt;
    }
    const auto size = decimal(text.substr(0, space));
    std::uint64_t hash = 0;
    for (const char c : text.substr(space + 1)) {
        const auto digit = std::string_view("0123456789abcdef").find(c);
        if (digit == std::string_view::npos) {
            return std::nullopt;
        }
        hash = hash << 4 | digit;
    }
    return size ? std::optional(BodyMark{.size = *size, .hash = hash}) : std::nullopt;
}

ControlParse failed(ControlError error) {
    return {std::nullopt, error};
}

// Written merged and in order, inside the total; without a total, one range
// from byte 0. Anything else was not written by us.
bool consistent(const ControlRecord& record) {
    std::optional<std::uint64_t> last_end;
    for (const ByteRange& range : record.held) {
        // Example: {0,10} then {10,20} is refused because 10 <= 10; touching ranges must have been
        // merged into {0,20}.
        if (range.empty() || (last_end && range.begin <= *last_end) ||
            (record.total && range.end > *record.total)) {
            return false;
        }
        last_end = range.end;
    }
    // Without a total, only bytes written in order from the start are accepted: no range, or one
    // range beginning at 0.
    return record.total || record.held.empty() ||
           (record.held.size() == 1 && record.held.front().begin == 0);
}

}  // namespace

std::optional<RangeMap> ControlRecord::map() const {
    // No map without a total, since a RangeMap is built with the file's size.
    if (!total) {
        return std::nullopt;
    }
    RangeMap held_map(*total);
    for (const ByteRange& range : held) {
        held_map.add(range);
    }
    return held_map;
}

std::uint64_t ControlRecord::held_prefix() const noexcept {
    // Held {0,100},{200,300} gives 100; held {50,100} gives 0, since nothing is held from the
    // start.
    return !held.empty() && held.front().begin == 0 ? held.front().end : 0;
}

std::uint64_t ControlRecord::held_end() const noexcept {
    // The last range ends highest because consistent records hold their ranges in order.
    return held.empty() ? 0 : held.back().end;
}

std::string serialise_control(const ControlRecord& record) {
    if (!one_line(record.asked_url) || !one_line(record.reached_url) ||
        !one_line(record.validator) || !consistent(record)) {
        return {};
    }
    std::string text(record.finishing ? kFinishingHeading : kHeading);
    text += "\nasked " + record.asked_url;
    text += "\nreached " + record.reached_url;
    text += "\nvalidator " + record.validator;
    text += "\ntotal ";
    // An unknown total is written as the word "unknown", which parse_control checks before any
    // number.
    text += record.total ? std::to_string(*record.total) : std::string(kUnknownTotal);
    for (const ByteRange& range : record.held) {
        text += "\nrange " + std::to_string(range.begin) + " " + std::to_string(range.end);
    }
    if (record.finishing) {
        text += "\njudged " + mark_text(record.finishing->judged);
        if (record.finishing->stepped) {
            text += "\nstepped " + mark_text(*record.finishing->stepped);
        }
    }
    // Last, so that a file cut short while written is not trusted.
    text += "\nend\n";
    return text;
}

ControlParse parse_control(std::string_view text) {
    // The size is checked before any parsing, so an oversized file is never walked line by line.
    if (text.size() > kMaxControlBytes) {
        return failed(ControlError::too_large);
    }
    const auto heading = next_line(text);
    if (!heading || (*heading != kHeading && *heading != kFinishingHeading)) {
        return failed(ControlError::bad_format);
    }
    const bool finishing = *heading == kFinishingHeading;
    const auto asked = field(text, "asked");
    const auto reached = field(text, "reached");
    const auto validator = field(text, "validator");
    const auto total_text = field(text, "total");
    if (!asked || !reached || !validator || !total_text) {
        return failed(ControlError::bad_format);
    }
    ControlRecord record{.asked_url = std::string(*asked),
                         .reached_url = std::string(*reached),
                         .validator = std::string(*validator),
                         .total = std::nullopt,
                         .held = {}};
    if (*total_text != kUnknownTotal) {
        record.total = decimal(*total_text);
        if (!record.total) {
            return failed(ControlError::bad_format);
        }
        // A known total of 0 is parsed but reported as inconsistent, not as a format fault.
        if (*record.total == 0) {
            return failed(ControlError::inconsistent);
        }
    }
    for (;;) {
        const auto line = next_line(text);
        if (!line) {
            return failed(ControlError::bad_format);  // cut before "end"
        }
        if (*line == "end") {
            break;
        }
        // judged is taken only under the finishing heading and only once; stepped is taken only
        // after judged, and also only once.
        if (finishing && line->starts_with("judged ") && !record.finishing) {
            const auto judged = parse_mark(line->substr(7));
            if (!judged) {
                return failed(ControlError::bad_format);
            }
            record.finishing = FinishingMarks{.judged = *judged, .stepped = std::nullopt};
            continue;
        }
        if (record.finishing && line->starts_with("stepped ") && !record.finishing->stepped) {
            record.finishing->stepped = parse_mark(line->substr(8));
            if (!record.finishing->stepped) {
                return failed(ControlError::bad_format);
            }
            continue;
        }
        std::string_view numbers = *line;
        // After the marks, a range line is refused, so ranges must come before judged, in the
        // order serialise_control writes them.
        if (record.finishing || numbers.substr(0, 6) != "range ") {
            return failed(ControlError::bad_format);
        }
        numbers.remove_prefix(6);
        const auto space = numbers.find(' ');
        if (space == std::string_view::npos) {
            return failed(ControlError::bad_format);
        }
        const auto begin = decimal(numbers.substr(0, space));
        const auto end = decimal(numbers.substr(space + 1));
        if (!begin || !end) {
            return failed(ControlError::bad_format);
        }
        record.held.push_back({*begin, *end});
    }
    // Text after "end", or a finishing heading with no judged line, is a format fault.
    if (!text.empty() || finishing != record.finishing.has_value()) {
        return failed(ControlError::bad_format);
    }
    // Well-formed lines whose ranges overlap, are out of order or pass the total are told apart as
    // inconsistent.
    if (!consistent(record)) {
        return failed(ControlError::inconsistent);
    }
    return {std::move(record), ControlError::none};
}

}  // namespace vx
