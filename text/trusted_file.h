#pragma once

// Whether a file that others could have put in a shared folder is ours to use:
// a regular file of the user's, with one link and writable by nobody else.
// Header-only, so that the skin engine's library can use it without linking
// the text library.

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <array>

namespace vx {

// File systems that keep no owners or modes of their own (vfat, exFAT, NTFS
// through FUSE or the kernel) show every file as the mounting user's with one
// made-up mode; there only the type and link checks mean anything.
inline bool keeps_owners_and_modes(int fd) {
    constexpr std::array<unsigned long, 4> kNoOwnerFileSystems = {
        0x4d44ul,      // vfat, msdos
        0x2011BAB0ul,  // exFAT
        0x65735546ul,  // FUSE (ntfs-3g)
        0x5346544eul,  // NTFS (kernel)
    };
    struct statfs about {};
    if (::fstatfs(fd, &about) != 0) {
        return true;  // unknown: the strict checks apply
    }
    const auto magic = static_cast<unsigned long>(about.f_type);
    for (const unsigned long no_owners : kNoOwnerFileSystems) {
        if (magic == no_owners) {
            return false;
        }
    }
    return true;
}

// Whether an entry with these facts may be used by `user`.
inline bool trusted_hidden_file(const struct stat& facts, uid_t user, bool owners_and_modes_kept) {
    if (!S_ISREG(facts.st_mode) || facts.st_nlink != 1) {
        return false;
    }
    if (!owners_and_modes_kept) {
        return true;
    }
    return facts.st_uid == user && (facts.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The same, for the file open at `fd`.
inline bool trusted_open_file(int fd, uid_t user) {
    struct stat facts {};
    return ::fstat(fd, &facts) == 0 && trusted_hidden_file(facts, user, keeps_owners_and_modes(fd));
}

}  // namespace vx
