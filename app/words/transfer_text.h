#pragma once

// The status cell's texts while a body arrives, with the transfer's speed,
// and while its worker is paused (code page 936).

#include <cstdint>
#include <optional>

#include "text/text.h"

namespace vx {

// "1.2 MB/s", "640 KB/s", "512 B/s"; KB and MB of 1024.
Text speed_text(double bytes_per_second);

// "下载中 37% 1.2 MB/s", or "下载中 1.2 MB 640 KB/s" when the size is not
// known. Without a speed yet, the progress alone.
Text downloading_text(std::uint64_t received, std::optional<std::uint64_t> total,
                      std::optional<double> bytes_per_second);

// "已暂停 37%", or "已暂停 1.2 MB" when the size is not known.
Text paused_text(std::uint64_t received, std::optional<std::uint64_t> total);

// "已停止 22%", or "已停止 1.2 MB": a download stopped partway.
Text stopped_text(std::uint64_t received, std::optional<std::uint64_t> total);
// "下次下载从 22% 继续": its tooltip.
Text resume_note(std::uint64_t received, std::optional<std::uint64_t> total);

}  // namespace vx
