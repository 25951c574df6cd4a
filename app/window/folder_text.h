#pragma once

// The download folder as the window names it: the home folder as "~", so
// that "~/Music/Vellumix" reads at a glance.

#include <QString>
#include <filesystem>

namespace vx {

// `folder` with a leading `home` written "~"; as it is otherwise, or when
// `home` is empty or not absolute.
QString folder_for_display(const std::filesystem::path& folder, const std::filesystem::path& home);

// The same with the user's home folder ($HOME).
QString folder_for_display(const std::filesystem::path& folder);

// "更改下载文件夹…（当前：~/Music/Vellumix）", as a menu item's text: an "&" in
// the folder's name is shown, not taken as a shortcut mark.
QString choose_folder_item_text(const std::filesystem::path& folder);

// "下载到：~/Music/Vellumix", for Download all's tooltip.
QString download_folder_tip(const std::filesystem::path& folder);

}  // namespace vx
