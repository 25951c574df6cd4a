/*
 * Runs patterns over code page 936 text through RegexObject and checks what its readers give back
 * afterwards. execute takes the pattern, the text and up to four options, and returns false when
 * the pattern is refused or the search gives up. match_count, match_text, submatch_text,
 * pattern_text and replace then read only the latest run, so each new run, failed or not, drops
 * the previous results. Matches and groups are numbered from 1, and every reader answers an empty
 * Text outside those numbers. A position is a byte offset into the searched text, or
 * kOffsetNotFound when there is none.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/text_between.h"

namespace vx {
namespace {

// "中" in code page 936.
constexpr std::string_view kZhong = "\xD6\xD0";

// Collects the texts of matches 1 through match_count in order; an empty vector when the run found
// nothing.
std::vector<std::string> all_matches(const RegexObject& re) {
    std::vector<std::string> out;
    for (int i = 1; i <= re.match_count(); ++i) {
        out.push_back(re.match_text(i).str());
    }
    return out;
}

// A default-constructed object has no pattern and no matches, and match_text still writes
// kOffsetNotFound through the position pointer.
TEST(RegexObject, NothingBeforeTheFirstRun) {
    const RegexObject re;
    ByteOffset pos = 0;
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_EQ(re.submatch_count(), 0);
    EXPECT_EQ(re.pattern_text(), Text());
    EXPECT_EQ(re.replace("x"), Text());
    EXPECT_EQ(re.match_text(1, &pos), Text());
    EXPECT_EQ(pos, kOffsetNotFound);
}

// A pattern that is accepted but finds nothing still counts as a run: execute returns true and
// pattern_text keeps the pattern. submatch_count is 0 because nothing matched, even though the
// pattern has a group.
TEST(RegexObject, PatternThatMatchesNothingStillRuns) {
    RegexObject re;
    EXPECT_TRUE(re.execute("zz(q)", "abc"));
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_EQ(re.submatch_text(1, 1), Text());
    EXPECT_EQ(re.submatch_count(), 0);
    EXPECT_EQ(re.pattern_text(), Text("zz(q)"));
}

// Each pattern here is expected to be refused, so execute returns false and every reader stays
// empty. The text contains the patterns' own characters, so the false result cannot come from a
// missing match.
TEST(RegexObject, RejectedPatternIsAFailedRun) {
    for (const std::string_view pattern : {"(ab", "a)", "[b", "a{2,1}", "x\\", "(?<n", "\\C"}) {
        RegexObject re;
        EXPECT_FALSE(re.execute(pattern, "ab (ab a) [b x\\")) << pattern;
        EXPECT_EQ(re.match_count(), 0);
        EXPECT_EQ(re.match_text(1), Text());
        EXPECT_EQ(re.replace("z"), Text());
        EXPECT_EQ(re.pattern_text(), Text(pattern));  // the engine kept the pattern it was given
    }
}

TEST(RegexObject, OptionsAndTheirDefaults) {
    struct Case {
        const char* name;
        bool case_sensitive;
        bool global;
        std::vector<std::string> matches;
    };
    const Case cases[] = {
        {"defaults: ignore case, global", kIgnoreCase, kGlobal, {"ab", "AB", "Ab"}},
        {"case sensitive", kCaseSensitive, kGlobal, {"ab"}},
        {"first only", kIgnoreCase, kFirstMatchOnly, {"ab"}},
        {"first only, case sensitive", kCaseSensitive, kFirstMatchOnly, {"ab"}},
    };
    for (const Case& c : cases) {
        RegexObject re;
        // kMultiline is passed only so that the global flag, the fifth argument, can be reached.
        ASSERT_TRUE(re.execute("ab", "ab AB Ab", c.case_sensitive, kMultiline, c.global)) << c.name;
        EXPECT_EQ(all_matches(re), c.matches) << c.name;
    }
    RegexObject re;
    // Only "AB" and "ab" can match, so getting both shows that the defaults are ignore case and
    // global.
    ASSERT_TRUE(re.execute("ab", "xx AB ab"));  // all four options omitted
    EXPECT_EQ(all_matches(re), (std::vector<std::string>{"AB", "ab"}));
}

TEST(RegexObject, QuoteToken) {
    const std::string text =
        "<a href=\"/p/1.htm\">x</a> <a href=#\xD2\xFD\xBA\xC5/p/2.htm#\xD2\xFD\xBA\xC5>";
    // kQuoteToken stands where each double quote of the pattern would be.
    const std::string with_token =
        "href=" + std::string(kQuoteToken) + "(.*?)" + std::string(kQuoteToken);
    RegexObject re;

    ASSERT_TRUE(
        re.execute(with_token, text, kIgnoreCase, kMultiline, kGlobal, kQuoteTokensAsQuotes));
    // With kQuoteTokensAsQuotes the token becomes a quote before the run, and pattern_text shows
    // the substituted pattern. Only the first link uses real quotes, so there is one match.
    EXPECT_EQ(re.pattern_text(), Text("href=\"(.*?)\""));
    ASSERT_EQ(re.match_count(), 1);
    EXPECT_EQ(re.submatch_text(1, 1), Text("/p/1.htm"));

    ASSERT_TRUE(
        re.execute("href=\"(.*?)\"", text, kIgnoreCase, kMultiline, kGlobal, kQuoteTokensLiteral));
    EXPECT_EQ(re.submatch_text(1, 1), Text("/p/1.htm"));

    // Without the flag the token is matched as the five bytes it is.
    ASSERT_TRUE(
        re.execute(with_token, text, kIgnoreCase, kMultiline, kGlobal, kQuoteTokensLiteral));
    // Left literal, the token matches the bytes that wrap the second link, so group 1 is its
    // address.
    EXPECT_EQ(re.pattern_text(), Text(with_token));
    ASSERT_EQ(re.match_count(), 1);
    EXPECT_EQ(re.submatch_text(1, 1), Text("/p/2.htm"));
}

TEST(RegexObject, SecondRunForgetsTheFirst) {
    RegexObject re;
    ASSERT_TRUE(re.execute("(a)(b)", "ab ab"));
    ASSERT_EQ(re.match_count(), 2);
    // The second run matches nothing, and its empty result replaces the two matches of the first.
    ASSERT_TRUE(re.execute("(z)", "ab ab"));
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_EQ(re.match_text(1), Text());
    EXPECT_EQ(re.submatch_count(), 0);

    ASSERT_TRUE(re.execute("(a)(b)", "ab ab"));
    // A refused pattern also clears the results of the run before it.
    EXPECT_FALSE(re.execute("(", "ab ab"));
    EXPECT_EQ(re.match_count(), 0);
    EXPECT_EQ(re.submatch_text(1, 1), Text());
}

TEST(RegexObject, MatchAndGroupNumbersOutsideTheRun) {
    RegexObject re;
    ASSERT_TRUE(re.execute("(a)(x)?", "a a"));
    ASSERT_EQ(re.match_count(), 2);
    EXPECT_EQ(re.submatch_count(), 2);
    struct Case {
        int match_no;
        int submatch_no;
    };
    // Match numbers 0, 3 and -1 lie outside 1..2, and group numbers 0 and 3 lie outside 1..2.
    // Group 0 is not the whole match here: it is out of range like the rest.
    for (const Case c : {Case{0, 1}, Case{3, 1}, Case{-1, 1}, Case{1, 0}, Case{1, 3}}) {
        ByteOffset pos = 0;
        EXPECT_EQ(re.submatch_text(c.match_no, c.submatch_no, &pos), Text());
        EXPECT_EQ(pos, kOffsetNotFound);
    }
    for (const int n : {0, 3, -5}) {
        ByteOffset pos = 0;
        EXPECT_EQ(re.match_text(n, &pos), Text()) << n;
        EXPECT_EQ(pos, kOffsetNotFound);
    }
    // A group that took no part in the match is empty.
    EXPECT_EQ(re.submatch_text(2, 1), Text("a"));
    EXPECT_EQ(re.submatch_text(2, 2), Text());
}

TEST(RegexObject, PositionsAreByteOffsetsSearchedFromFirstIndex) {
    struct Case {
        const char* name;
        std::string text;
        std::string pattern;
        bool case_sensitive;
        std::vector<ByteOffset> positions;
    };
    const std::string zhong(kZhong);
    // Traces, taking FirstIndex as the match start in UTF-16 units. zhong+"ab ab" has units
    // zhong,a,b,space,a,b, so the matches start at units 1 and 4. A search from byte 1 finds "ab"
    // at byte 2, and a search from byte 4 finds it at byte 5. In "case kept", the only match is
    // unit 3, and the search from byte 3 skips 'X' at byte 4 to find 'x' at byte 5. In "trail
    // byte", the match is unit 1, and byte 1 is the second half of the first character, so "@" is
    // found at byte 2.
    const Case cases[] = {
        {"two-byte character before", zhong + "ab ab", "ab", kIgnoreCase, {2, 5}},
        {"repeated letter", "aaa", "a", kIgnoreCase, {0, 1, 2}},
        // The search starts at byte FirstIndex, which may lie before the
        // match: an earlier equal text is what it finds.
        {"earlier equal text", zhong + zhong + "x x", "x", kIgnoreCase, {4, 4}},
        // Letter case folds in the search unless the run was case sensitive.
        {"case folds", zhong + zhong + "Xx", "x", kIgnoreCase, {4, 4}},
        {"case kept", zhong + zhong + "Xx", "x", kCaseSensitive, {5}},
        // A FirstIndex on a second byte ("@" is 0x40, a trail byte here)
        // never yields an offset inside a character.
        {"trail byte", "\x81\x40@", "@", kIgnoreCase, {2}},
        {"invalid byte reads back as ?",
         "\xFF"
         "ab",
         "ab",
         kIgnoreCase,
         {1}},
    };
    // Reads only the position through match_text, one match at a time in order.
    for (const Case& c : cases) {
        RegexObject re;
        ASSERT_TRUE(re.execute(c.pattern, c.text, c.case_sensitive)) << c.name;
        std::vector<ByteOffset> positions;
        for (int i = 1; i <= re.match_count(); ++i) {
            ByteOffset pos = 0;
            re.match_text(i, &pos);
            positions.push_back(pos);
        }
        EXPECT_EQ(positions, c.positions) << c.name;
    }
}

TEST(RegexObject, SubmatchPositionSearchesFromItsMatch) {
    RegexObject re;
    // "k=1; " is five units, so the match starts at unit 5. The search for "1" from byte 5 passes
    // the "1" at byte 2 and gives byte 7.
    ASSERT_TRUE(re.execute("v=(\\d)(x)?", "k=1; v=1"));
    ByteOffset pos = 0;
    EXPECT_EQ(re.submatch_text(1, 1, &pos), Text("1"));
    EXPECT_EQ(pos, 7);
    // An empty text is found at the first byte, as by any search for one.
    EXPECT_EQ(re.submatch_text(1, 2, &pos), Text());
    EXPECT_EQ(pos, 0);
}

TEST(RegexObject, EmptyMatchesStepOneCharacterOn) {
    // After an empty match the next search starts one character later; the
    // same place is not tried again for a longer match. Replacing each match
    // by "-" shows where they were.
    struct Case {
        const char* pattern;
        std::string text;
        bool multiline;
        std::vector<std::string> matches;
        std::string replaced;
    };
    const std::string zhong_wen = "\xD6\xD0\xCE\xC4";  // 中文
    // Example "x*" over "axb": an empty match at 0, then "x" at 1, then empty matches before "b"
    // and at the end, which makes four matches. Replacing each by "-" gives "-a--b-". In "a|" the
    // two "a"s match and the final empty match is at the end, which gives "---".
    const Case cases[] = {
        {".*?", "abab", kMultiline, {"", "", "", "", ""}, "-a-b-a-b-"},
        {"|a", "a", kMultiline, {"", ""}, "-a-"},
        {"a*?", "aa", kMultiline, {"", "", ""}, "-a-a-"},
        {"x*", "axb", kMultiline, {"", "x", "", ""}, "-a--b-"},
        {"a|", "aa", kMultiline, {"a", "a", ""}, "---"},
        {"\\b", "ab cd", kMultiline, {"", "", "", ""}, "-ab- -cd-"},
        {"(?:)", zhong_wen, kMultiline, {"", "", ""}, "-\xD6\xD0-\xCE\xC4-"},
        {"^", "a\nb", kMultiline, {"", ""}, "-a\n-b"},
        {"^", "a\nb", kWholeTextAnchors, {""}, "-a\nb"},
        {"^|a", "a\na", kMultiline, {"", ""}, "-a\n-a"},
        {"$", "a\n", kMultiline, {"", ""}, "a-\n-"},
        {"^", "\n\n", kMultiline, {"", "", ""}, "-\n-\n-"},
    };
    for (const Case& c : cases) {
        RegexObject re;
        ASSERT_TRUE(re.execute(c.pattern, c.text, kIgnoreCase, c.multiline)) << c.pattern;
        EXPECT_EQ(all_matches(re), c.matches) << c.pattern << " over " << c.text;
        EXPECT_EQ(re.replace("-"), Text(c.replaced)) << c.pattern << " over " << c.text;
    }

    RegexObject re;
    // With kFirstMatchOnly only the empty match at the start is taken, so replace inserts a single
    // "-".
    ASSERT_TRUE(re.execute("x*", "axb", kIgnoreCase, kMultiline, kFirstMatchOnly));
    EXPECT_EQ(all_matches(re), (std::vector<std::string>{""}));
    EXPECT_EQ(re.replace("-"), Text("-axb"));
    // Empty matches at units 0, 1 and 2: an empty text is found at the first
    // byte while any byte lies at or after the search's start, and not at all
    // at the very end.
    ASSERT_TRUE(re.execute("", std::string(kZhong) + "a"));
    // zhong and "a" are one unit each, so "" matches at units 0, 1 and 2.
    std::vector<ByteOffset> positions;
    for (int i = 1; i <= re.match_count(); ++i) {
        ByteOffset pos = 0;
        re.match_text(i, &pos);
        positions.push_back(pos);
    }
    EXPECT_EQ(positions, (std::vector<ByteOffset>{0, 0, 0}));
}

TEST(RegexObject, LineRulesAndClasses) {
    struct Case {
        const char* pattern;
        std::string text;
        bool multiline;
        std::vector<std::string> matches;
    };
    const Case cases[] = {
        {"a.c", "a\rc a\nc", kMultiline, {"a\rc"}},  // the dot takes CR, not LF
        {"ab$", "ab\n", kWholeTextAnchors, {}},      // $ only at the very end
        {"ab$", "ab\nab", kWholeTextAnchors, {"ab"}},
        {"ab$", "ab\nab", kMultiline, {"ab", "ab"}},
        {"^ab", "x\nab", kWholeTextAnchors, {}},
        {"^ab", "x\nab", kMultiline, {"ab"}},
        {"^", "a\n", kMultiline, {"", ""}},  // a line break at the very end starts a line too
        {"^$", "a\n", kMultiline, {""}},
        {"\\w+",
         "\xD6\xD0"
         "ab_1",
         kMultiline,
         {"ab_1"}},  // \w stays ASCII
        {"[^\\w]", "a\xD6\xD0", kMultiline, {"\xD6\xD0"}},
        {"\\u4E2D", "a\xD6\xD0", kMultiline, {"\xD6\xD0"}},
        {".", "\xFF", kMultiline, {"?"}},  // an invalid byte comes back as "?"
    };
    for (const Case& c : cases) {
        RegexObject re;
        ASSERT_TRUE(re.execute(c.pattern, c.text, kIgnoreCase, c.multiline)) << c.pattern;
        EXPECT_EQ(all_matches(re), c.matches) << c.pattern << " multiline " << c.multiline;
    }
}

// Everything after the zero byte is dropped before the search. The run succeeds but sees only "a".
TEST(RegexObject, TextStopsAtAZeroByte) {
    RegexObject re;
    ASSERT_TRUE(re.execute("b", std::string_view("a\0b", 3)));
    EXPECT_EQ(re.match_count(), 0);
}

TEST(RegexObject, RunawayBacktrackingIsAFailedRun) {
    const std::string as(40, 'a');
    struct Case {
        const char* pattern;
        std::string text;
    };
    const Case cases[] = {
        {"(a+)+$", as + "b"},
        {"(a|aa)+c", as + as + "!c"},
        {"(?:(a*)*)*b", as + "!b"},
        {"(.*?,){12}X", std::string(60, ',') + "\r\nX"},
    };
    // Short texts run in the interpreter, long ones through the JIT: both
    // must stop at the limits.
    const std::string long_prefix = std::string(20'000, '-') + "\n";
    for (const Case& c : cases) {
        // Each case runs twice: over its own text, and after a prefix of 20,000 dashes and a line
        // feed.
        for (const std::string& text : {c.text, long_prefix + c.text}) {
            RegexObject re;
            // Giving up counts as a failed run, like a refused pattern: false, with no matches and
            // nothing to replace.
            EXPECT_FALSE(re.execute(c.pattern, text)) << c.pattern << " over " << text.size();
            EXPECT_EQ(re.match_count(), 0);
            EXPECT_EQ(re.match_text(1), Text());
            EXPECT_EQ(re.replace("x"), Text());
        }
    }
}

TEST(RegexObject, LongMatchesOverAWholePage) {
    std::string page = "<body><a>";
    for (int i = 0; i < 200'000; ++i) {
        page += "\xB8\xE8 x<b>\r";  // 歌, markup, carriage returns but no line feed
    }
    page += "</a></body>";
    RegexObject re;
    // The dot takes CR, and the page has no LF, so the lazy group can stretch over all 200,000
    // repeats.
    ASSERT_TRUE(re.execute("<a>(.*?)</a>", page));
    ASSERT_EQ(re.match_count(), 1);
    // The group is the page less "<body><a>" (9 bytes) and "</a></body>" (11 bytes).
    EXPECT_EQ(re.submatch_text(1, 1).size(), page.size() - 9 - 11);

    // A repeated group keeps a backtracking frame per turn: far beyond the
    // stack that a short search starts with.
    std::string ab;
    for (int i = 0; i < 100'000; ++i) {
        ab += "ab";
    }
    // 200,000 bytes of "ab" with "c" last give one match over the whole text, so replacing it
    // leaves only "x".
    ASSERT_TRUE(re.execute("(?:a|b)*?c", ab + "c"));
    ASSERT_EQ(re.match_count(), 1);
    EXPECT_EQ(re.match_text(1).size(), ab.size() + 1);
    EXPECT_EQ(re.replace("x"), Text("x"));
}

TEST(RegexObject, Replace) {
    RegexObject re;
    ASSERT_TRUE(re.execute("(\\d+)", "a1 b22 c333"));
    // "$1" brings in group 1 of each match. replace() without a replacement drops the matches and
    // keeps the text between them.
    EXPECT_EQ(re.replace("<$1>"), Text("a<1> b<22> c<333>"));
    EXPECT_EQ(re.replace(), Text("a b c"));
    ASSERT_TRUE(re.execute("(\\d+)", "a1 b22", kIgnoreCase, kMultiline, kFirstMatchOnly));
    EXPECT_EQ(re.replace("#"), Text("a# b22"));
    ASSERT_TRUE(re.execute("\xB8\xE8", "\xD6\xD0\xB8\xE8!"));
    EXPECT_EQ(re.replace("\xC7\xFA"), Text("\xD6\xD0\xC7\xFA!"));  // 歌 -> 曲
    ASSERT_TRUE(re.execute("b", std::string(100'000, 'b')));
    // 100,000 one-byte matches, each replaced by three bytes, give 300,000 bytes.
    EXPECT_EQ(re.replace("xyz").size(), 300'000u);  // output larger than the first guess
    ASSERT_TRUE(re.execute("b", "abc"));
    // When the engine refuses the replacement, the result is empty rather than partly replaced.
    EXPECT_EQ(re.replace("$9"), Text());  // a reference the engine refuses
}

// The patterns of the catalogue list pages, written with the quote token as
// the search worker writes them.
std::string quoted(std::string_view pattern) {
    // Each double quote becomes kQuoteToken, and every other byte is copied as it is.
    std::string out;
    for (const char c : pattern) {
        out += c == '"' ? kQuoteToken : std::string_view(&c, 1);
    }
    return out;
}

TEST(RegexObject, CataloguePatterns) {
    const std::string name_link =
        quoted("<div class=\"DJnameLink\"><a href=\"(.*?)\" target=\"_blank\">(.*?)<i");
    const std::string span =
        quoted("<a href=\"(.*?)\" target=\"_blank\"><span class='(.*?)'>(.*?)</span>");
    const std::string name_link_span = quoted(
        "<div class=\"DJnameLink\"><a href=\"(.*?)\" target=\"_blank\"><span "
        "class='(.*?)'>(.*?)</span>");
    // 曲名一, 舞曲 in code page 936.
    const std::string region =
        "<tr>\r<td><div class=\"DJnameLink\"><a href=\"/play/101.htm\" target=\"_blank\">"
        "<span class='c1'>\xC7\xFA\xC3\xFB\xD2\xBB</span><i class=\"hot\"></i></div></td>\r"
        "<td><DIV CLASS=\"djnamelink\"><A HREF=\"/play/102.htm\" TARGET=\"_blank\">"
        "<SPAN CLASS='c2'>\xCE\xE8\xC7\xFA Mix</SPAN><I></I></DIV></td>\r"
        "<td><div class=\"DJnameLink\"><a href=\"/play/103\n.htm\" target=\"_blank\">"
        "<span class='c1'>broken link</span><i></i></div></td>\r";
    struct Case {
        const char* name;
        std::string pattern;
        int name_group;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    const Case cases[] = {
        {"name-link",
         name_link,
         2,
         {{"/play/101.htm", "<span class='c1'>\xC7\xFA\xC3\xFB\xD2\xBB</span>"},
          {"/play/102.htm", "<SPAN CLASS='c2'>\xCE\xE8\xC7\xFA Mix</SPAN>"}}},
        {"span",
         span,
         3,
         {{"/play/101.htm", "\xC7\xFA\xC3\xFB\xD2\xBB"},
          {"/play/102.htm", "\xCE\xE8\xC7\xFA Mix"}}},
        {"name-link span",
         name_link_span,
         3,
         {{"/play/101.htm", "\xC7\xFA\xC3\xFB\xD2\xBB"},
          {"/play/102.htm", "\xCE\xE8\xC7\xFA Mix"}}},
    };
    // The region has three rows. The upper-case row still matches because the run ignores case.
    // The third row's address holds an LF, which the dot does not take, so it gives no row. The
    // first pattern stops at "<i", so its group 2 keeps the span markup. The other patterns read
    // the name from group 3.
    for (const Case& c : cases) {
        RegexObject re;
        ASSERT_TRUE(
            re.execute(c.pattern, region, kIgnoreCase, kMultiline, kGlobal, kQuoteTokensAsQuotes))
            << c.name;
        std::vector<std::pair<std::string, std::string>> rows;
        for (int i = 1; i <= re.match_count(); ++i) {
            rows.emplace_back(re.submatch_text(i, 1).str(),
                              re.submatch_text(i, c.name_group).str());
        }
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(RegexObject, MetaCharsetPattern) {
    // ".+?" cannot cross an LF, so a charset on a later line is not found. "[^\w]?" takes an
    // optional quote before the name.
    const std::string pattern = "<meta.+?charset=[^\\w]?([-\\w]+)";
    struct Case {
        std::string head;
        std::string charset;  // empty: no match
    };
    const Case cases[] = {
        {"<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=gb2312\" />\r\n<title>x</title>",
         "gb2312"},
        {"<head><meta charset=\"utf-8\"><title>\xB8\xE8</title>", "utf-8"},
        {"<HEAD><META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; CHARSET=GB2312\">",
         "GB2312"},
        {"<meta content=\"text/html; charset=big5\">\r\n<meta charset=\"utf-8\">", "big5"},
        {"<meta http-equiv=\"Content-Type\"\ncontent=\"text/html; charset=utf-8\">", ""},
        {"<meta http-equiv=\"Content-Type\"\r\ncontent=\"text/html; charset=utf-8\">", ""},
        {"<meta name=\"x\">\r\n<p>charset=utf-8</p>", ""},
        {"<meta name=\"x\" content=\"\r charset=euc-kr\">", "euc-kr"},  // CR alone is no line end
        {"<title>\xB8\xE8</title>", ""},
    };
    for (const Case& c : cases) {
        RegexObject re;
        ASSERT_TRUE(re.execute(pattern, c.head)) << c.head;
        // Only the first match is read: in the big5 case the lazy ".+?" stops at the first
        // "charset=". A head without a match reads back empty.
        EXPECT_EQ(re.submatch_text(1, 1), Text(c.charset)) << c.head;
    }
}

}  // namespace
}  // namespace vx
