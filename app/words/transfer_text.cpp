/*
 * Composes the status cell's transfer texts from download_progress_text. Running downloads get the
 * speed appended. Paused and stopped texts and the resume tooltip keep only the part after that
 * text's first space and put their own word or sentence around it.
 */
#include "app/words/transfer_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/words/download_status.h"
#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

// The progress without the word before it: "37%" or "1.2 MB".
std::string_view progress_part(const Text& progress_text) {
    // The text is expected to be a word, then a space, then the progress, so "下载中 37%" gives
    // "37%". Text with no space comes back whole.
    const std::string_view text = progress_text.view();
    const auto space = text.find(' ');
    return space == std::string_view::npos ? text : text.substr(space + 1);
}

}  // namespace

Text speed_text(double bytes_per_second) {
    // Non-finite, zero and negative speeds all print as 0 B/s.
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
    // Without a measured speed the progress stands alone, with no trailing space.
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
    // The word is already code page 936 from translated_text and the progress part is ASCII, so
    // joining the bytes keeps one encoding.
    std::string text(word);
    text += ' ';
    text += progress_part(progress);
    return Text(std::move(text));
}

}  // namespace

Text paused_text(std::uint64_t received, std::optional<std::uint64_t> total) {
    // The translated Text is a temporary that lives to the end of this full expression, which
    // covers word_and_progress copying its view into a string.
    return word_and_progress(translated_text("TransferText", "已暂停").view(), received, total);
}

Text stopped_text(std::uint64_t received, std::optional<std::uint64_t> total) {
    return word_and_progress(translated_text("TransferText", "已停止").view(), received, total);
}

Text resume_note(std::uint64_t received, std::optional<std::uint64_t> total) {
    const Text progress = download_progress_text(received, total);
    // part views into progress, which stays alive in this scope until the return has copied it.
    const std::string_view part = progress_part(progress);
    // The progress is ASCII ("22%", "1.2 MB"): the same in code page 936.
    return Text(utf8_to_cp936(
        translated("TransferText", "下次下载从 %1 继续")
            .arg(QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size())))
            .toStdString()));
}

}  // namespace vx
