#pragma once

// Which language the words are shown in. Chinese unless the user asks:
// many who read Chinese catalogues run an English desktop, and scripts read
// the command line's summaries.

#include <QStringList>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

enum class WordsLanguage { chinese, english, system };

// "zh", "en" or "system"; none for anything else.
std::optional<WordsLanguage> parse_words_language(std::string_view name);
std::string_view words_language_name(WordsLanguage language);
// The settings' choice as written (none: not there); Chinese unless it
// names another.
WordsLanguage chosen_words_language(const std::optional<std::string>& setting);

// Whether `language` means English. `system` follows the first of the
// desktop's UI languages (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as Qt reads
// them): English when that one is, Chinese otherwise, the only two there are.
bool words_in_english(WordsLanguage language, const QStringList& ui_languages);

// The same with the desktop's own UI languages.
bool words_in_english(WordsLanguage language);

// Installs the English catalogue in the running application; null, and the
// Chinese kept, where it cannot be loaded.
std::unique_ptr<QTranslator> install_english_words();

}  // namespace vx
