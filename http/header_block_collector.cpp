#include "http/header_block_collector.h"

#include <charconv>

#include "text/ascii_case.h"
#include "text/blank_trim.h"

namespace vx {
namespace {

// Far more than any real response's header block; a flood past it is dropped.
constexpr std::size_t kMaxHeaderBlockBytes = std::size_t{1} << 20;

int parse_status_code(std::string_view status_line) {
    // "HTTP/x.y NNN ..."
    const auto space = status_line.find(' ');
    if (!status_line.starts_with("HTTP/") || space == std::string_view::npos) {
        return 0;
    }
    const std::string_view digits = status_line.substr(space + 1, 3);
    int code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    return error == std::errc{} && end == digits.data() + digits.size() ? code : 0;
}

// Calls `each` with every line of a block, CR LF left out.
template <typename Each>
void for_each_line(std::string_view block, Each each) {
    while (!block.empty()) {
        const auto end = block.find("\r\n");
        each(block.substr(0, end));
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    }
}

}  // namespace

void HeaderBlockCollector::add_line(std::string_view line) {
    if (complete_ && !(later_ == LaterResponses::replace && line.starts_with("HTTP/"))) {
        return;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (line.empty()) {
        if (in_block_) {
            in_block_ = false;
            complete_ = status_code_ < 100 || status_code_ >= 200;
        }
        return;
    }
    if (!in_block_) {
        block_.clear();
        status_code_ = parse_status_code(line);
        in_block_ = true;
        complete_ = false;
        full_ = false;
    }
    // Once a line is dropped, so is every later one: no line may look as if
    // it came right after the ones before the gap.
    full_ = full_ || block_.size() + line.size() + 2 > kMaxHeaderBlockBytes;
    if (!full_) {
        block_.append(line).append("\r\n");
    }
}

std::string HeaderBlockCollector::location() const {
    std::string value;
    for_each_line(block_, [&value](std::string_view line) {
        if (starts_with_ascii_nocase(line, "Location:")) {
            value = std::string(trim_blanks(line.substr(9)));
        }
    });
    return value;
}

std::optional<std::string_view> HeaderBlockCollector::find(std::string_view name) const {
    std::optional<std::string_view> value;
    bool status_line = true;
    for_each_line(block_, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (!value && !status_line && colon != std::string_view::npos &&
            equal_ascii_nocase(trim_blanks(line.substr(0, colon)), name)) {
            value = trim_blanks(line.substr(colon + 1));
        }
        status_line = false;
    });
    return value;
}

}  // namespace vx
