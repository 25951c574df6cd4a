#pragma once

// Why something failed, in the Chinese a user reads (code page 936). The
// system's English reasons stay in logs and tests; the window shows these.

#include "text/text.h"

namespace vx {

// The phrase for a failed file operation's errno value: "磁盘已满" for ENOSPC,
// "权限不足" for EACCES and so on. A value with no phrase of its own gives
// "文件操作失败（错误 N）", which keeps the number for whoever looks into it.
Text errno_phrase(int error);

// Why a connection to a server could not be made.
enum class ConnectFailure {
    unknown,         // the transport did not say
    refused,         // nobody listens at the address
    timed_out,       // no answer in time
    host_not_found,  // the name does not resolve
    tls_failed,      // the secure connection could not be set up
    // Through a proxy: the proxy's own failures.
    proxy_refused,      // nobody listens at the proxy's address
    proxy_not_found,    // the proxy's name does not resolve
    proxy_credentials,  // the proxy wants a user name and password (or others)
    proxy_rejected,     // the proxy turned the request down
};

// "连接被拒绝", "连接超时", "找不到服务器", "安全连接失败", "代理服务器拒绝连接",
// "找不到代理服务器", "代理服务器要求身份验证", "代理服务器拒绝了请求"; empty
// for `unknown`.
Text connect_failure_phrase(ConnectFailure failure);

// The connect failure a libcurl result code stands for; `unknown` for a code
// that is no failure to connect.
ConnectFailure connect_failure_from_curl(int curl_code);

// For a request that went through a proxy: the proxy's failure that a
// libcurl result code and the response's status stand for (407 asks for
// credentials; a refused connection is the proxy's, since the proxy is what
// was connected to); `unknown` when the failure was not the proxy's.
ConnectFailure proxy_failure(int curl_code, long http_status);

// Why a transfer broke once under way, for a libcurl result code:
// "连接被服务器中断", "服务器没有返回数据", "转向次数过多" and so on. A code
// with no phrase of its own gives "传输出错（错误 N）".
Text transfer_failure_phrase(int curl_code);

}  // namespace vx
