#pragma once

// What the user is told about the settings file (code page 936).

#include <filesystem>

#include "text/text.h"

namespace vx {

// "设置文件含有密码，已改为仅本人可读：<file>": a settings file others could read
// held a proxy password and was made private.
Text settings_made_private_note(const std::filesystem::path& file);

}  // namespace vx
