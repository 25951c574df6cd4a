#pragma once

// Which of curl's result codes mean that a secure connection could not be
// made: the download engine counts them as no connection, the window names
// them to the user.

#include <curl/curl.h>

namespace vx {

inline bool is_tls_failure(CURLcode code) {
    switch (code) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return true;
        default:
            return false;
    }
}

}  // namespace vx
