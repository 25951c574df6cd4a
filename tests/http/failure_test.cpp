/*
 * Checks two mappings to a FailureKind. curl_failure maps a libcurl result code plus the last HTTP
 * status, and failed_file_step maps an errno value left by a file step. Each table lists the
 * inputs and the expected kind.
 */
#include "http/failure.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace vx {
namespace {

TEST(CurlFailure, CurlResultAndLastStatusGiveTheKind) {
    struct Case {
        CURLcode code;
        long status;  // the last response's; 0 for none
        FailureKind kind;
    };
    // One code can map to different kinds by status: CURLE_UNSUPPORTED_PROTOCOL after a 301 is a
    // bad address, but with no response at all it is a reset connection.
    const Case cases[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, FailureKind::no_connection},
        {CURLE_COULDNT_CONNECT, 0, FailureKind::no_connection},
        {CURLE_OPERATION_TIMEDOUT, 0, FailureKind::no_connection},
        {CURLE_SSL_CONNECT_ERROR, 0, FailureKind::no_connection},
        {CURLE_PEER_FAILED_VERIFICATION, 0, FailureKind::no_connection},
        {CURLE_PARTIAL_FILE, 200, FailureKind::cut_off},
        {CURLE_GOT_NOTHING, 0, FailureKind::connection_reset},
        {CURLE_RECV_ERROR, 200, FailureKind::connection_reset},
        {CURLE_FAILED_INIT, 0, FailureKind::connection_reset},
        // A redirect that could not be followed: a loop, or another scheme.
        {CURLE_TOO_MANY_REDIRECTS, 302, FailureKind::http_status},
        {CURLE_UNSUPPORTED_PROTOCOL, 301, FailureKind::bad_address},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, FailureKind::connection_reset},
    };
    for (const Case& c : cases) {
        const Failure failure = curl_failure(c.code, c.status);
        EXPECT_EQ(failure.kind, c.kind) << curl_easy_strerror(c.code) << ", status " << c.status;
        EXPECT_EQ(failure.curl_code, c.code);
        EXPECT_EQ(failure.system_error, 0);
        // The status goes with the kind that names it.
        EXPECT_EQ(failure.http_status, c.kind == FailureKind::http_status ? c.status : 0);
    }
}

TEST(FailedFileStep, AFullDiskOrQuotaIsDiskFullAndAnyOtherErrorAFailedWrite) {
    const struct {
        int error;
        FailureKind kind;
    } cases[] = {
        {ENOSPC, FailureKind::disk_full},    {EDQUOT, FailureKind::disk_full},
        {EIO, FailureKind::write_failed},    {EACCES, FailureKind::write_failed},
        {EISDIR, FailureKind::write_failed}, {0, FailureKind::write_failed},
    };
    for (const auto& c : cases) {
        // Only ENOSPC and EDQUOT become disk_full. The errno is kept in system_error in every
        // case, even when it is 0.
        EXPECT_EQ(failed_file_step(c.error), failure_of(c.kind, {.system_error = c.error}))
            << "errno " << c.error;
    }
}

}  // namespace
}  // namespace vx
