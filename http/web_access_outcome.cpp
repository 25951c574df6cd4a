/*
 * Turns a web_access status text back into a value to branch on: the five numbered failure
 * messages by exact match, otherwise a three-digit status line code from 100 to 599, and anything
 * else as unknown.
 */
#include "http/web_access_outcome.h"

#include "http/web_access_messages.h"
#include "text/decimal_number.h"

namespace vx {

WebAccessOutcome web_access_outcome(std::string_view status_text) {
    using Kind = WebAccessOutcome::Kind;
    if (status_text == kBadAddressMessage) {
        return {Kind::bad_address};
    }
    if (status_text == kHeadersRefusedMessage) {
        return {Kind::headers_refused};
    }
    if (status_text == kSendFailedMessage) {
        return {Kind::send_failed};
    }
    if (status_text == kNoResponseMessage) {
        return {Kind::no_response};
    }
    if (status_text == kReadFailedMessage) {
        return {Kind::read_failed};
    }
    // A status line's "NNN" or "NNN reason".
    if (status_text.size() < 3 || (status_text.size() > 3 && status_text[3] != ' ')) {
        return {Kind::unknown};
    }
    // For example "404 Not Found" and "404" both give answered with 404, while "4040" fails the
    // space test above.
    const auto code = parse_decimal<unsigned>(status_text.substr(0, 3));
    if (!code || *code < 100 || *code > 599) {
        return {Kind::unknown};
    }
    return {Kind::answered, static_cast<int>(*code)};
}

}  // namespace vx
