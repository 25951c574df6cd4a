#pragma once

// Why something failed, in the Chinese a user reads (code page 936). The
// system's English reasons stay in logs and tests; the window shows these.

#include "app/core/run/connect_failure.h"
#include "text/text.h"

namespace vx {

// The phrase for a failed file operation's errno value: "磁盘已满" for ENOSPC,
// "权限不足" for EACCES and so on. A value with no phrase of its own gives
// "文件操作失败（错误 N）", which keeps the number for whoever looks into it.
Text errno_phrase(int error);
// The same in UTF-8, for words made as UTF-8.
std::string errno_phrase_utf8(int error);

// "连接被拒绝", "连接超时", "找不到服务器", "安全连接失败", "代理服务器拒绝连接",
// "找不到代理服务器", "代理服务器要求身份验证", "代理服务器拒绝了请求"; empty
// for `unknown`.
Text connect_failure_phrase(ConnectFailure failure);

// Why a transfer broke once under way, for a libcurl result code:
// "连接被服务器中断", "服务器没有返回数据", "转向次数过多" and so on. A code
// with no phrase of its own gives "传输出错（错误 N）".
Text transfer_failure_phrase(int curl_code);

}  // namespace vx
