/*
 * Checks the cookie text helpers against tables of inputs and expected outputs. merge_cookies
 * merges a new cookie list into an old one and writes the result back. The smaller helpers are
 * cookie_name, cookie_list_contains, unique_join, split_characters and index_in_list. Each test
 * builds Text or TextList values and compares the results as strings.
 */
#include "http/cookies.h"

#include "text/text_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

using ::testing::ElementsAre;

struct MergeCase {
    const char* name;
    std::string old_cookies;
    std::string new_cookies;
    std::string expected;
};

class MergeCookiesTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookiesTest, MergesAndWritesBack) {
    const MergeCase& c = GetParam();
    Text old_cookies(c.old_cookies);
    Text new_cookies(c.new_cookies);
    const Text merged = merge_cookies(old_cookies, new_cookies);
    EXPECT_EQ(merged.str(), c.expected);
    // merge_cookies writes its result back into its first argument and leaves the second with all
    // spaces removed.
    EXPECT_EQ(old_cookies, merged);
    EXPECT_EQ(new_cookies, remove_all_spaces(c.new_cookies));
}

// New pieces come first, then the old pieces whose names the new list lacks, joined with "; ". For
// example, a=1; b=2 with a=3 gives a=3; b=2. A value of deleted drops the name, and spaces vanish
// even inside values. An inner empty old piece survives as an empty piece, but the empty piece
// after a final ; does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeCookiesTest,
    ::testing::Values(MergeCase{"new_replaces_old", "a=1; b=2", "a=3", "a=3; b=2"},
                      MergeCase{"deleted_is_left_out", "a=1", "a=deleted", ""},
                      MergeCase{"deleted_with_spaces", "a=1; b=2", "a = deleted", "b=2"},
                      MergeCase{"old_repeated_name_first_wins", "a=1; a=2; b=3", "", "a=1; b=3"},
                      MergeCase{"new_same_name_both_stay", "", "a=1; a=2", "a=1; a=2"},
                      MergeCase{"new_identical_once", "", "a=1;a=1", "a=1"},
                      MergeCase{"empty_new", " a=1 ;  b=2 ", "", "a=1; b=2"},
                      MergeCase{"both_empty", "", "", ""},
                      MergeCase{"spaces_inside_value", "x=hello world", "", "x=helloworld"},
                      MergeCase{"full_width_space",
                                "x=\xA1\xA1"
                                "1",
                                "", "x=1"},
                      MergeCase{"trailing_separator", "a=1;", "b=2;", "b=2; a=1"},
                      MergeCase{"adjacent_separators_in_old", "a=1;;b=2", "", "a=1; ; b=2"},
                      MergeCase{"short_piece_kept", "", "deleted", "deleted"},
                      MergeCase{"name_without_value", "flag; a=1", "flag=2", "flag=2; a=1"},
                      MergeCase{"two_byte_values", "n=\xD6\xD0", "m=\xCE\xC4",
                                "m=\xCE\xC4; n=\xD6\xD0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MergeCookiesAliasTest, SameObjectForBoth) {
    Text cookies("a=1; a=2");
    // Passing one object as both lists keeps both same-name pieces, as a new list alone does.
    EXPECT_EQ(merge_cookies(cookies, cookies).str(), "a=1; a=2");
    EXPECT_EQ(cookies.str(), "a=1; a=2");
}

TEST(CookieNameTest, TextBeforeEqualsTrimmed) {
    // The name is the text before the first =, with spaces around it trimmed. It is empty when the
    // text is empty or starts with =.
    EXPECT_EQ(cookie_name(" sid =1=2").str(), "sid");
    EXPECT_EQ(cookie_name("\xA1\xA1"
                          "flag ")
                  .str(),
              "flag");
    EXPECT_EQ(cookie_name("").str(), "");
    EXPECT_EQ(cookie_name("=v").str(), "");
}

TEST(CookieListContainsTest, ComparesNames) {
    const TextList list{"a=1", " b =2", "c"};
    EXPECT_TRUE(cookie_list_contains(list, "b"));
    EXPECT_TRUE(cookie_list_contains(list, "c"));
    // Names compare case-sensitively, and the query is matched against the name, not the whole
    // piece. A piece without = is its own name.
    EXPECT_FALSE(cookie_list_contains(list, "B"));
    EXPECT_FALSE(cookie_list_contains(list, "a=1"));
    EXPECT_FALSE(cookie_list_contains({}, ""));
}

TEST(UniqueJoinTest, DropsRepeats) {
    // With true the text is split at the separator; with false it is split into characters. Either
    // way the unique pieces are joined by the separator. In a,,b, the second empty piece repeats
    // the first and is dropped, giving a,,b.
    EXPECT_EQ(unique_join("a,b,a,c", ",", true).str(), "a,b,c");
    EXPECT_EQ(unique_join("abca", ",", false).str(), "a,b,c");
    EXPECT_EQ(unique_join("", ",", true).str(), "");
    EXPECT_EQ(unique_join("", ",", false).str(), "");
    EXPECT_EQ(unique_join("a,,b,", ",", true).str(), "a,,b");
    // Characters: the two-byte character is one piece, its second byte no letter.
    EXPECT_EQ(unique_join("\x81"
                          "AA\x81"
                          "A",
                          "|", false)
                  .str(),
              "\x81"
              "A|A");
    EXPECT_EQ(unique_join("a; b; a", "; ", true).str(), "a; b");
}

TEST(SplitCharactersTest, Pieces) {
    TextList list{"stale"};
    // The list is replaced, not appended to: stale is gone. The return value is the piece count,
    // and CR LF stays one piece.
    EXPECT_EQ(split_characters("a\xD6\xD0\r\nb", list), 4);
    EXPECT_THAT(list, ElementsAre(Text("a"), Text("\xD6\xD0"), Text("\r\n"), Text("b")));

    // Five pieces: a lone CR is a piece of its own, and here each remaining byte also comes out
    // alone.
    EXPECT_EQ(split_characters("\r"
                               "a\x80"
                               "b\x81",
                               list),
              5);
    EXPECT_THAT(list, ElementsAre(Text("\r"), Text("a"), Text("\x80"), Text("b"), Text("\x81")));

    EXPECT_EQ(split_characters("", list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(IndexInListTest, FirstEqualMember) {
    // Positions count from 1, so the first b is 2. -1 means no equal member, and an empty string
    // is matched like any other value.
    EXPECT_EQ(index_in_list({}, "a"), -1);
    EXPECT_EQ(index_in_list({"a", "b", "b"}, "b"), 2);
    EXPECT_EQ(index_in_list({"a", "b"}, "B"), -1);
    EXPECT_EQ(index_in_list({"a", ""}, ""), 2);
}

}  // namespace
}  // namespace vx
