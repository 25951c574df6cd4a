/*
 * RunOutput turns a run's events into one of three outputs: one JSON object per line on `out` in
 * JSON mode, or text lines on `err` and, for list lines, on `out`. Every line goes through
 * print_line and then write_out, which writes and flushes at once and marks `out` closed after an
 * EPIPE. In terminal mode, print_line first erases the progress block that progress drew. progress
 * keeps drawn_lines_ and last_drawn_ so that the next erase knows how many lines to climb and an
 * unchanged block is not redrawn. The count helpers are shared by the progress line and
 * summary_line.
 */
#include "app/cli/run_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "app/cli/terminal_text.h"
#include "app/words/transfer_text.h"
#include "app/words/translated.h"

namespace vx {
namespace {

// Uses the steady clock so that the throttling in progress is unaffected by wall-clock changes;
// only differences between two readings are used.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Fixed-point text with `decimals` places, e.g. number(1536.0 / 1024.0, 1) gives "1.5".
std::string number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Rounds to whole seconds first. For example, 3725.4 becomes 3725, which is "1:02:05", and 75 is
// "1:15". Minutes are not padded below an hour.
std::string duration_text(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

// Leaves the object open so callers can append members; each caller adds the closing brace.
std::string track_object(std::string_view event, const TrackLine& track) {
    return "{\"event\":\"" + std::string(event) + "\",\"row\":" + std::to_string(track.row) +
           ",\"name\":" + json_string(track.name) + ",\"link\":" + json_string(track.link) +
           ",\"mp3\":" + json_string(track.mp3_address);
}

// The template's %1, %2 and %3 take done, unchanged and failed, in that order.
std::string counts_text(const RunSummary& summary) {
    return translated("RunOutput", "完成 %1，未变 %2，失败 %3")
        .arg(summary.done)
        .arg(summary.unchanged)
        .arg(summary.failed)
        .toStdString();
}

std::string left_text(const RunSummary& summary) {
    return translated("RunOutput", "，剩余 %1").arg(summary.left).toStdString();
}

// Rows the options passed over, with why; both reasons named when both applied.
std::string skipped_text(const RunSummary& summary) {
    // With not_new 2 and skipped 3, total is 5 and the reason names both counts. With only skipped
    // 3, total is 3 and the reason is a single name without a count.
    const int total = summary.skipped + summary.not_new;
    if (total == 0) {
        return {};
    }
    std::string reason;
    if (summary.not_new > 0 && summary.skipped > 0) {
        reason = translated("RunOutput", "仅新曲目 %1，已下载过 %2")
                     .arg(summary.not_new)
                     .arg(summary.skipped)
                     .toStdString();
    } else {
        reason = summary.not_new > 0 ? translated_utf8("RunOutput", "仅新曲目")
                                     : translated_utf8("RunOutput", "已下载过");
    }
    return translated("RunOutput", "，跳过 %1（%2）")
        .arg(total)
        .arg(QString::fromStdString(reason))
        .toStdString();
}

}  // namespace

// Only the interrupted line carries the left count; the skipped part is appended in both cases.
std::string summary_line(const RunSummary& summary) {
    if (summary.interrupted) {
        return translated_utf8("RunOutput", "已中断：") + counts_text(summary) +
               left_text(summary) + skipped_text(summary);
    }
    return translated_utf8("RunOutput", "全部结束：") + counts_text(summary) +
           skipped_text(summary);
}

// Widths below 10 are raised to 10, so a reported width of 4 is treated as 10.
RunOutput::RunOutput(OutputMode mode, bool quiet, std::FILE* out, std::FILE* err, int columns)
    : mode_(mode), quiet_(quiet), out_(out), err_(err), columns_(std::max(columns, 10)) {}

void RunOutput::set_columns(int columns) {
    columns_ = std::max(columns, 10);
}

// Once `out` is marked closed, every later write to it is dropped, including the progress erase.
void RunOutput::write_out(std::FILE* to, std::string_view bytes) {
    if (to == out_ && out_closed_) {
        return;
    }
    // Cleared so that an EPIPE left over from an earlier call is not taken for this write's
    // failure.
    errno = 0;
    // fflush runs only when fwrite wrote every byte.
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), to) == bytes.size() && std::fflush(to) == 0;
    // Only `out` is marked closed; failed writes to `err` are ignored.
    if (!written && errno == EPIPE && to == out_) {
        out_closed_ = true;
    }
}

void RunOutput::print_line(std::FILE* to, const std::string& line) {
    // Erasing first keeps a message from landing inside the drawn progress block.
    if (mode_ == OutputMode::terminal) {
        clear_progress();
    }
    write_out(to, line + "\n");
}

// Not silenced by quiet. In JSON mode the message goes to both streams.
void RunOutput::message(std::string_view utf8) {
    if (mode_ == OutputMode::json) {
        print_line(out_, "{\"event\":\"error\",\"message\":" + json_string(utf8) + "}");
    }
    print_line(err_, "vellumix: " + terminal_safe(utf8));
}

void RunOutput::notice(std::string_view event, std::string_view utf8) {
    if (mode_ == OutputMode::json) {
        print_line(out_,
                   "{\"event\":" + json_string(event) + ",\"message\":" + json_string(utf8) + "}");
    }
    print_line(err_, "vellumix: " + terminal_safe(utf8));
}

// Silenced by quiet in every mode.
void RunOutput::listed(std::string_view address, int tracks) {
    if (quiet_) {
        return;
    }
    if (mode_ == OutputMode::json) {
        print_line(out_, "{\"event\":\"listed\",\"address\":" + json_string(address) +
                             ",\"tracks\":" + std::to_string(tracks) + "}");
        return;
    }
    print_line(err_,
               translated("RunOutput", "列表 %1：%2 首")
                   .arg(QString::fromStdString(terminal_safe(address)), QString::number(tracks))
                   .toStdString());
}

// Prints nothing in the text modes.
void RunOutput::resolved(const TrackLine& track) {
    if (mode_ == OutputMode::json && !quiet_) {
        print_line(out_, track_object("resolved", track) + "}");
    }
}

// Ignores quiet. JSON leaves out "reason" when it is empty, while text always prints three fields
// and sends the reason to `err`.
void RunOutput::list_line(const TrackLine& track) {
    const bool reason = !track.no_address_reason.empty();
    if (mode_ == OutputMode::json) {
        print_line(
            out_,
            "{\"name\":" + json_string(track.name) + ",\"link\":" + json_string(track.link) +
                ",\"mp3\":" + json_string(track.mp3_address) +
                (reason ? ",\"reason\":" + json_string(track.no_address_reason) : std::string()) +
                "}");
        return;
    }
    // Tabs and line ends in a field are controls: escaped, they never break a column.
    print_line(out_, terminal_safe(track.name) + "\t" + terminal_safe(track.link) + "\t" +
                         terminal_safe(track.mp3_address));
    if (reason) {
        print_line(err_, translated("RunOutput", "没有地址  %1：%2")
                             .arg(QString::fromStdString(terminal_safe(track.name)),
                                  QString::fromStdString(terminal_safe(track.no_address_reason)))
                             .toStdString());
    }
}

// The words for done, unchanged and skipped end in spaces that separate them from the name.
void RunOutput::done(const TrackLine& track) {
    track_ended("done", translated_utf8("RunOutput", "下载成功  "), track);
}

void RunOutput::unchanged(const TrackLine& track) {
    track_ended("unchanged", translated_utf8("RunOutput", "已是最新  "), track);
}

void RunOutput::skipped(const TrackLine& track) {
    track_ended("skipped", translated_utf8("RunOutput", "已下载过  "), track);
}

// A track that ended well: an event of its own in JSON, a line on standard
// error otherwise, nothing at all under --quiet.
void RunOutput::track_ended(std::string_view event, std::string_view words,
                            const TrackLine& track) {
    if (quiet_) {
        return;
    }
    if (mode_ == OutputMode::json) {
        print_line(out_, track_object(event, track) + "}");
        return;
    }
    print_line(err_, std::string(words) + terminal_safe(track.name));
}

// Not silenced by quiet, so failures are reported even under --quiet.
void RunOutput::failed(const TrackLine& track, std::string_view kind, std::string_view reason) {
    if (mode_ == OutputMode::json) {
        print_line(out_, track_object("failed", track) + ",\"kind\":" + json_string(kind) +
                             ",\"reason\":" + json_string(reason) + "}");
        return;
    }
    print_line(err_, translated("RunOutput", "下载失败  %1：%2")
                         .arg(QString::fromStdString(terminal_safe(track.name)),
                              QString::fromStdString(terminal_safe(reason)))
                         .toStdString());
}

void RunOutput::clear_progress() {
    if (drawn_lines_ == 0) {
        return;
    }
    // Back to the block's first line, and everything below it erased.
    std::string erase = "\r";
    // The cursor sits on the block's last line, because the block has no final newline. For 3
    // lines the erase is "\r", up 2, then clear to the end of the screen.
    if (drawn_lines_ > 1) {
        erase += "\x1b[" + std::to_string(drawn_lines_ - 1) + "A";
    }
    erase += "\x1b[J";
    write_out(out_, erase);  // flushed before a message goes out on the other stream
    // Zeroed so that a second clear writes nothing.
    drawn_lines_ = 0;
}

void RunOutput::progress(const std::vector<RunningTrack>& running, const RunSummary& summary,
                         bool force) {
    const std::int64_t now = now_ms();
    // JSON progress ignores `force` and is sent at most once per 1000 ms, one event per running
    // track. The initial -1000 lets the first call through.
    if (mode_ == OutputMode::json) {
        if (quiet_ || now - last_json_progress_ms_ < 1000) {
            return;
        }
        last_json_progress_ms_ = now;
        for (const RunningTrack& one : running) {
            std::string line = track_object("progress", one.track) +
                               ",\"received\":" + std::to_string(one.received);
            if (one.total) {
                line += ",\"total\":" + std::to_string(*one.total);
            }
            line += ",\"bytes_per_second\":" + number(one.bytes_per_second, 0) + "}";
            print_line(out_, line);
        }
        return;
    }
    // Plain mode draws no progress. Terminal mode draws at most every 100 ms unless forced.
    if (mode_ != OutputMode::terminal || quiet_ || (!force && now - last_draw_ms_ < 100)) {
        return;
    }
    last_draw_ms_ = now;
    std::vector<std::string> lines;
    for (const RunningTrack& one : running) {
        std::string state;
        // With 3 MiB received of 12 MiB the state is "25%". With no known or zero total, 1572864
        // bytes shows as "1.5 MB".
        if (one.total && *one.total > 0) {
            state =
                number(100.0 * static_cast<double>(one.received) / static_cast<double>(*one.total),
                       0) +
                "%";
        } else {
            state = number(static_cast<double>(one.received) / (1024.0 * 1024.0), 1) + " MB";
        }
        const std::string tail = "  " + state + "  " + speed_text(one.bytes_per_second).str();
        // The name gets what the tail leaves, but at least 1 column. At 80 columns with a tail 20
        // wide, the name is cut to 59.
        const int room = std::max(columns_ - 1 - display_width(tail), 1);
        lines.push_back(cut_to_width(terminal_safe(one.track.name), room) + tail);
    }
    std::string last = counts_text(summary) + left_text(summary) + skipped_text(summary) +
                       translated_utf8("RunOutput", "，") +
                       speed_text(summary.bytes_per_second).str();
    if (summary.seconds_left) {
        last += translated("RunOutput", "，还需 %1")
                    .arg(QString::fromStdString(duration_text(*summary.seconds_left)))
                    .toStdString();
    }
    lines.push_back(last);
    // A block equal to the last one is not rewritten unless forced, as it is after a resize.
    if (!force && lines == last_drawn_) {
        return;
    }
    clear_progress();
    std::string block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // One column short of the width: a full line would wrap on some terminals.
        block += cut_to_width(lines[i], columns_ - 1);
        if (i + 1 < lines.size()) {
            block += "\n";
        }
    }
    write_out(out_, block);
    // Remembered so that clear_progress knows how many lines to climb.
    drawn_lines_ = static_cast<int>(lines.size());
    last_drawn_ = std::move(lines);
}

// JSON always gets a summary event, even under quiet. The text summary under quiet appears only
// when something failed.
void RunOutput::summary(const RunSummary& summary) {
    if (mode_ == OutputMode::terminal) {
        clear_progress();
    }
    if (mode_ == OutputMode::json) {
        print_line(out_, "{\"event\":\"summary\",\"done\":" + std::to_string(summary.done) +
                             ",\"unchanged\":" + std::to_string(summary.unchanged) +
                             ",\"failed\":" + std::to_string(summary.failed) +
                             ",\"skipped\":" + std::to_string(summary.skipped) +
                             ",\"not_new\":" + std::to_string(summary.not_new) +
                             ",\"left\":" + std::to_string(summary.left) +
                             ",\"interrupted\":" + (summary.interrupted ? "true" : "false") + "}");
        return;
    }
    if (quiet_ && summary.failed == 0) {
        return;
    }
    print_line(err_, summary_line(summary));
}

}  // namespace vx
