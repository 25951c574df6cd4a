/*
 * Keeps the four pages in a fixed order and picks one by turn, wrapping round so that every turn
 * names a page.
 */
#include "demo/bad_bodies.h"

#include <array>

namespace vx {
namespace {

constexpr std::array<std::string_view, 4> kBadBodies = {
    "<!-- cache error --><html><head><title>502 Bad Gateway</title></head>"
    "<body><h1>502 Bad Gateway</h1><p>The upstream server did not answer.</p></body></html>\n",
    "  <head><title>Login</title></head>\n"
    "<body><form method=\"post\" action=\"/login\"><input name=\"user\">"
    "<input name=\"password\" type=\"password\"></form></body>\n",
    "{\"error\":\"rate limited\",\"retry_after\":30}\n",
    "Too many requests from your address. Please try again later.\n",
};

}  // namespace

std::string_view bad_body(std::size_t turn) {
    // Turn 5 gives 5 % 4 = 1, the login page, so a caller's counter can keep growing.
    return kBadBodies[turn % kBadBodies.size()];
}

}  // namespace vx
