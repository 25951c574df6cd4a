#include <gtest/gtest.h>

#include <string>

#include "app/core/site/list_page_title.h"

namespace vx {
namespace {

struct TitleCase {
    const char* page;
    const char* title;
};

class ListPageTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ListPageTitleTest, FindsTheFirstTitleText) {
    EXPECT_EQ(list_page_title(GetParam().page).str(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ListPageTitleTest,
    ::testing::Values(
        TitleCase{"<html><head><title>\xCE\xE8\xC7\xFA\xC1\xD0\xB1\xED</title></head>",
                  "\xCE\xE8\xC7\xFA\xC1\xD0\xB1\xED"},
        // Letter case, attributes and white space, line breaks included.
        TitleCase{"<TITLE lang=\"zh\">\r\n  A \t list\r\n</Title>", "A list"},
        // The first title only; a longer tag name is another element.
        TitleCase{"<titles>no</titles><title>one</title><title>two</title>", "one"},
        // None, an unclosed one, an empty one.
        TitleCase{"<html><head></head><body>title</body>", ""}, TitleCase{"<title>no end", ""},
        TitleCase{"<title", ""}, TitleCase{"<title>  \r\n </title>", ""}, TitleCase{"", ""}));

TEST(ListPageTitleLimitTest, KeepsFourKilobytes) {
    const std::string page = "<title>" + std::string(10000, 'x') + "</title>";
    EXPECT_EQ(list_page_title(page).size(), 4096U);
}

}  // namespace
}  // namespace vx
