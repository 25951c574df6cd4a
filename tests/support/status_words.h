#pragma once

// The status cell's words as tests expect them: written here in UTF-8,
// compared in code page 936, the form the list keeps them in.

#include "text/codepage.h"
#include "text/text.h"

namespace vx {

inline const Text kStatusReady{utf8_to_cp936("准备下载")};
inline const Text kStatusDone{utf8_to_cp936("下载成功")};
inline const Text kStatusFailed{utf8_to_cp936("下载失败")};

}  // namespace vx
