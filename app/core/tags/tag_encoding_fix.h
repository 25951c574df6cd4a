#pragma once

// Tags written in code page 936 but marked as ISO-8859-1 (ID3v2 text in
// encoding 0, an ID3v1 tag) made Unicode, in place, through a descriptor of
// the file only. Frames already in Unicode are never touched; the audio after
// the tag is kept byte for byte.

#include <optional>
#include <string_view>

namespace vx {

// Why a file's tags were left as they were.
enum class TagsLeft {
    unreadable,  // no MPEG audio found, or the tag cannot be read
    not_cp936,   // some text to change is not code page 936
};

struct TagFixOutcome {
    bool changed = false;          // the file was rewritten
    std::optional<TagsLeft> left;  // the file is byte for byte as it was, and why
    bool write_failed = false;     // a rewrite failed part way: the bytes are not to be trusted
};

// Works on the file open read-write at `fd` (a duplicate of it; the offset is
// not relied upon). `title_utf8` becomes the title of a file that has none.
TagFixOutcome fix_tag_encoding(int fd, std::string_view title_utf8);

}  // namespace vx
