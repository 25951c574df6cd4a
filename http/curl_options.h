#pragma once

// The curl settings that every transfer of the program shares, whatever it
// fetches.

#include <curl/curl.h>

#include <chrono>

namespace vx {

// No signals (transfers run on worker threads), no wait for a hanging name
// lookup when the transfer ends (it would hold Stop and the time limits),
// http and https only, and a limit on connecting.
void set_common_options(CURL* easy, std::chrono::milliseconds connect_limit);

// Caps the kernel's receive buffer of the handle's connections at `bytes`
// (none when 0): under a speed limit a full buffer is bytes the server has
// sent and a closed connection throws away. A capped connection is also read
// in small pieces, so that a transfer holding itself for a spent budget takes
// little past it; an uncapped one in large pieces, for speed.
void set_receive_buffer(CURL* easy, int bytes);

}  // namespace vx
