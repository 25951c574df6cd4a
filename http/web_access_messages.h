#pragma once

// The numbered messages web_access leaves in its status output, in code page
// 936 as the program stores them.

#include <string_view>

namespace vx {

// "701 解析URL地址失败!"
inline constexpr std::string_view kBadAddressMessage =
    "701 \xBD\xE2\xCE\xF6URL\xB5\xD8\xD6\xB7\xCA\xA7\xB0\xDC!";
// "710 设置协议头失败!"
inline constexpr std::string_view kHeadersRefusedMessage =
    "710 \xC9\xE8\xD6\xC3\xD0\xAD\xD2\xE9\xCD\xB7\xCA\xA7\xB0\xDC!";
// "711 发送请求失败!"
inline constexpr std::string_view kSendFailedMessage =
    "711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!";
// "712 服务器未响应!"
inline constexpr std::string_view kNoResponseMessage =
    "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!";
// "713 读取数据失败!"
inline constexpr std::string_view kReadFailedMessage =
    "713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!";

}  // namespace vx
