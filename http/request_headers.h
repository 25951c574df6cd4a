#pragma once

// The request side of web_access: the request header text with its defaults
// and cookies, and the transport's lines for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request_method.h"
#include "text/text.h"

namespace vx {

struct RequestHeaderOptions {
    RequestMethod method = RequestMethod::get;
    bool add_default_headers = true;
    bool normalize_headers = true;
};

// The header text: the caller's lines, the defaults each added when its key is
// missing, names normalised, a "Connection: keep-alive" line removed, and the
// cookies appended unless the text already has a "Cookie:" line.
Text build_request_headers(std::string_view extra_headers, std::string_view cookies,
                           const RequestHeaderOptions& options);

// The header text as the transport's list of lines, in their order, followed
// by the lines that keep the transport from adding headers of its own (its
// Accept, Expect, form Content-Type and proxy keep-alive). nullopt when a line
// is not a header line (no colon), which the stack would refuse.
std::optional<std::vector<std::string>> transport_header_lines(std::string_view header_text);

}  // namespace vx
