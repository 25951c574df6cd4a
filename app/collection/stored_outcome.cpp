/*
 * Turns a done or failed track's details into a note of key=value pairs and reads them back.
 * NoteWriter builds the note, and fields_of splits a note into a map. number_of, number_or_none,
 * text_of and enum_of then read typed values out of that map, so writer and readers must use the
 * same keys. A number left out because it was zero reads back as zero, so zeros survive the round
 * trip without being written.
 */
#include "app/collection/stored_outcome.h"

#include <charconv>
#include <map>
#include <optional>

#include "text/percent_escape.h"

namespace vx {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

class NoteWriter {
  public:
    // Pairs are joined by '&' only between them, so the note never starts or ends with one; the
    // key goes in unescaped and must not hold '&' or '='.
    void add(std::string_view key, std::string_view value) {
        if (!note_.empty()) {
            note_ += '&';
        }
        note_ += key;
        note_ += '=';
        // Only bytes outside 0-9, A-Z, a-z, '-', '.' and '_' are escaped, so an '&' or '=' inside
        // a value can never split a pair when read back.
        note_ += percent_encoded(value, [](unsigned char byte) {
            return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                   (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_';
        });
    }
    // Numbers that say nothing (zero, false) are left out.
    template <class Number>
    void add_number(std::string_view key, Number value) {
        if (value != Number{}) {
            add(key, std::to_string(value));
        }
    }
    // Moves the note out, so call it once, after the last add.
    std::string take() { return std::move(note_); }

  private:
    std::string note_;
};

// For example "a=1&b=x%20y" gives {a: "1", b: "x y"}, and an empty note gives an empty map. A pair
// whose value does not decode is dropped alone; for a repeated key, emplace keeps the first value.
Fields fields_of(std::string_view note) {
    Fields fields;
    while (!note.empty()) {
        const std::size_t end = note.find('&');
        const std::string_view pair = note.substr(0, end);
        // With no '&' left, the pair just taken was the last one.
        note = end == std::string_view::npos ? std::string_view() : note.substr(end + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            // Any pair without '=', even an empty one from "&&", throws away all pairs read so
            // far.
            return {};  // words, not values
        }
        if (auto value = percent_decoded(pair.substr(equals + 1))) {
            fields.emplace(std::string(pair.substr(0, equals)), std::move(*value));
        }
    }
    return fields;
}

template <class Number>
std::optional<Number> number_of(const Fields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) {
        return std::nullopt;
    }
    Number value{};
    const std::string& text = found->second;
    // The whole text must parse, so "12x", a minus sign in an unsigned field, or a value that
    // overflows `Number` all give none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <class Number>
Number number_or_none(const Fields& fields, std::string_view key) {
    // A missing or unreadable number reads as zero, matching what add_number leaves out.
    return number_of<Number>(fields, key).value_or(Number{});
}

std::string text_of(const Fields& fields, std::string_view key) {
    const auto found = fields.find(key);
    return found != fields.end() ? found->second : std::string();
}

// An enum kept by its number, taken only when it is one of today's.
template <class Enum>
std::optional<Enum> enum_of(const Fields& fields, std::string_view key, Enum last) {
    // Only numbers from 0 through `last` are taken; a larger one, for instance from a later
    // program, gives none.
    const std::optional<int> number = number_of<int>(fields, key);
    if (!number || *number < 0 || *number > static_cast<int>(last)) {
        return std::nullopt;
    }
    return static_cast<Enum>(*number);
}

}  // namespace

std::string stored_note(const TrackDone& done) {
    NoteWriter note;
    // Written only when true, as 1.
    note.add_number("unchanged", static_cast<int>(done.unchanged));
    if (done.tags_left) {
        // Written with add rather than add_number: tags_left is optional, so its presence matters
        // even when its number is 0.
        note.add("tags_left", std::to_string(static_cast<int>(*done.tags_left)));
    }
    return note.take();
}

std::string stored_note(const TrackFailed& failed) {
    NoteWriter note;
    note.add_number("status", failed.failure.http_status);
    note.add_number("errno", failed.failure.system_error);
    note.add_number("curl", failed.failure.curl_code);
    note.add_number("received", failed.received);
    // Written even when 0, so a known empty total stays distinct from an unknown one.
    if (failed.total) {
        note.add("total", std::to_string(*failed.total));
    }
    if (const auto& refused = failed.failure.refused) {
        // Both keys are written, even empty, because either one's presence brings the refused body
        // back.
        note.add("type", refused->content_type);
        note.add("head", refused->first_bytes);
    }
    note.add_number("proxied", static_cast<int>(failed.proxied));
    note.add_number("retries", failed.retries);
    note.add_number("no_address", static_cast<int>(failed.no_address));
    if (const auto& page = failed.page) {
        // The page's kind and call kind go in with add, since the "page" key's presence marks that
        // there was a page failure at all.
        note.add("page", std::to_string(static_cast<int>(page->kind)));
        note.add("page_host", page->host);
        note.add("page_call", std::to_string(static_cast<int>(page->call.kind)));
        note.add_number("page_status", page->call.http_status);
        note.add_number("page_curl", page->transport_code);
        note.add_number("page_proxied", static_cast<int>(page->proxied));
    }
    return note.take();
}

TrackDone restored_done(std::string_view note) {
    const Fields fields = fields_of(note);
    // A missing "unchanged" reads as false; a missing or out-of-range "tags_left" reads as none.
    return TrackDone{.unchanged = number_or_none<int>(fields, "unchanged") != 0,
                     .tags_left = enum_of(fields, "tags_left", TagsLeft::not_cp936)};
}

TrackFailed restored_failure(FailureKind kind, std::string_view note) {
    const Fields fields = fields_of(note);
    TrackFailed failed{
        .failure = failure_of(kind, {.http_status = number_or_none<long>(fields, "status"),
                                     .system_error = number_or_none<int>(fields, "errno"),
                                     .curl_code = number_or_none<int>(fields, "curl")}),
        .received = number_or_none<std::uint64_t>(fields, "received"),
        .total = number_of<std::uint64_t>(fields, "total"),
        .proxied = number_or_none<int>(fields, "proxied") != 0,
        .retries = number_or_none<int>(fields, "retries"),
        .no_address = number_or_none<int>(fields, "no_address") != 0,
    };
    // Either key alone restores a RefusedBody, with the missing text left empty.
    if (fields.contains("type") || fields.contains("head")) {
        failed.failure.refused = RefusedBody{text_of(fields, "type"), text_of(fields, "head")};
    }
    // A missing or out-of-range page kind drops the whole page detail, ignoring any page_* keys.
    if (const auto page = enum_of(fields, "page", PageFailure::Kind::no_media_server)) {
        failed.page = PageFailure{
            .kind = *page,
            .host = text_of(fields, "page_host"),
            .call = WebAccessOutcome{.kind = enum_of(fields, "page_call",
                                                     WebAccessOutcome::Kind::unknown)
                                                 .value_or(WebAccessOutcome::Kind::unknown),
                                     .http_status = number_or_none<int>(fields, "page_status")},
            .transport_code = number_or_none<int>(fields, "page_curl"),
            .proxied = number_or_none<int>(fields, "page_proxied") != 0,
        };
    }
    return failed;
}

}  // namespace vx
