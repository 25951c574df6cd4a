/*
 * Keeps one download's control record and decides when to write it. note and save_if_due save once
 * the cadence's time or byte count is reached, and flush saves whatever is unsaved. Each save
 * first syncs the part file's data. HiddenControlStore keeps the text in a hidden file beside the
 * target; ControlFile holds its store by pointer, so the store must outlive it.
 */
#include "download/control_file.h"

#include <unistd.h>

#include <cerrno>

#include "download/hidden_file.h"

namespace vx {

std::filesystem::path control_file_path(const std::filesystem::path& target) {
    return hidden_sibling(target, kControlSuffix);
}

std::optional<std::string> HiddenControlStore::load() {
    return read_hidden_file(path_, kMaxControlBytes);
}

bool HiddenControlStore::save(std::string_view bytes) {
    // replace_hidden_file returns an errno value, 0 on success; it is copied into errno so callers
    // can read the cause behind the bool.
    const int error = replace_hidden_file(path_, bytes);
    errno = error;
    return error == 0;
}

void HiddenControlStore::remove() {
    remove_hidden_file(path_);
}

std::optional<ControlRecord> ControlFile::load() const {
    const std::optional<std::string> text = store_->load();
    return text ? parse_control(*text).record : std::nullopt;
}

bool ControlFile::begin(ControlRecord record) {
    record_ = std::move(record);
    unsaved_ = true;
    // -1 means no part file to sync: no body bytes have been written when the record begins.
    return save(-1);
}

bool ControlFile::note(int part_fd, std::vector<ByteRange> held, std::uint64_t new_bytes) {
    if (!record_) {
        return true;
    }
    record_->held = std::move(held);
    unsaved_ = true;
    unsaved_bytes_ += new_bytes;
    return save_if_due(part_fd);
}

bool ControlFile::save_if_due(int part_fd) {
    const bool due = std::chrono::steady_clock::now() - last_save_ >= cadence_.every ||
                     unsaved_bytes_ >= cadence_.every_bytes;
    return !record_ || !unsaved_ || !due || save(part_fd);
}

bool ControlFile::flush(int part_fd) {
    return !record_ || !unsaved_ || save(part_fd);
}

bool ControlFile::save(int part_fd) {
    // The record never claims bytes that are not on the disk yet.
    if (part_fd >= 0) {
        ::fdatasync(part_fd);
    }
    const std::string text = serialise_control(*record_);
    errno = 0;
    const bool saved = !text.empty() && store_->save(text);
    // Empty text (serialise refused the record) or a store that failed without setting errno still
    // reports EINVAL.
    if (!saved && errno == 0) {
        errno = EINVAL;
    }
    unsaved_ = !saved;
    // The counter and clock are reset even after a failed save, so the retry waits for the next
    // due point rather than coming on every note.
    unsaved_bytes_ = 0;
    last_save_ = std::chrono::steady_clock::now();
    return saved;
}

void ControlFile::remove() {
    record_.reset();
    unsaved_ = false;
    store_->remove();
}

}  // namespace vx
