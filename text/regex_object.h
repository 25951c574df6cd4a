#pragma once

// A regular-expression object in the program's own terms: code page 936 text
// in and out, matches and capture groups numbered from 1. It runs PCRE2 over
// the UTF-16 form of the text, so a match's first index counts UTF-16 units.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "text/text.h"

namespace vx {

// A 0-based byte offset into a searched text. Unlike the 1-based positions of
// the text operations (-1 for not found), "not found" is -2 here: the 1-based
// search's -1, less one.
using ByteOffset = std::ptrdiff_t;
inline constexpr ByteOffset kOffsetNotFound = -2;

// Names for execute's flags, so that a call says what it asks for.
inline constexpr bool kCaseSensitive = true;
inline constexpr bool kIgnoreCase = false;
// ^ and $ at every line feed, or only at the ends of the whole text.
inline constexpr bool kMultiline = true;
inline constexpr bool kWholeTextAnchors = false;
inline constexpr bool kGlobal = true;
inline constexpr bool kFirstMatchOnly = false;
// Whether the quote token in a pattern stands for a double quote or for its
// own five bytes.
inline constexpr bool kQuoteTokensAsQuotes = true;
inline constexpr bool kQuoteTokensLiteral = false;

class RegexObject {
  public:
    RegexObject();
    ~RegexObject();
    RegexObject(const RegexObject&) = delete;
    RegexObject& operator=(const RegexObject&) = delete;

    // Runs `pattern` over `text` with a fresh engine. True when the engine ran
    // (even with no match); false when it rejected the pattern or hit a limit
    // (backtracking steps, depth, memory, or a few seconds for a whole run),
    // and then nothing of the run is kept. A global run resumes after each
    // match; after an empty one it resumes one character on, so no place
    // yields two matches.
    bool execute(std::string_view pattern, std::string_view text, bool case_sensitive = kIgnoreCase,
                 bool multiline = kMultiline, bool global = kGlobal,
                 bool quote_token = kQuoteTokensLiteral);

    Text pattern_text() const;
    // The searched text with the run's matches (those execute found) replaced.
    Text replace(std::string_view replacement = {}) const;
    int match_count() const;
    // `position`, when given, receives the 0-based byte offset of the text in
    // the searched text, or kOffsetNotFound. The search starts
    // at the byte numbered like the match's first UTF-16 unit (never after
    // the match), walks by characters and folds ASCII letters unless the run
    // was case sensitive; an empty text, as in every search, is found at the
    // first byte (0) while any byte lies at or after the start.
    Text match_text(int match_no, ByteOffset* position = nullptr) const;
    Text submatch_text(int match_no, int submatch_no, ByteOffset* position = nullptr) const;
    int submatch_count() const;

  private:
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

}  // namespace vx
