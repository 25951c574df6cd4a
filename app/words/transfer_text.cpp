#include "app/words/transfer_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/words/download_status.h"

namespace vx {
namespace {

// "已暂停"
constexpr std::string_view kPaused = "\xD2\xD1\xD4\xDD\xCD\xA3";
// "已停止"
constexpr std::string_view kStopped = "\xD2\xD1\xCD\xA3\xD6\xB9";
// "下次下载从", " 继续"
constexpr std::string_view kResumeFrom = "\xCF\xC2\xB4\xCE\xCF\xC2\xD4\xD8\xB4\xD3";
constexpr std::string_view kResumeOn = " \xBC\xCC\xD0\xF8";

// The progress without the word before it: "37%" or "1.2 MB".
std::string_view progress_part(const Text& progress_text) {
    const std::string_view text = progress_text.view();
    const auto space = text.find(' ');
    return space == std::string_view::npos ? text : text.substr(space + 1);
}

}  // namespace

Text speed_text(double bytes_per_second) {
    const double bytes =
        std::isfinite(bytes_per_second) && bytes_per_second > 0 ? bytes_per_second : 0;
    char buffer[48];
    // The unit is chosen after rounding, so 1023.6 KB/s reads "1.0 MB/s", not "1024 KB/s".
    if (std::round(bytes / 1024.0) >= 1024.0) {
        std::snprintf(buffer, sizeof buffer, "%.1f MB/s", bytes / (1024.0 * 1024.0));
    } else if (std::round(bytes) >= 1024.0) {
        std::snprintf(buffer, sizeof buffer, "%.0f KB/s", bytes / 1024.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f B/s", bytes);
    }
    return Text(buffer);
}

Text downloading_text(std::uint64_t received, std::optional<std::uint64_t> total,
                      std::optional<double> bytes_per_second) {
    Text text = download_progress_text(received, total);
    if (bytes_per_second) {
        text += " ";
        text += speed_text(*bytes_per_second);
    }
    return text;
}

namespace {

// `word`, a space and the progress alone: "已暂停 37%".
Text word_and_progress(std::string_view word, std::uint64_t received,
                       std::optional<std::uint64_t> total) {
    const Text progress = download_progress_text(received, total);
    std::string text(word);
    text += ' ';
    text += progress_part(progress);
    return Text(std::move(text));
}

}  // namespace

Text paused_text(std::uint64_t received, std::optional<std::uint64_t> total) {
    return word_and_progress(kPaused, received, total);
}

Text stopped_text(std::uint64_t received, std::optional<std::uint64_t> total) {
    return word_and_progress(kStopped, received, total);
}

Text resume_note(std::uint64_t received, std::optional<std::uint64_t> total) {
    std::string text(kResumeFrom);
    text += ' ';
    text += progress_part(download_progress_text(received, total));
    text += kResumeOn;
    return Text(std::move(text));
}

}  // namespace vx
