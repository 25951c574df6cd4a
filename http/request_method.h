#pragma once

// The method numbers web_access takes, and the verb each one sends.

#include <array>
#include <string_view>

namespace vx {

// The values are the numbers callers pass.
enum class RequestMethod : int {
    get = 0,
    post = 1,
    head = 2,
    put = 3,
    options = 4,
    delete_ = 5,
    trace = 6,
    connect = 7,
};

// Any number outside the table means GET.
constexpr RequestMethod request_method(int number) noexcept {
    return number >= static_cast<int>(RequestMethod::get) &&
                   number <= static_cast<int>(RequestMethod::connect)
               ? static_cast<RequestMethod>(number)
               : RequestMethod::get;
}

constexpr std::string_view method_verb(RequestMethod method) noexcept {
    constexpr std::array<std::string_view, 8> kVerbs{"GET",     "POST",   "HEAD",  "PUT",
                                                     "OPTIONS", "DELETE", "TRACE", "CONNECT"};
    return kVerbs[static_cast<std::size_t>(request_method(static_cast<int>(method)))];
}

}  // namespace vx
