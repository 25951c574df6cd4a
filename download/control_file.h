#pragma once

// The control file beside a track, "." + its file name + ".control": the one
// record of a download under way (see control_record.h). Like every hidden
// file it is used only when it is a private regular file of ours, is never
// followed through a link, and is written anew and renamed into place. It is
// saved twice a second and after every MiB of new bytes, and only after the
// bytes it claims are on the disk, so a killed run loses at most those.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/control_record.h"

namespace vx {

std::filesystem::path control_file_path(const std::filesystem::path& target);

// Where the text lives. The engine uses the hidden file; tests keep it in memory.
class ControlStore {
  public:
    virtual ~ControlStore() = default;
    // Empty when there is no usable file (absent, unreadable, not ours).
    virtual std::optional<std::string> load() = 0;
    // Replaces the whole file at once; false, with errno set, when it could not.
    virtual bool save(std::string_view bytes) = 0;
    virtual void remove() = 0;
};

class HiddenControlStore final : public ControlStore {
  public:
    explicit HiddenControlStore(const std::filesystem::path& target)
        : path_(control_file_path(target)) {}

    std::optional<std::string> load() override;
    bool save(std::string_view bytes) override;
    void remove() override;

  private:
    std::filesystem::path path_;
};

// A killed run loses at most what arrived since the last save: half a second,
// and at most a MiB.
struct SaveCadence {
    std::chrono::milliseconds every{500};
    std::uint64_t every_bytes = 1u << 20;
};

// One download's control file as the download runs.
class ControlFile {
  public:
    explicit ControlFile(ControlStore& store, SaveCadence cadence = {})
        : store_(&store), cadence_(cadence) {}

    // The record saved by an earlier run; none when there is none, or it is not ours.
    std::optional<ControlRecord> load() const;

    // Starts the record of a body about to be written, and saves it at once.
    // False, with errno set, when it could not be saved.
    bool begin(ControlRecord record);
    const std::optional<ControlRecord>& record() const noexcept { return record_; }

    // Notes what is held now, `new_bytes` of it since the last note, and saves
    // when due, after flushing `part_fd`'s bytes to the disk. False, with errno
    // set, when a save failed.
    bool note(int part_fd, std::vector<ByteRange> held, std::uint64_t new_bytes);
    // Saves what was noted when a save is due (bytes that came before a
    // silence are saved in it too).
    bool save_if_due(int part_fd);
    // Saves what was noted, due or not, when anything changed since the last save.
    bool flush(int part_fd);

    // Removes the file: nothing worth resuming, or the body is in place.
    void remove();

  private:
    bool save(int part_fd);

    ControlStore* store_;
    SaveCadence cadence_;
    std::optional<ControlRecord> record_;
    bool unsaved_ = false;
    std::uint64_t unsaved_bytes_ = 0;
    std::chrono::steady_clock::time_point last_save_{};
};

}  // namespace vx
