#include "http/curl_options.h"

#include <sys/socket.h>

#include <cstdint>

namespace vx {

void set_common_options(CURL* easy, std::chrono::milliseconds connect_limit) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_limit.count()));
}

namespace {

int cap_receive_buffer(void* bytes, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) {
        // The size travels in the pointer itself: nothing to outlive the handle.
        // Linux doubles what is asked for (half of it is its own
        // bookkeeping): ask for half, so that the buffer holds what was meant.
        const int size = static_cast<int>(reinterpret_cast<std::intptr_t>(bytes)) / 2;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    return CURL_SOCKOPT_OK;
}

}  // namespace

void set_receive_buffer(CURL* easy, int bytes) {
    constexpr long kLargeRead = 256 * 1024;
    constexpr long kSmallRead = 16 * 1024;
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, bytes > 0 ? kSmallRead : kLargeRead);
    if (bytes <= 0) {
        return;
    }
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, cap_receive_buffer);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA,
                     reinterpret_cast<void*>(static_cast<std::intptr_t>(bytes)));
}

}  // namespace vx
