#pragma once

// The one collector of response header lines, for the web-page client and the
// download engine alike: it keeps the raw header block of a response from the
// lines curl hands over, and finds header values in it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// What a status line after the final response's block means: a trailer
// block's odd line for a transfer that follows no redirect itself, or the
// next response when curl follows the redirects.
enum class LaterResponses { ignored, replace };

// Each new status line starts the block again (interim 1xx responses), the
// blank line ends it and is not kept, and every kept line ends in CR LF.
// The lines from the first one past a budget on are dropped, so that a
// server cannot make it grow without end.
class HeaderBlockCollector {
  public:
    HeaderBlockCollector() noexcept = default;
    explicit HeaderBlockCollector(LaterResponses later) noexcept : later_(later) {}

    void add_line(std::string_view line);

    // The final (non-1xx) response's header block has ended.
    bool complete() const noexcept { return complete_; }
    const std::string& block() const noexcept { return block_; }
    // The status code of the current block's status line; 0 when unreadable.
    int status_code() const noexcept { return status_code_; }
    // The last "Location" header's value of the block, spaces trimmed.
    std::string location() const;
    // The value of the first line with this name (ASCII case aside), trimmed.
    std::optional<std::string_view> find(std::string_view name) const;

  private:
    LaterResponses later_ = LaterResponses::ignored;
    std::string block_;
    int status_code_ = 0;
    bool in_block_ = false;
    bool complete_ = false;
    bool full_ = false;  // the budget ran out: the rest of the block is dropped
};

}  // namespace vx
