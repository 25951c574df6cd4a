#include "http/response_parts.h"

#include <charconv>
#include <optional>
#include <vector>

#include "http/cookies.h"
#include "http/header_text.h"
#include "text/ascii_case.h"
#include "text/codepage.h"
#include "text/regex_object.h"
#include "text/text_between.h"
#include "text/text_ops.h"

namespace vx {
namespace {

// ("\\w" in the pattern is the regular-expression class \w.)
constexpr std::string_view kMetaCharsetPattern = "<meta.+?charset=[^\\w]?([-\\w]+)";
constexpr std::size_t kCharsetWindow = 1024;

void run(const std::function<void()>& process_events) {
    if (process_events) {
        process_events();
    }
}

// The byte position of `key` in `text` at or after `from`, ASCII letters
// compared without case, or npos. Bytewise, so that it never misses what the
// pattern engine could see.
std::size_t find_ascii_nocase(std::string_view text, std::string_view key, std::size_t from) {
    for (std::size_t at = from; at + key.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < key.size() && ascii_lower(text[at + i]) == key[i]) {
            ++i;
        }
        if (i == key.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool may_declare_charset(std::string_view window) {
    const std::size_t meta = find_ascii_nocase(window, "<meta", 0);
    return meta != std::string_view::npos &&
           find_ascii_nocase(window, "charset=", meta) != std::string_view::npos;
}

bool BodySink::append(std::string_view chunk) {
    const std::size_t room = limit_ - bytes_.size();
    if (chunk.size() > room) {
        bytes_.append(chunk.substr(0, room));
        overflowed_ = true;
        return false;
    }
    bytes_.append(chunk);
    return true;
}

Text status_from_header_block(std::string_view block) {
    if (block.size() < 10) {
        return {};
    }
    const auto end = block.find("\r\n", 9);
    return end == std::string_view::npos ? Text{} : Text(block.substr(9, end - 9));
}

namespace {

// The header block's lines, split at each CR LF as received: a value that ends
// in a byte of 0x80 or above must not pair it with the CR and run on into the
// next line. Empty lines between separators are kept, none after the last.
std::vector<Text> header_lines(std::string_view block) {
    std::vector<Text> lines;
    while (!block.empty()) {
        const auto end = block.find("\r\n");
        lines.emplace_back(block.substr(0, end));
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    }
    return lines;
}

}  // namespace

Text decode_body(const Bytes& body, RegexObject& regex,
                 const std::function<void()>& process_events) {
    // The body up to its first zero byte. It is copied into the result only
    // when no decoding replaces it: a large page then never holds the body,
    // its copy and the decoded text at once.
    const std::string_view text = std::string_view(body).substr(0, body.find('\0'));
    std::optional<Text> result;
    const Text window(text.substr(0, kCharsetWindow));
    const bool may_match = may_declare_charset(window);
    // Without a possible match the engine would have run and found nothing.
    if (!may_match || regex.execute(kMetaCharsetPattern, window)) {
        const Text charset = may_match ? regex.submatch_text(1, 1) : Text{};
        // Only the exact lower-case names of the program's own code page are
        // taken as they are; "GBK" and "GB2312" go through the converter.
        if (!charset.empty() && charset != Text("gbk") && charset != Text("gb2312")) {
            if (auto decoded = charset_to_cp936(body, charset)) {
                result = Text(std::move(*decoded));
            }
        }
        // First run: the engine has answered and any decoding (the slow part
        // of a large page) is done, so the window's thread may answer.
        run(process_events);
    }
    // Second run: the charset step is over, whether or not the engine
    // answered. Skipping the engine still gives both runs, because the engine
    // would have answered with an empty match collection; a caller on the
    // window's thread sees the same steps either way.
    run(process_events);
    return result ? std::move(*result) : Text(text);
}

Text process_response(std::string_view header_block, Bytes body, bool merge_returned_cookies,
                      ResponseOutputs& out, RegexObject& regex,
                      const std::function<void()>& process_events) {
    out.response_headers = Text(header_block);
    out.status_text = status_from_header_block(out.response_headers);
    for (const Text& line : header_lines(out.response_headers.view())) {
        if (text_before_first(line, ": ") == Text("Set-Cookie")) {
            const Text value = find_first(line, ";") != kNotFound
                                   ? text_between(line, "Set-Cookie:", ";")
                                   : replace_all(line, "Set-Cookie:", "", true);
            out.cookies_returned += trim_spaces(value);
            out.cookies_returned += "; ";
        }
        if (line.size() >= 10 && find_first(left(line, 10), "Location: ", 1, true) == 1) {
            out.redirect_location = middle(line, 11, static_cast<Position>(line.size()));
        }
        run(process_events);
    }
    if (out.cookies_returned.view().ends_with("; ")) {
        out.cookies_returned =
            left(out.cookies_returned, static_cast<Position>(out.cookies_returned.size()) - 2);
    }
    if (merge_returned_cookies && !out.cookies.empty()) {
        Text returned = out.cookies_returned;
        out.cookies_returned = merge_cookies(out.cookies, returned);
    }
    out.response_bytes = std::move(body);
    return decode_body(out.response_bytes, regex, process_events);
}

}  // namespace vx
