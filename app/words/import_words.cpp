/*
 * Builds the import messages as UTF-8 strings. Translated QString templates get their %1..
 * placeholders filled by QString::arg, and errno values become phrases through errno_phrase_utf8.
 */
#include "app/words/import_words.h"

#include <QString>

#include "app/words/failure_phrases.h"
#include "app/words/translated.h"

namespace vx {

std::string import_summary(int by_origin, int by_name, int unrecognised) {
    // The total is computed here, so it always equals the three parts. For example, 3, 2 and 1
    // fill the placeholders with 6, 3, 2 and 1.
    return translated("ImportWords", "导入 %1 首：按来源 %2，按文件名 %3，未识别 %4")
        .arg(by_origin + by_name + unrecognised)
        .arg(by_origin)
        .arg(by_name)
        .arg(unrecognised)
        .toStdString();
}

std::string import_folder_refused(const std::filesystem::path& folder, int error) {
    // The two-argument arg fills %1 and %2 in one pass, so a folder path that itself contains "%2"
    // is not substituted again.
    return translated("ImportWords", "无法读取文件夹 %1：%2")
        .arg(QString::fromStdString(folder.string()),
             QString::fromStdString(errno_phrase_utf8(error)))
        .toStdString();
}

std::string import_not_recorded() {
    return translated_utf8("ImportWords", "收藏库无法使用，未导入任何曲目。");
}

}  // namespace vx
