#include "text/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

TEST(ControlCharacters, ReadByCharactersOfTheCodePage) {
    struct Case {
        std::string name;
        std::string text;
        bool control;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"plain identifier", "a1/b2 c", false},
        {"Chinese", "\xB2\xE2\xCA\xD4", false},  // 测试
        // Double-byte characters whose bytes lie in C1 or hold DEL's neighbours.
        {"lead and trail in C1", "\x81\x80\x9F\x9F", false},
        {"trail byte 0x40", "\x81\x40", false},
        {"line feed", "abc\ndef", true},
        {"carriage return", "abc\r", true},
        {"nul", std::string("a\0b", 3), true},
        {"escape", "\x1B[2J", true},
        {"DEL", "ab\x7F", true},
        {"lone C1 byte",
         "ab\x9B"
         "31m",
         true},
        {"lone 0x80", "\x80", true},
        {"lead byte before a C0 byte", "\x81\x0A", true},
        {"lead byte before DEL", "\x81\x7F", true},
        {"lead byte at the end", "ab\x9F", true},
        {"lead byte above C1 at the end", "ab\xB2", false},
        {"0xFF alone", "\xFF", false},
        // A C1 lead byte pairs with what follows; the pair's second half
        // does not start a character of its own.
        {"C1 lead, then a C1 trail, then a control", "\x90\x9B\x1B", true},
        {"C1 lead, then a C1 trail",
         "\x90\x9B"
         "a",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(holds_control_character(c.text), c.control) << c.name;
    }
}

}  // namespace
}  // namespace vx
