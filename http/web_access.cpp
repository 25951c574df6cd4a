#include "http/web_access.h"

#include <string_view>

#include "http/redirect_hops.h"
#include "http/response_parts.h"
#include "http/web_access_messages.h"
#include "http/web_request.h"
#include "text/regex_object.h"

namespace vx {
namespace {

// Runs the process-events step on the way out, on every path.
class EventsOnExit {
  public:
    explicit EventsOnExit(const std::function<void()>& events) : events_(events) {}
    ~EventsOnExit() {
        if (events_) {
            events_();
        }
    }
    EventsOnExit(const EventsOnExit&) = delete;
    EventsOnExit& operator=(const EventsOnExit&) = delete;

  private:
    const std::function<void()>& events_;
};

// A failure before a final response: the message, and no other output.
Text fail(WebAccessParams& params, std::string_view message, int transport_code = 0) {
    params.status_text = Text(message);
    params.transport_code = transport_code;
    return {};
}

// Fills the out-parameters from the final response and returns the result text.
Text write_outputs(FinalResponse response, WebAccessParams& params, RegexObject& regex) {
    ResponseOutputs out{.cookies = std::move(params.cookies),
                        .cookies_returned = std::move(params.cookies_returned),
                        .response_headers = {},
                        .redirect_location = std::move(params.redirect_location),
                        .status_text = {},
                        .response_bytes = {}};
    Text result = process_response(response.header_block, std::move(response.body),
                                   params.merge_returned_cookies.value_or(true), out, regex,
                                   params.process_events);
    params.cookies = std::move(out.cookies);
    params.cookies_returned = std::move(out.cookies_returned);
    params.response_headers = std::move(out.response_headers);
    params.redirect_location = std::move(out.redirect_location);
    params.response_bytes = std::move(out.response_bytes);
    // A body cut off by the connection comes back under the response's own
    // status, as the Windows stack reports it; one cut off by the call's
    // deadline says so, so that nobody takes a part of a page for the page.
    params.status_text = response.body_end == BodyEnd::out_of_time ? Text(kReadFailedMessage)
                                                                   : std::move(out.status_text);
    return result;
}

}  // namespace

Text web_access(const Text& url, WebAccessParams& params) {
    const EventsOnExit events_on_exit(params.process_events);
    RegexObject regex;

    const PreparedRequest prepared = prepare_request(url, params);
    if (!prepared.ok) {
        return fail(params, prepared.reason);
    }
    FinalResponse response =
        follow_hops(prepared.request, {.block_redirects = params.block_redirects.value_or(false),
                                       .same_site_only = params.same_site_only,
                                       .control = params.control,
                                       .connections = params.connections});
    if (!response.ok) {
        return fail(params, response.reason, response.curl_code);
    }
    params.transport_code = 0;
    return write_outputs(std::move(response), params, regex);
}

Text web_access(const Text& url, const TransferControl* control) {
    WebAccessParams params;
    params.control = control;
    return web_access(url, params);
}

}  // namespace vx
