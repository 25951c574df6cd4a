/*
 * Reads and names the words-language setting and decides whether it means English. Parsing and
 * naming map between the enum and "zh", "en" and "system", and an absent or unrecognised choice
 * falls back to Chinese. install_english_words loads the English catalogue into the running
 * application.
 */
#include "app/words/words_language.h"

#include <QCoreApplication>
#include <QLocale>

namespace vx {

std::optional<WordsLanguage> parse_words_language(std::string_view name) {
    if (name == "zh") {
        return WordsLanguage::chinese;
    }
    if (name == "en") {
        return WordsLanguage::english;
    }
    if (name == "system") {
        return WordsLanguage::system;
    }
    // Matching is exact and case-sensitive, so "EN" or " en" give none.
    return std::nullopt;
}

std::string_view words_language_name(WordsLanguage language) {
    switch (language) {
        case WordsLanguage::english:
            return "en";
        case WordsLanguage::system:
            return "system";
        case WordsLanguage::chinese:
            break;
    }
    // chinese, and any value the switch does not list, give "zh", which parse_words_language reads
    // back as chinese.
    return "zh";
}

WordsLanguage chosen_words_language(const std::optional<std::string>& setting) {
    // Both a missing setting and an unparseable one, such as "fr", become Chinese.
    return setting ? parse_words_language(*setting).value_or(WordsLanguage::chinese)
                   : WordsLanguage::chinese;
}

bool words_in_english(WordsLanguage language, const QStringList& ui_languages) {
    switch (language) {
        case WordsLanguage::chinese:
            return false;
        case WordsLanguage::english:
            return true;
        case WordsLanguage::system:
            break;
    }
    // An empty list of UI languages means Chinese.
    if (ui_languages.isEmpty()) {
        return false;
    }
    const QString& first = ui_languages.first();
    // Only the first UI language counts. "en", "EN-us" and "en_GB" mean English, while "eng" does
    // not, and neither does "zh-CN" followed by "en".
    return first.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ||
           first.startsWith(QLatin1String("en-"), Qt::CaseInsensitive) ||
           first.startsWith(QLatin1String("en_"), Qt::CaseInsensitive);
}

bool words_in_english(WordsLanguage language) {
    return words_in_english(language, QLocale::system().uiLanguages());
}

std::unique_ptr<QTranslator> install_english_words() {
    auto translator = std::make_unique<QTranslator>();
    // A missing application instance, a resource that will not load, or a refused install all
    // return null. The local translator is then deleted as the unique_ptr leaves scope.
    if (QCoreApplication::instance() == nullptr ||
        !translator->load(QStringLiteral(":/i18n/vellumix_en.qm")) ||
        !QCoreApplication::installTranslator(translator.get())) {
        return nullptr;
    }
    // Ownership passes to the caller, who keeps the translator alive for as long as the English
    // words are wanted.
    return translator;
}

}  // namespace vx
