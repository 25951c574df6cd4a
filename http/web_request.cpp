/*
 * Turns a web_access call's address and parameters into a WebRequest, or into the numbered message
 * saying why none can be made. Every default is settled here, so the code that follows the hops
 * gets a complete request and never reads the parameters.
 */
#include "http/web_request.h"

#include <optional>

#include "http/request_headers.h"
#include "http/web_access_messages.h"

namespace vx {
namespace {

// Used when timeout_seconds is absent, zero or negative.
constexpr std::chrono::milliseconds kDefaultPhaseLimit{30000};

// HEAD never carries a body; a GET with no body has none, while a POST or PUT with an empty body
// still sends it, with a zero length.
VerbAndBody make_verb_and_body(RequestMethod method, const WebAccessParams& params) {
    VerbAndBody message;
    message.verb = std::string(method_verb(method));
    message.head = method == RequestMethod::head;
    const Bytes body_bytes = params.body_bytes.value_or(Bytes{});
    // Non-empty body_bytes win over body_text; an empty body_bytes falls back to the text, so the
    // two never travel together.
    message.body = !body_bytes.empty() ? body_bytes : params.body_text.value_or(Text{}).str();
    // POST and PUT announce even an empty body.
    message.has_body = !message.head && (!message.body.empty() || method == RequestMethod::post ||
                                         method == RequestMethod::put);
    return message;
}

PreparedRequest refused(std::string_view message) {
    PreparedRequest prepared;
    prepared.reason = std::string(message);
    return prepared;
}

}  // namespace

PreparedRequest prepare_request(const Text& url, const WebAccessParams& params) {
    const std::optional<UrlParts> first_address = crack_url(url);
    if (!first_address) {
        return refused(kBadAddressMessage);
    }
    const RequestMethod method = request_method(params.method.value_or(0));
    const RequestHeaderOptions header_options{
        .method = method,
        .add_default_headers = params.add_default_headers.value_or(true),
        .normalize_headers = params.normalize_headers.value_or(true)};
    // Two sets are built: the caller's extra lines and cookies for the first host, and the default
    // lines alone for hops that a redirect takes elsewhere. If either set is refused, the whole
    // request is refused.
    const auto header_lines = transport_header_lines(build_request_headers(
        params.extra_headers.value_or(Text{}), params.cookies, header_options));
    const auto other_host_header_lines =
        transport_header_lines(build_request_headers({}, {}, header_options));
    if (!header_lines || !other_host_header_lines) {
        return refused(kHeadersRefusedMessage);
    }
    const int timeout_seconds = params.timeout_seconds.value_or(0);

    PreparedRequest prepared;
    prepared.ok = true;
    WebRequest& request = prepared.request;
    request.first_address = *first_address;
    request.message = make_verb_and_body(method, params);
    request.header_lines = *header_lines;
    request.other_host_header_lines = *other_host_header_lines;
    request.cookie_store = !params.cookies.empty();
    request.proxy = params.proxy.value_or(Text{});
    request.proxy_user_name = params.proxy_user_name.value_or(Text{});
    request.proxy_password = params.proxy_password.value_or(Text{});
    request.proxy_choice = params.proxy_choice;
    // The environment's proxy settings are read once, here, and only when the program's choice is
    // the system one.
    if (request.proxy_choice.mode == ProxyChoice::Mode::system) {
        request.proxy_environment = proxy_environment_now();
    }
    request.user_name = params.user_name.value_or(Text{});
    request.password = params.password.value_or(Text{});
    request.phase_limit =
        timeout_seconds > 0 ? std::chrono::seconds(timeout_seconds) : kDefaultPhaseLimit;
    return prepared;
}

}  // namespace vx
