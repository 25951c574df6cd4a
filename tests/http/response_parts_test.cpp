/*
 * Tests the response helpers one at a time: the status text cut from the header block, the
 * size-capped body sink, charset-driven body decoding, and process_response filling
 * ResponseOutputs from the headers and body.
 */
#include "http/response_parts.h"

#include <gtest/gtest.h>

#include "text/regex_object.h"

namespace vx {
namespace {

TEST(StatusFromHeaderBlock, CutsFromTheTenthByteToTheLineEnd) {
    EXPECT_EQ(status_from_header_block("HTTP/1.1 404 Not Found\r\nX: 1\r\n"),
              Text("404 Not Found"));
    EXPECT_EQ(status_from_header_block("HTTP/1.1 200\r\n"), Text("200"));
    // "HTTP/1.1 " is nine bytes, so the status begins at the tenth. The result is empty when no
    // CRLF ends the line, or when the line ends before the tenth byte.
    EXPECT_EQ(status_from_header_block("HTTP/1.1 200 OK"), Text());
    EXPECT_EQ(status_from_header_block("HTTP/1.1\r\n"), Text());
}

TEST(BodySink, RefusesPastItsLimitKeepingWhatFits) {
    BodySink sink(10);
    EXPECT_TRUE(sink.append("123456"));
    EXPECT_FALSE(sink.overflowed());
    // With limit 10, only "789a" of the second append fits. The sink keeps ten bytes, returns
    // false and stays overflowed, so later appends are refused too.
    EXPECT_FALSE(sink.append("789abc"));
    EXPECT_TRUE(sink.overflowed());
    EXPECT_EQ(sink.bytes(), "123456789a");
    EXPECT_FALSE(sink.append("x"));
    EXPECT_EQ(sink.bytes().size(), 10u);
}

TEST(DecodeBody, LooksForTheCharsetOnlyWhereThePatternCanMatch) {
    struct Case {
        std::string body;
        bool may_declare;
        std::string expected;
    };
    // "中" in UTF-8 and in code page 936.
    const Case cases[] = {
        {"<META HTTP-EQUIV=x CONTENT=\"text/html; CHARSET=UTF-8\">\xE4\xB8\xAD", true,
         "<META HTTP-EQUIV=x CONTENT=\"text/html; CHARSET=UTF-8\">\xD6\xD0"},
        {"<html>charset=utf-8 <meta>\xE4\xB8\xAD", false, "<html>charset=utf-8 <meta>\xE4\xB8\xAD"},
        {"<p>no declaration</p>", false, "<p>no declaration</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(may_declare_charset(c.body), c.may_declare) << c.body;
        RegexObject regex;
        int events = 0;
        // Counts the callback to check that it fires twice on every call, whether a charset is
        // found or not.
        EXPECT_EQ(decode_body(c.body, regex, [&events] { ++events; }), Text(c.expected)) << c.body;
        EXPECT_EQ(events, 2) << c.body;  // as when the engine runs
    }
}

TEST(DecodeBody, ConverterThatWouldGrowTheTextPastFourTimesLeavesTheBody) {
    // In TSCII 0x82 is four characters (four UTF-16 units), 0x8D one; none of
    // them has a code page 936 form.
    const std::string head = "<meta charset=tscii>";
    const std::string expanding = head + std::string(64, '\x82');
    RegexObject regex;
    // A single 0x8D converts to "?". The run of 0x82 bytes would pass the growth cap, so
    // decode_body returns that body as given.
    EXPECT_EQ(decode_body(head + "\x8D", regex, {}), Text(head + "?"));
    EXPECT_EQ(decode_body(expanding, regex, {}), Text(expanding));
}

TEST(ProcessResponse, HeaderLinesEndAtTheLineBreakWhateverByteEndsAValue) {
    // A value ending in a lead byte of code page 936 (or a UTF-8 or Latin-1
    // byte) must not pair it with the CR and swallow the next line.
    for (int byte = 0x81; byte <= 0xFE; ++byte) {
        // Each byte from 0x81 to 0xFE ends two header values, each directly followed by the CR of
        // its line.
        const std::string value_end(1, static_cast<char>(byte));
        RegexObject regex;
        ResponseOutputs out;
        process_response("HTTP/1.1 302 Found\r\nX-Name: caf" + value_end +
                             "\r\nSet-Cookie: sid=1; path=/\r\nX-Other: " + value_end +
                             "\r\nLocation: /next\r\n",
                         Bytes(), false, out, regex, {});
        EXPECT_EQ(out.cookies_returned, Text("sid=1")) << std::hex << byte;
        EXPECT_EQ(out.redirect_location, Text("/next")) << std::hex << byte;
    }
}

TEST(ProcessResponse, FillsOutputsFromHeaderBlockAndBody) {
    RegexObject regex;
    ResponseOutputs out;
    out.cookies_returned = Text("old=0");
    const Text result = process_response(
        "HTTP/1.1 302 Found\r\nSet-Cookie: sid=abc; path=/\r\nSet-Cookie:  lang=cn \r\n"
        "Location: /a\r\nlocation: /b\r\n",
        Bytes("moved\0tail", 10), true, out, regex, {});
    // The returned text stops at the NUL byte, while response_bytes keeps all ten bytes.
    EXPECT_EQ(result, Text("moved"));
    EXPECT_EQ(out.status_text, Text("302 Found"));
    // Cookies are appended to the existing text with no separator and joined with "; ". Only the
    // part before the first ';' is kept, with the spaces around "lang=cn" trimmed.
    EXPECT_EQ(out.cookies_returned, Text("old=0sid=abc; lang=cn"));
    EXPECT_EQ(out.redirect_location, Text("/b"));  // the last one wins
    EXPECT_EQ(out.response_bytes, Bytes("moved\0tail", 10));
}

}  // namespace
}  // namespace vx
