#pragma once

// What an import of a folder says (UTF-8), the window's and the command
// line's alike.

#include <filesystem>
#include <string>

namespace vx {

// "导入 N 首：按来源 A，按文件名 B，未识别 C", N being their sum.
std::string import_summary(int by_origin, int by_name, int unrecognised);
// A folder that could not be read (`error` an errno).
std::string import_folder_refused(const std::filesystem::path& folder, int error);
// An import the collection could not take.
std::string import_not_recorded();

}  // namespace vx
