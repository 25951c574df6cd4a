#pragma once

// Skin loading at start-up: install the skin engine library in the per-user
// library folder when nothing is there, write the chosen skin file beside the
// program's folder, bind the engine by name and attach it with that file.

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/places/program_folders.h"
#include "text/text.h"

namespace vx {

inline constexpr std::string_view kSkinLibraryName = "libSkinH_EL.so";
inline constexpr std::string_view kSkinEntryPoint = "SkinH_AttachEx";
// Appended to the current folder with no separator, so it lands in the parent folder.
inline constexpr std::string_view kSkinFileName = "{df6546sd4fwer}.she";
inline constexpr int kProgramSkin = 8;

struct SkinPlaces {
    // The folder that holds the executable.
    std::filesystem::path program_dir;
    // The per-user folder that stands in for the system library folder; empty
    // when the user has no home to put it in.
    std::filesystem::path library_dir;
    // What the skin file's name is appended to: the program's folder, which
    // start-up made the current folder; in the installed mode the per-user
    // data folder, with a trailing separator.
    std::filesystem::path current_dir;
};

// The per-user data folder followed by "system"; empty when it is.
std::filesystem::path skin_library_dir(const std::filesystem::path& data_dir);

// The places for the folders that start-up worked out.
SkinPlaces skin_places(const ProgramFolders& folders);

// The current folder followed at once by the skin file's name.
std::string skin_file_path(const std::filesystem::path& current_dir);

// Writes `image` to `library_file` when nothing (not even a dangling link)
// exists there, creating missing folders with mode 0700; the file gets mode
// 0644, whatever the umask. The file appears whole or not at all; failures go
// unnoticed.
void install_skin_library(const std::filesystem::path& library_file,
                          std::span<const unsigned char> image);

// Why the skin engine could not be bound.
struct SkinBindFailure {
    enum class Kind {
        library_missing,      // no library opened
        entry_point_missing,  // the first that opened lacks the entry point
    };
    Kind kind = Kind::library_missing;
    std::string library;  // with entry_point_missing: the library opened
};

// The bound engine library. The library is opened so that it is never
// unloaded: the style it installed must outlive this holder.
class SkinEngineLibrary {
  public:
    using AttachFn = int (*)(const char* skin_path, const char* password);

    // Tries the program's folder, then the per-user folder, then the default
    // search path; the first library that opens is used. A file in either
    // folder is used only when it and its folder belong to the user or root
    // and neither is writable by others (a link at the name is not followed). On failure,
    // whether no library opened or the one that did lacks the entry point.
    static std::variant<SkinEngineLibrary, SkinBindFailure> bind(const SkinPlaces& places);

    int attach(const std::string& skin_path, const char* password) const;
    // What was opened: a full path, or the bare name for the search path.
    const std::string& source() const noexcept { return source_; }

  private:
    struct Closer {
        void operator()(void* handle) const noexcept { dlclose(handle); }
    };
    SkinEngineLibrary(std::unique_ptr<void, Closer> handle, AttachFn attach, std::string source)
        : handle_(std::move(handle)), attach_(attach), source_(std::move(source)) {}

    std::unique_ptr<void, Closer> handle_;
    AttachFn attach_ = nullptr;
    std::string source_;
};

// A failure means the engine could not be bound and the program cannot go on.
// Loading nothing (a skin number outside the table) is no failure.
struct SkinLoadResult {
    std::optional<SkinBindFailure> failure;
    // Bound when a skin was attached.
    std::optional<SkinEngineLibrary> engine;
    int attach_result = 0;

    bool ok() const noexcept { return !failure; }
};

// The message (code page 936) that tells the user of `failure`: it names the
// library and the entry point.
Text skin_failure_message(const SkinBindFailure& failure);

// The whole sequence for skin `number` (0 is taken as 1; outside 1 to 50
// nothing is written or attached).
SkinLoadResult load_skin(int number, const SkinPlaces& places,
                         std::span<const unsigned char> library_image);

}  // namespace vx
