/*
 * Builds the settings-privacy note in UTF-8, appends the file path, then converts the whole line
 * to code page 936 in one step.
 */
#include "app/words/settings_words.h"

#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {

Text settings_made_private_note(const std::filesystem::path& file) {
    return Text(utf8_to_cp936(
        translated_utf8("SettingsWords", "设置文件含有密码，已改为仅本人可读：") + file.string()));
}

}  // namespace vx
