/*
 * Carries out two of the drawn fates. A busy fate becomes a finished 503 answer, and a silent fate
 * wraps the body provider so that the body goes quiet at its send limit.
 */
#include "demo/chaos_answers.h"

#include <string>
#include <utility>

namespace vx {

void answer_busy(const ChaosAnswer& answer, httplib::Response& response) {
    response.status = 503;
    response.set_header("Retry-After", std::to_string(answer.retry_after.count()));
    response.set_content("<html><body><h1>503 Service Unavailable</h1></body></html>\r\n",
                         "text/html");
}

httplib::ContentProvider with_chaos(
    ChaosBreak kind, std::size_t send_limit, std::chrono::seconds silence,
    httplib::ContentProvider body,
    std::function<bool(std::chrono::steady_clock::time_point)> wait_until) {
    if (kind != ChaosBreak::silent) {
        return body;
    }
    return [send_limit, silence, body = std::move(body), wait_until = std::move(wait_until)](
               std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // Below the limit the body serves the call. At or past it the provider waits out the
        // silence, then returns false so that the library drops the connection.
        if (offset < send_limit) {
            return body(offset, length, sink);
        }
        // Holds the connection open with nothing on it, then drops it.
        wait_until(std::chrono::steady_clock::now() + silence);
        return false;
    };
}

}  // namespace vx
