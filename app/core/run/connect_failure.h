#pragma once

// Why a connection to a server could not be made, as libcurl's result codes
// tell it.

namespace vx {

// Why a connection to a server could not be made.
enum class ConnectFailure {
    unknown,         // the transport did not say
    refused,         // nobody listens at the address
    timed_out,       // no answer in time
    host_not_found,  // the name does not resolve
    tls_failed,      // the secure connection could not be set up
    // Through a proxy: the proxy's own failures.
    proxy_refused,      // nobody listens at the proxy's address
    proxy_not_found,    // the proxy's name does not resolve
    proxy_credentials,  // the proxy wants a user name and password (or others)
    proxy_rejected,     // the proxy turned the request down
};

// The connect failure a libcurl result code stands for; `unknown` for a code
// that is no failure to connect.
ConnectFailure connect_failure_from_curl(int curl_code);

// For a request that went through a proxy: the proxy's failure that a
// libcurl result code and the response's status stand for (407 asks for
// credentials; a refused connection is the proxy's, since the proxy is what
// was connected to); `unknown` when the failure was not the proxy's.
ConnectFailure proxy_failure(int curl_code, long http_status);

}  // namespace vx
