#pragma once

// The usage text's layout: paragraphs wrapped to the terminal's width and a
// table of terms and their texts, both by display width (a Chinese character
// takes two columns). Lines break only between words: at a space, after a
// Chinese punctuation mark that ends a phrase, or before an opening one;
// only a run of text with no such place that is wider than the line is cut
// wherever it must.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// `utf8` (which may hold line ends of its own) as lines of at most `width`
// columns, spaces at the breaks dropped.
std::vector<std::string> wrap_words(std::string_view utf8, int width);

struct HelpRow {
    std::string term;  // "-h, --help", "--folder <文件夹>"
    std::string text;
};

// Each term after `indent` spaces, its text starting in one column for all
// rows: two columns past the widest term, though no further than
// `widest_term` allows; a wider term has its text begin on the next line.
// Texts wrap within `width` and go on in their column. Every line ends in "\n".
std::string help_table(std::span<const HelpRow> rows, int width, int indent = 2,
                       int widest_term = 26);

}  // namespace vx
