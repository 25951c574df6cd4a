/*
 * Rewrites the ID3 tags of an open MP3 file whose Latin-1 text is really code page 936.
 * fix_tag_encoding duplicates the descriptor and opens it through TagLib. plan_frames then decodes
 * every Latin-1 comment and text frame without changing anything. One undecodable frame, or
 * undecodable ID3v1 title, artist or album, returns before any change. Only then are the planned
 * frames re-encoded, ID3v1 fields carried into missing v2 frames and a title supplied when none
 * exists. Last, the v1 tag is stripped and the v2 tag saved. The outcome reports left alone and
 * why, rewritten, or failed once writing had begun.
 */
#include "app/core/tags/tag_encoding_fix.h"

#include <fcntl.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/unique_fd.h"

namespace vx {
namespace {

using TagLib::String;
using TagLib::StringList;

// Bytes below 0x80 read the same in Latin-1 and code page 936.
bool all_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text marked as ISO-8859-1 keeps its bytes one to a character, so they come
// back whole; the code page 936 reading of them, or none when they are not
// code page 936.
std::optional<String> from_cp936(const String& latin1) {
    // to8Bit(false) returns the Latin-1 bytes, one per character.
    const std::string bytes = latin1.to8Bit(false);
    if (all_ascii(bytes)) {
        // Pure ASCII needs no decoding and comes back unchanged.
        return latin1;
    }
    const std::string utf8 = cp936_to_utf8(bytes);
    // A valid reading never gives U+FFFD: it stands for bytes that are not text.
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos) {
        return std::nullopt;
    }
    return String(utf8, String::UTF8);
}

bool holds_non_ascii(const String& latin1) {
    return !all_ascii(latin1.to8Bit(false));
}

// Text frames whose text is a date or time, not words.
bool is_time_frame(const TagLib::ByteVector& id) {
    // Their text is digits and separators, so they are never re-encoded.
    static constexpr std::array<const char*, 10> kTimeFrames = {
        "TDRC", "TDAT", "TIME", "TYER", "TORY", "TDOR", "TDRL", "TDEN", "TDTG", "TRDA"};
    return std::any_of(kTimeFrames.begin(), kTimeFrames.end(),
                       [&id](const char* time) { return id == TagLib::ByteVector(time); });
}

// One frame's new text, found before anything is changed so that a file
// with one frame that is not code page 936 is left whole.
struct FrameChange {
    TagLib::ID3v2::Frame* frame = nullptr;
    StringList fields;   // text frames: the whole list; comments: the text
    String description;  // comments only
};

struct Plan {
    std::vector<FrameChange> changes;
    // Set as soon as one field fails; plan_frames then returns at once, so `changes` is partial
    // and must not be applied.
    bool not_cp936 = false;
};

// non_ascii is an in-out flag OR-ed across fields and calls. Decoding stops at the first field
// that is not code page 936.
std::optional<StringList> decoded_list(const StringList& fields, bool& non_ascii) {
    StringList decoded;
    for (const String& field : fields) {
        non_ascii = non_ascii || holds_non_ascii(field);
        const std::optional<String> text = from_cp936(field);
        if (!text) {
            return std::nullopt;
        }
        decoded.append(*text);
    }
    return decoded;
}

Plan plan_frames(TagLib::ID3v2::Tag& tag) {
    Plan plan;
    for (TagLib::ID3v2::Frame* frame : tag.frameList()) {
        const TagLib::ByteVector id = frame->frameID();
        bool non_ascii = false;
        if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(frame)) {
            // Only Latin-1 comments are decoded; frames in any other encoding already hold Unicode
            // text.
            if (comment->textEncoding() != String::Latin1) {
                continue;
            }
            const std::optional<StringList> text =
                decoded_list(StringList(comment->text()), non_ascii);
            const std::optional<String> description = from_cp936(comment->description());
            non_ascii = non_ascii || holds_non_ascii(comment->description());
            // The text and the description must both decode, or the whole file is left alone.
            if (!text || !description) {
                plan.not_cp936 = true;
                return plan;
            }
            // An all-ASCII frame is not queued, since re-encoding it changes no character.
            if (non_ascii) {
                plan.changes.push_back({frame, *text, *description});
            }
            continue;
        }
        // Only 'T' frames qualify, minus TXXX and the date and time frames.
        if (id.isEmpty() || id[0] != 'T' || id == TagLib::ByteVector("TXXX") || is_time_frame(id)) {
            continue;
        }
        auto* text_frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
        // Frames TagLib does not build as text identification frames give null and are skipped.
        if (text_frame == nullptr || text_frame->textEncoding() != String::Latin1) {
            continue;
        }
        const std::optional<StringList> fields = decoded_list(text_frame->fieldList(), non_ascii);
        if (!fields) {
            plan.not_cp936 = true;
            return plan;
        }
        if (non_ascii) {
            plan.changes.push_back({frame, *fields, {}});
        }
    }
    return plan;
}

// The ID3v1 fields that are passed on, read before the tag goes.
struct OldTag {
    String title, artist, album;
};

bool has_text_frame(TagLib::ID3v2::Tag& tag, const char* id) {
    // True only when some frame with the ID has non-empty text, so an empty frame counts as
    // absent.
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()[id];
    return std::any_of(frames.begin(), frames.end(), [](const TagLib::ID3v2::Frame* frame) {
        return !frame->toString().isEmpty();
    });
}

void add_text_frame(TagLib::ID3v2::Tag& tag, const char* id, const String& text,
                    String::Type encoding) {
    if (text.isEmpty() || has_text_frame(tag, id)) {
        return;
    }
    // Empty frames with the ID are removed first, so the new one does not stand beside them.
    tag.removeFrames(id);
    auto frame = std::make_unique<TagLib::ID3v2::TextIdentificationFrame>(id, encoding);
    frame->setText(text);
    tag.addFrame(frame.release());  // the tag owns its frames
}

TagFixOutcome left_alone(TagsLeft why) {
    TagFixOutcome outcome;
    outcome.left = why;
    return outcome;
}

TagFixOutcome failed_part_way() {
    TagFixOutcome outcome;
    outcome.write_failed = true;
    return outcome;
}

TagFixOutcome rewritten() {
    TagFixOutcome outcome;
    outcome.changed = true;
    return outcome;
}

}  // namespace

TagFixOutcome fix_tag_encoding(int fd, std::string_view title_utf8) {
    // F_DUPFD_CLOEXEC duplicates with close-on-exec. The stream closes only the copy, and the
    // caller's descriptor stays open.
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        return left_alone(TagsLeft::unreadable);
    }
    TagLib::FileStream stream(copy.get(), false);
    // The tag is written back through this stream, so a read-only one cannot be used.
    if (!stream.isOpen() || stream.readOnly()) {
        return left_alone(TagsLeft::unreadable);
    }
    // Released only after the checks, so the early returns above close the copy through UniqueFd.
    copy.release();  // the stream closes it
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    // A negative first frame offset means no MPEG audio frame was found.
    if (!file.isValid() || file.firstFrameOffset() < 0) {
        return left_alone(TagsLeft::unreadable);
    }

    const bool had_v2 = file.hasID3v2Tag();
    // true creates an empty tag when the file has none, so frames can be added to it.
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    if (tag == nullptr) {
        return left_alone(TagsLeft::unreadable);
    }
    // A new tag is written as v2.3, and an existing v2.4 stays v2.4; any other major version, e.g.
    // 2, is saved as v2.3.
    const unsigned major = had_v2 ? tag->header()->majorVersion() : 3;
    const auto version = major == 4 ? TagLib::ID3v2::v4 : TagLib::ID3v2::v3;
    // What the players of each version read best: v2.3 has no UTF-8.
    const String::Type encoding = major == 4 ? String::UTF8 : String::UTF16;

    const Plan plan = plan_frames(*tag);
    if (plan.not_cp936) {
        return left_alone(TagsLeft::not_cp936);
    }

    std::optional<OldTag> old_tag;
    if (file.hasID3v1Tag()) {
        TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
        // A non-ASCII v1 comment alone starts the v1 handling. Only title, artist and album are
        // decoded and carried over.
        if (v1 != nullptr && (holds_non_ascii(v1->title()) || holds_non_ascii(v1->artist()) ||
                              holds_non_ascii(v1->album()) || holds_non_ascii(v1->comment()))) {
            const auto title = from_cp936(v1->title());
            const auto artist = from_cp936(v1->artist());
            const auto album = from_cp936(v1->album());
            if (!title || !artist || !album) {
                return left_alone(TagsLeft::not_cp936);
            }
            old_tag = OldTag{*title, *artist, *album};
        }
    }

    // A title is added only when no TIT2 has text, no v1 title will be carried, a title was passed
    // in, and no v1 title exists. An ASCII v1 title is kept because the v1 tag is stripped only
    // when old_tag is set.
    const bool needs_title = !has_text_frame(*tag, "TIT2") &&
                             !(old_tag && !old_tag->title.isEmpty()) && !title_utf8.empty() &&
                             !(file.hasID3v1Tag() && !file.ID3v1Tag()->title().isEmpty());
    // Nothing to change: the default outcome is returned and the file is not written.
    if (plan.changes.empty() && !old_tag && !needs_title) {
        return {};
    }

    for (const FrameChange& change : plan.changes) {
        if (auto* comment = dynamic_cast<TagLib::ID3v2::CommentsFrame*>(change.frame)) {
            comment->setTextEncoding(encoding);
            comment->setDescription(change.description);
            // The comment's text was read as a one-item list; joining with an empty separator
            // gives it back as one string.
            comment->setText(change.fields.toString(""));
        } else {
            // Every non-comment change came through the TextIdentificationFrame cast in
            // plan_frames.
            auto* text_frame = static_cast<TagLib::ID3v2::TextIdentificationFrame*>(change.frame);
            text_frame->setTextEncoding(encoding);
            text_frame->setText(change.fields);
        }
    }
    if (old_tag) {
        // add_text_frame skips empty values and IDs that already have text, so v1 fields never
        // override v2 frames.
        add_text_frame(*tag, "TIT2", old_tag->title, encoding);
        add_text_frame(*tag, "TPE1", old_tag->artist, encoding);
        add_text_frame(*tag, "TALB", old_tag->album, encoding);
    }
    if (needs_title) {
        add_text_frame(*tag, "TIT2", String(std::string(title_utf8), String::UTF8), encoding);
    }

    // From here on the file is being changed: a failure leaves bytes that no
    // longer match what arrived.
    if (old_tag && !file.strip(TagLib::MPEG::File::ID3v1)) {
        return failed_part_way();
    }
    // StripNone leaves other tags in place. DoNotDuplicate keeps the v2 text from being copied
    // into a new v1 tag.
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version,
                   TagLib::File::DoNotDuplicate)) {
        return failed_part_way();
    }
    return rewritten();
}

}  // namespace vx
