/*
 * Checks the language setting for the program's words. words_language_name and
 * parse_words_language round-trip the three values. chosen_words_language falls back to chinese
 * when the stored name is missing or unknown. words_in_english decides English from a value and
 * the system's UI language list.
 */
#include "app/words/words_language.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vx {
namespace {

TEST(WordsLanguage, NamesAreReadBackAsWritten) {
    for (const WordsLanguage language :
         {WordsLanguage::chinese, WordsLanguage::english, WordsLanguage::system}) {
        EXPECT_EQ(parse_words_language(words_language_name(language)), language);
    }
    // Parsing is exact, so other casing, locale-style names and a leading space are all refused.
    for (const char* name : {"", "EN", "en_US", "fr", "zh-CN", " system"}) {
        EXPECT_EQ(parse_words_language(name), std::nullopt) << name;
    }
    EXPECT_EQ(chosen_words_language(std::nullopt), WordsLanguage::chinese);
    EXPECT_EQ(chosen_words_language("klingon"), WordsLanguage::chinese);
    EXPECT_EQ(chosen_words_language("system"), WordsLanguage::system);
}

// `system` follows the first UI language alone: English only when that one is.
TEST(WordsLanguage, SystemFollowsTheFirstUiLanguage) {
    // Only the first entry counts, read without regard to case and with - or _ before a region. A
    // later en, a bare "english" or an empty list gives false, and english or chinese ignores the
    // list.
    const struct {
        QStringList ui_languages;
        bool english;
    } cases[] = {
        {{"en-US", "en"}, true},     {{"en"}, true}, {{"EN-gb"}, true},        {{"en_GB"}, true},
        {{"zh-CN", "en-US"}, false}, {{"C"}, false}, {{"fr-FR", "en"}, false}, {{"eo"}, false},
        {{"english"}, false},        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(words_in_english(WordsLanguage::system, c.ui_languages), c.english)
            << c.ui_languages.join(',').toStdString();
        EXPECT_TRUE(words_in_english(WordsLanguage::english, c.ui_languages));
        EXPECT_FALSE(words_in_english(WordsLanguage::chinese, c.ui_languages));
    }
}

}  // namespace
}  // namespace vx
