#include "http/redirect_hops.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "http/curl_handle.h"
#include "http/curl_options.h"
#include "http/proxy_choice.h"
#include "http/response_parts.h"
#include "http/transfer_loop.h"
#include "http/web_access_messages.h"

namespace vx {
namespace {

// The Windows stack's limit of automatic redirects.
constexpr int kMaxRedirects = 10;

// What one hop's transfer writes into.
struct HopState {
    HeaderBlockCollector headers;
    BodySink body{kMaxWebBodyBytes};
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    hop->headers.add_line(std::string_view(data, size * count));
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* hop = static_cast<HopState*>(user);
    return hop->body.append(std::string_view(data, size * count)) ? size * count : 0;
}

bool request_started(CURL* easy) {
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    return pretransfer > 0;
}

bool request_fully_sent(CURL* easy, std::size_t body_size) {
    curl_off_t sent = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    return request_started(easy) && static_cast<std::size_t>(sent) >= body_size;
}

// The message for a transfer that ended before its response's headers were
// complete: no connection or request is 711, a request without a response 712.
std::string_view early_failure_message(CURL* easy, CURLcode code, std::size_t body_size) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_URL_MALFORMAT:
            return kSendFailedMessage;
        default:
            return request_fully_sent(easy, body_size) ? kNoResponseMessage : kSendFailedMessage;
    }
}

FinalResponse no_final_response(std::string_view message, CURLcode code = CURLE_OK) {
    FinalResponse response;
    response.reason = std::string(message);
    response.curl_code = code;
    return response;
}

FinalResponse final_response(HopState& hop, BodyEnd body_end) {
    FinalResponse response;
    response.ok = true;
    response.header_block = hop.headers.block();
    response.body = std::move(hop.body.bytes());
    response.body_end = body_end;
    return response;
}

// Settings that stay the same for every hop.
void set_transfer_options(CURL* easy, const WebRequest& request, HopState& hop) {
    set_common_options(easy, request.phase_limit);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, hop by hop
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    if (request.cookie_store) {
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the transport's own cookie store on
    }
}

void set_verb_and_body(CURL* easy, const VerbAndBody& message) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    if (message.head) {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    if (message.has_body) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(message.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, message.body.data());
    }
    if (message.verb != (message.has_body ? "POST" : "GET")) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, message.verb.c_str());
    }
}

// A proxy the caller names (parameter 11) goes for every hop; otherwise the
// program's choice decides for each hop's own address.
ProxyRoute hop_route(const WebRequest& request, const UrlParts& address) {
    if (request.proxy.empty()) {
        return proxy_route(request.proxy_choice, address.origin(), request.proxy_environment);
    }
    ProxyRoute route{.proxy = "http://" + request.proxy.str()};
    if (!request.proxy_user_name.empty() && !request.proxy_password.empty()) {
        route.user_name = request.proxy_user_name.str();
        route.password = request.proxy_password.str();
    }
    return route;
}

// Settings of one hop to `address`; `first_host` when its host and port are
// those first addressed.
void set_hop_options(CURL* easy, const WebRequest& request, const UrlParts& address,
                     bool first_host, const curl_slist* header_list) {
    const ProxyRoute route = hop_route(request, address);
    apply_proxy_route(easy, route);
    const std::string origin = address.origin() + "/";
    // A plain proxy is asked for the whole address; a tunnel or SOCKS is not.
    const std::string target =
        route.http_proxy() && !address.secure ? address.absolute_form() : address.object_name;
    curl_easy_setopt(easy, CURLOPT_URL, origin.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
    if (first_host && !request.user_name.empty() && !request.password.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user_name.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
    }
    set_verb_and_body(easy, request.message);
}

// The transport's cookie store serves the first host only: its cookies are
// set aside while a hop goes to another host, and what another host sets is
// dropped before the next hop.
class FirstHostCookies {
  public:
    FirstHostCookies(CURL* easy, bool on) : easy_(easy), on_(on) {}

    void before_hop(bool first_host) {
        if (!on_ || (first_host && !away_)) {
            return;
        }
        if (!away_) {
            curl_slist* kept = nullptr;
            curl_easy_getinfo(easy_, CURLINFO_COOKIELIST, &kept);
            kept_.reset(kept);
        }
        curl_easy_setopt(easy_, CURLOPT_COOKIELIST, "ALL");
        away_ = !first_host;
        if (first_host) {
            for (const curl_slist* line = kept_.get(); line != nullptr; line = line->next) {
                curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line->data);
            }
            kept_.reset();
        }
    }

  private:
    CURL* easy_;
    bool on_;
    bool away_ = false;
    CurlSlist kept_;
};

std::optional<CurlSlist> header_list_of(const std::vector<std::string>& lines) {
    CurlSlist list;
    for (const auto& line : lines) {
        if (!append_header(list, line.c_str())) {
            return std::nullopt;
        }
    }
    return list;
}

bool is_followed_status(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The Windows stack turns a POST into a GET on 301 and 302, and anything but
// HEAD into a GET on 303.
void follow_method_change(int status, VerbAndBody& message) {
    if ((status == 303 && !message.head) ||
        ((status == 301 || status == 302) && message.verb == "POST")) {
        message.verb = "GET";
        message.body.clear();
        message.has_body = false;
    }
}

}  // namespace

FinalResponse follow_hops(const WebRequest& first_request, const HopOptions& options) {
    const TransferControl* control = options.control;
    if (control != nullptr && !control->wait_while_paused()) {
        return no_final_response(kSendFailedMessage);
    }
    ensure_curl_started();
    // The multi handle's cache holds the connection: a borrowed one keeps it
    // for the next call, the call's own closes it at the end. The easy handle
    // is always new, so no option or cookie carries over from another call.
    std::optional<KeptConnections::Lease> kept;
    if (options.connections != nullptr) {
        kept.emplace(options.connections->borrow());
    }
    const CurlMulti own_multi(kept && kept->multi() != nullptr ? nullptr : curl_multi_init());
    CURLM* const multi = own_multi ? own_multi.get() : kept->multi();
    const CurlEasy easy(curl_easy_init());
    if (!easy || multi == nullptr) {
        return no_final_response(kSendFailedMessage);
    }
    std::optional<CurlSlist> first_host_headers = header_list_of(first_request.header_lines);
    std::optional<CurlSlist> other_host_headers =
        header_list_of(first_request.other_host_header_lines);
    if (!first_host_headers || !other_host_headers) {
        return no_final_response(kHeadersRefusedMessage);
    }
    CURL* const handle = easy.get();
    WebRequest request = first_request;  // a redirect may change the verb and body
    HopState hop;
    set_transfer_options(handle, request, hop);
    FirstHostCookies cookies(handle, request.cookie_store);

    // Running time across every hop; paused time does not count.
    const std::chrono::milliseconds deadline = kDeadlineInPhaseLimits * request.phase_limit;
    std::chrono::milliseconds spent{0};
    const auto on_first_host = [&request](const UrlParts& address) {
        return address.host == request.first_address.host &&
               address.port == request.first_address.port;
    };
    UrlParts address = request.first_address;
    for (int redirects = 0;; ++redirects) {
        const bool first_host = on_first_host(address);
        set_hop_options(handle, request, address, first_host,
                        first_host ? first_host_headers->get() : other_host_headers->get());
        cookies.before_hop(first_host);
        hop = HopState{};

        TransferLimits limits = idle_only(request.phase_limit);
        limits.time_budget = std::max(deadline - spent, std::chrono::milliseconds{0});
        const TransferOutcome outcome = run_transfer(multi, handle, control, limits);
        spent += outcome.running_time;
        const std::size_t body_size = request.message.body.size();
        const auto ended_with = [&outcome](FailureKind kind) {
            return outcome.failure && outcome.failure->kind == kind;
        };
        const CURLcode code =
            outcome.failure ? static_cast<CURLcode>(outcome.failure->curl_code) : CURLE_OK;
        if (ended_with(FailureKind::stopped)) {
            return no_final_response(hop.headers.complete()
                                         ? kReadFailedMessage
                                         : early_failure_message(handle, CURLE_OK, body_size));
        }
        if (!hop.headers.complete() && !outcome.ok()) {
            // A connection that timed out ran into our own limit, not curl's.
            const bool our_limit =
                ended_with(FailureKind::timed_out) || ended_with(FailureKind::out_of_time);
            const CURLcode cause = our_limit ? CURLE_OPERATION_TIMEDOUT : code;
            return no_final_response(early_failure_message(handle, code, body_size), cause);
        }
        if (!hop.headers.complete()) {
            return no_final_response(kNoResponseMessage);
        }
        if (!outcome.ok()) {
            return final_response(
                hop, ended_with(FailureKind::out_of_time) ? BodyEnd::out_of_time : BodyEnd::broken);
        }
        const int status = hop.headers.status_code();
        std::optional<UrlParts> next = options.block_redirects || !is_followed_status(status)
                                           ? std::nullopt
                                           : resolve_location(address, hop.headers.location());
        // The Windows stack does not follow from https down to http.
        if (!next || (address.secure && !next->secure)) {
            return final_response(hop, BodyEnd::complete);
        }
        if (options.same_site_only && !on_first_host(*next)) {
            return no_final_response(kSendFailedMessage);
        }
        if (redirects == kMaxRedirects) {
            return no_final_response(kNoResponseMessage);
        }
        follow_method_change(status, request.message);
        address = std::move(*next);
    }
}

}  // namespace vx
