#pragma once

// Files that appear whole or not at all. The bytes go to a new file under a
// unique hidden name in the target's folder, created exclusively and never
// through a link, and that file is then moved into place. Whatever others left
// at the target's name (a link, a pipe, a device) is replaced or left alone,
// but never opened or written through.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace vx {

// Both say how the write ended: 0 once the file is in place, else the
// system's error (errno) that stopped it.

// Puts `bytes` at `target`, replacing whatever entry is there (a folder stays
// and is a failure). On any failure nothing is left behind but what was
// there before. The file's mode is `mode` less the process's umask.
int replace_file_whole(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

// Puts `bytes` at `target` only when nothing is there, not even a dangling
// link; what appears meanwhile is never replaced (EEXIST). The file gets
// exactly `mode`, whatever the umask.
int create_file_whole_if_absent(const std::filesystem::path& target, std::string_view bytes,
                                mode_t mode);

}  // namespace vx
