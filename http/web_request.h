#pragma once

// Setting up a web_access call before anything goes out: the address, the
// verb and body, the header lines, credentials, proxy and the time limits.

#include <chrono>
#include <string>
#include <vector>

#include "http/proxy_choice.h"
#include "http/request_method.h"
#include "http/url_parts.h"
#include "http/web_access_params.h"
#include "text/outcome.h"
#include "text/text.h"

namespace vx {

// The request line's verb and the body that goes with it; a redirect may
// change both.
struct VerbAndBody {
    std::string verb;
    Bytes body;
    bool has_body = false;  // the body (possibly empty) travels with a Content-Length
    bool head = false;
};

struct WebRequest {
    UrlParts first_address;
    VerbAndBody message;
    // The transport's lines for a hop on the first host, and for a hop that a
    // redirect takes to another host (host or port differs): the caller's
    // cookie and extra header lines are for the first host only.
    std::vector<std::string> header_lines;
    std::vector<std::string> other_host_header_lines;
    // Cookies were given, which turns the transport's own cookie store on.
    bool cookie_store = false;
    Text proxy;  // "host:port", empty for none
    Text proxy_user_name;
    Text proxy_password;
    // Where no proxy is named above: the program's choice, and the
    // environment as it was when the call began.
    ProxyChoice proxy_choice;
    ProxyEnvironment proxy_environment;
    Text user_name;  // server credentials go out only when both are given
    Text password;
    // The limit of each phase (connecting, waiting for bytes).
    std::chrono::milliseconds phase_limit{30000};
};

// `reason` is the numbered message when the request cannot be made.
struct PreparedRequest : Outcome {
    WebRequest request;
};

PreparedRequest prepare_request(const Text& url, const WebAccessParams& params);

}  // namespace vx
