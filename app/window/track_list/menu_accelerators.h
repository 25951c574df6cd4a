#pragma once

// Keyboard accelerators for a menu's items: each item, and each submenu's
// title, gets a letter of its own ("播放(&P)"), written after its words as
// Chinese menus do, before a bracketed note ("（当前：…）"). Items that have
// one already keep it; the choices inside submenus are left alone.

#include <QMenu>

namespace vx {

void add_accelerators(QMenu& menu);

}  // namespace vx
