#pragma once

// Files that appear whole or not at all. The bytes go to a new file under a
// unique hidden name in the target's folder, created exclusively and never
// through a link, and that file is then moved into place. Whatever others left
// at the target's name (a link, a pipe, a device) is replaced or left alone,
// but never opened or written through.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "text/outcome.h"

namespace vx {

// Puts `bytes` at `target`, replacing whatever entry is there (a folder stays
// and is a failure). On any failure nothing is left behind but what was
// there before. The file's mode is `mode` less the process's umask.
Outcome replace_file_whole(const std::filesystem::path& target, std::string_view bytes,
                           mode_t mode);

// Puts `bytes` at `target` only when nothing is there, not even a dangling
// link; what appears meanwhile is never replaced. The file gets exactly
// `mode`, whatever the umask.
Outcome create_file_whole_if_absent(const std::filesystem::path& target, std::string_view bytes,
                                    mode_t mode);

}  // namespace vx
