/*
 * Builds curl handles that ask for one byte range under If-Range. It then judges from the status,
 * Content-Range and validators whether the answered bytes may fill that range.
 */
#include "download/range_request.h"

#include <algorithm>

#include "download/resume_headers.h"
#include "http/curl_options.h"
#include "text/blank_trim.h"

namespace vx {
namespace {

constexpr long kMaxRedirects = 10;

bool fits_a_header_line(std::string_view value) {
    // Empty values and control bytes, CR and LF among them, are refused, so If-Range stays a
    // single header line.
    return !value.empty() && std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::optional<RangeRequest> make_range_request(const std::string& address, std::uint64_t begin,
                                               std::uint64_t end, std::string_view validator,
                                               std::chrono::milliseconds connect_limit,
                                               int receive_buffer, const ProxyChoice& proxy) {
    if (end <= begin || !fits_a_header_line(validator)) {
        return std::nullopt;
    }
    RangeRequest request{CurlEasy(curl_easy_init()), CurlSlist()};
    // The end is exclusive but the header's last byte is inclusive: begin 100, end 200 asks for
    // bytes=100-199.
    const std::string range =
        "Range: bytes=" + std::to_string(begin) + "-" + std::to_string(end - 1);
    const std::string if_range = "If-Range: " + std::string(validator);
    // A failed curl_easy_init or any failed header append gives no request at all.
    if (!request.easy || !append_header(request.headers, "Accept: */*") ||
        !append_header(request.headers, "Pragma: no-cache") ||
        !append_header(request.headers, range.c_str()) ||
        !append_header(request.headers, if_range.c_str())) {
        return std::nullopt;
    }
    CURL* const handle = request.easy.get();
    set_common_options(handle, connect_limit);
    apply_proxy(handle, proxy, address);
    set_receive_buffer(handle, receive_buffer);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // curl keeps only a pointer to this list, which is why the request holds it beside the handle.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, request.headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kDownloadUserAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    return request;
}

RangeAnswer judge_range_answer(long status, std::optional<std::string_view> content_range,
                               std::uint64_t offset, std::uint64_t total) {
    if ((status >= 500 && status < 600) || status == 408 || status == 429) {
        return RangeAnswer::try_again;
    }
    if (status != 206 || !content_range) {
        return RangeAnswer::fall_back;
    }
    const auto range = parse_content_range(*content_range);
    // For offset 100 of a 1000-byte file, a range 100-199 of 1000 is taken; a start of 0, a total
    // of 999, a last byte of 1000 or no last byte falls back.
    if (!range || range->first != offset || range->total != total || !range->last ||
        *range->last < offset || *range->last >= total) {
        return RangeAnswer::fall_back;
    }
    return RangeAnswer::take;
}

bool same_copy(std::string_view validator, std::optional<std::string_view> etag,
               std::optional<std::string_view> last_modified) {
    // A leading quote marks an ETag validator, compared with the answered ETag; any other is a
    // date, compared with Last-Modified. Only the answer is trimmed.
    const std::optional<std::string_view> answered =
        validator.starts_with('"') ? etag : last_modified;
    return !validator.empty() && answered && trim_blanks(*answered) == validator;
}

}  // namespace vx
