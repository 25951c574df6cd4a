/*
 * Checks that request_method maps 0 to 7 onto the verb table in order, and turns any other number,
 * negative or too large, into GET.
 */
#include "http/request_method.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(RequestMethod, NumbersOutsideTheTableMeanGet) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "GET"},   {1, "POST"},    {2, "HEAD"}, {3, "PUT"},  {4, "OPTIONS"}, {5, "DELETE"},
        {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"},  {-1, "GET"}, {1000, "GET"},
    };
    for (const auto& [number, verb] : cases) {
        EXPECT_EQ(method_verb(request_method(number)), verb) << number;
    }
    EXPECT_EQ(request_method(1), RequestMethod::post);
    EXPECT_EQ(request_method(8), RequestMethod::get);
}

}  // namespace
}  // namespace vx
