#pragma once

// What a run without a window tells its user. On a terminal: one line per
// running download and a summary line, redrawn in place. Elsewhere: one plain
// line per finished or failed track and the summary at the end. With --json:
// one object per event on standard output. Text is UTF-8 whatever the
// locale, and text from the site passes through terminal_safe or json_string.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class OutputMode { terminal, plain, json };

// A track as the output names it (UTF-8).
struct TrackLine {
    int row = 0;
    std::string name;
    std::string link;
    std::string mp3_address;
    // Why the track has no MP3 address; empty when it has one.
    std::string no_address_reason = {};
};

struct RunningTrack {
    TrackLine track;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    double bytes_per_second = 0;
};

struct RunSummary {
    int done = 0;  // saved in this run
    int unchanged = 0;
    int failed = 0;
    int skipped = 0;  // saved before, passed over (--skip-collected)
    int not_new = 0;  // passed over as not new (--new-only)
    int left = 0;     // none of these: not reached yet, or stopped
    double bytes_per_second = 0;
    std::optional<double> seconds_left = std::nullopt;
    bool interrupted = false;
};

class RunOutput {
  public:
    // `out` takes list lines, JSON and the terminal's progress; `err` the
    // messages. `columns` is the terminal's width (terminal mode).
    RunOutput(OutputMode mode, bool quiet, std::FILE* out, std::FILE* err, int columns = 80);

    void set_columns(int columns);

    // A message for the user, on standard error (a JSON "error" event too).
    void message(std::string_view utf8);
    // Something the user should know that is no error, on standard error
    // (with --json, also an event of its own: `event`, "message").
    void notice(std::string_view event, std::string_view utf8);

    void listed(std::string_view address, int tracks);
    void resolved(const TrackLine& track);
    // `list`'s own line: name, link and MP3 address, tab-separated. A track
    // without an address has an empty third field, and its reason goes to
    // standard error (with --json, a "reason" member).
    void list_line(const TrackLine& track);

    void done(const TrackLine& track);
    void unchanged(const TrackLine& track);
    void skipped(const TrackLine& track);
    void failed(const TrackLine& track, std::string_view kind, std::string_view reason);

    // Called every tick; draws at most ten times a second on a terminal and
    // gives each running download one JSON event a second.
    void progress(const std::vector<RunningTrack>& running, const RunSummary& summary,
                  bool force = false);
    void summary(const RunSummary& summary);

    // Whether standard output's reader has gone (a write met EPIPE): nothing
    // more is written there, and the run stops.
    bool out_closed() const { return out_closed_; }

  private:
    // Written and flushed at once; a closed `out` is noted, not retried.
    void write_out(std::FILE* to, std::string_view bytes);
    void track_ended(std::string_view event, std::string_view words, const TrackLine& track);
    void clear_progress();
    void print_line(std::FILE* to, const std::string& line);

    OutputMode mode_;
    bool quiet_;
    std::FILE* out_;
    std::FILE* err_;
    int columns_;
    int drawn_lines_ = 0;
    std::vector<std::string> last_drawn_;
    std::int64_t last_draw_ms_ = -1000;
    std::int64_t last_json_progress_ms_ = -1000;
    bool out_closed_ = false;
};

// The run's last line: "全部结束：完成 N，未变 M，失败 K" or, stopped,
// "已中断：完成 N，未变 M，失败 K，剩余 R"; then "，跳过 S（原因）" when rows were
// passed over.
std::string summary_line(const RunSummary& summary);

}  // namespace vx
