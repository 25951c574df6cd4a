#pragma once

// Which engine library files may be loaded into the program. Loading a
// library runs its code, so a file that someone else could have put or
// changed is never loaded.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace vx {

// Whether a file or folder with these attributes is safe to load code from
// for `user`: owned by that user or by root, and writable by neither group nor
// others.
bool is_trusted_entry(const struct stat& info, uid_t user);

// Whether the regular file `name` in `folder` may be loaded: both trusted for
// the real user (is_trusted_entry). A link at the name is refused, not
// followed, and a pipe or device there is not waited on.
//
// The caller then loads the file by the same path. Between the two, only
// someone who can write to `folder` (the user or root, as checked) could swap
// the file. The race is accepted: the loader cannot be given the checked file
// itself, since it knows loaded libraries by name and would take a reused
// "/proc/self/fd/N" for the library loaded under it before.
bool is_trusted_library(const std::filesystem::path& folder, std::string_view name);

}  // namespace vx
