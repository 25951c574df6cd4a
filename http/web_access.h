#pragma once

// The program's one general operation for talking to a web server: a single
// HTTP or HTTPS request from start to finish, its body returned as code page
// 936 text. Failures leave a numbered message in `status_text` and give the
// empty text.

#include "http/web_access_params.h"
#include "text/text.h"

namespace vx {

// Each phase (connecting, waiting for the next bytes) may take
// `timeout_seconds`, and the whole call, across every redirect, four times
// that in running time (time held by Pause does not count). A body still
// arriving at that deadline comes back as far as it got, with the
// "713 读取数据失败!" message in `status_text`. At most 64 MiB of a body is
// kept; a longer one ends there as a broken read does.
//
// The cookies and extra header lines are the caller's, for the host first
// addressed: a redirect to another host (or port) gets the default lines
// alone, and the transport's cookie store stays with the first host.
Text web_access(const Text& url, WebAccessParams& params);

// The address alone, with every other parameter at its default: the search's
// form. Callers that need more (the resolve lanes' kept connections, the
// version check's process-events step) fill a WebAccessParams.
Text web_access(const Text& url, const TransferControl* control = nullptr);

}  // namespace vx
