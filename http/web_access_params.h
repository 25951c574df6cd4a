#pragma once

// The parameters of a web_access call, in and out, apart from the call
// itself so that the request they make can be prepared without it.

#include <functional>
#include <optional>

#include "http/kept_connections.h"
#include "http/proxy_choice.h"
#include "http/transfer_control.h"
#include "text/text.h"

namespace vx {

// Parameters 2 to 21 in their numbered order; the address, parameter 1, is
// web_access's own argument. An in-parameter left nullopt is omitted and takes
// its default; a given false or 0 is a given value, and an empty cookie text
// is the same as none.
//
// When the call fails before a final response arrives, only `status_text` is
// written (its numbered message). Otherwise `status_text`, `response_headers`
// and `response_bytes` are replaced, `cookies_returned` has the new cookies
// appended, `redirect_location` is replaced only when the response has a
// "Location: " line, and `cookies` only when merging runs.
struct WebAccessParams {
    std::optional<int> method;                   // 2: a RequestMethod number; others mean GET
    std::optional<Text> body_text;               // 3
    Text cookies;                                // 4: in; replaced when merging runs
    Text cookies_returned;                       // 5: in and out; new cookies are appended
    std::optional<Text> extra_headers;           // 6
    Text response_headers;                       // 7: out
    std::optional<bool> block_redirects;         // 8: default false
    std::optional<Text> user_name;               // 9
    std::optional<Text> password;                // 10
    std::optional<Text> proxy;                   // 11: "host:port"
    std::optional<Text> proxy_user_name;         // 12
    std::optional<Text> proxy_password;          // 13
    std::optional<int> timeout_seconds;          // 14: phase limit; 0 or less means 30
    Text redirect_location;                      // 15: out
    Text status_text;                            // 16: out
    Bytes response_bytes;                        // 17: out
    std::optional<bool> merge_returned_cookies;  // 18: default true
    std::optional<bool> add_default_headers;     // 19: default true
    std::optional<Bytes> body_bytes;             // 20
    std::optional<bool> normalize_headers;       // 21: default true

    // Pause and Stop of the worker that runs the call; null for none.
    const TransferControl* control = nullptr;
    // Connections kept open across calls, each held by one call at a time;
    // null: each call its own, closed at its end.
    KeptConnections* connections = nullptr;
    // Every redirect must stay on the host and port first addressed; one that
    // leaves them ends the call with "711 发送请求失败!".
    bool same_site_only = false;
    // The process-events step; the window's thread supplies one, elsewhere it is empty.
    std::function<void()> process_events;
    // The program's proxy, for a call that names none in `proxy`: by default
    // none, not even the environment's.
    ProxyChoice proxy_choice;
    // Out: libcurl's result code when the call failed before a final response
    // (why a connection could not be made); 0 otherwise. Nothing else reads it.
    int transport_code = 0;
};

}  // namespace vx
