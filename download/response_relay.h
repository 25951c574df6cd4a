#pragma once

// Passes a curl transfer's header lines and body on to whoever holds the
// transfer now. A fetch that starts a download sets its handle's callbacks to
// a relay once, before the transfer; when the download is then split, the
// running transfer changes hands by pointing the relay elsewhere, with no
// curl option changed while it runs.

#include <curl/curl.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace vx {

class ResponseRelay {
  public:
    // Returns what was taken; less ends the transfer.
    using BodySink = std::function<std::size_t(const char* data, std::size_t length)>;
    using HeaderSink = std::function<void(std::string_view line)>;

    void set_body_sink(BodySink sink) { body_ = std::move(sink); }
    void set_header_sink(HeaderSink sink) { header_ = std::move(sink); }

    // Points `easy`'s header and write callbacks at this relay, which must
    // outlive the transfer. Call before the transfer starts.
    void attach(CURL* easy);

  private:
    static size_t on_header(char* data, size_t size, size_t count, void* user);
    static size_t on_body(char* data, size_t size, size_t count, void* user);

    BodySink body_;
    HeaderSink header_;
};

}  // namespace vx
