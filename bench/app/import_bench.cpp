// A folder of 10,000 tracks imported into a collection that knows 10,000
// tracks: half the files carry their own record of where they came from,
// the rest are matched by name. The goal is at most 10 s an import; the
// figure printed is the wall time of one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/collection/collection_file.h"
#include "app/collection/collection_store.h"
#include "app/collection/folder_import.h"
#include "app/core/list/track_file_name.h"
#include "download/origin_attributes.h"
#include "tests/support/mp3_body.h"
#include "text/unique_fd.h"

namespace {

using namespace vx;
namespace fs = std::filesystem;

// Even indices get a saved record and an origin attribute, and odd indices are matched by name:
// 5,000 of each.
constexpr int kFiles = 10'000;

// A folder of its own, removed at the end.
class Scratch {
  public:
    Scratch() {
        // mkdtemp fills the X's in place, which is why the writable data() buffer is passed. path_
        // is set only on success.
        std::string pattern = (fs::temp_directory_path() / "vx-import-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The same name is used for the collection and for the odd files' names, so by-name matching can
// find them.
std::string name_of(int index) {
    return "曲目 " + std::to_string(index);
}
std::string address_of(int index) {
    return "http://media.example/" + std::to_string(index) + ".mp3";
}

void BM_ImportTenThousandFiles(benchmark::State& state) {
    Scratch scratch;
    const fs::path folder = scratch.path() / "tracks";
    fs::create_directories(folder);
    OpenedCollection opened = open_collection_file(scratch.path() / "c.sqlite3", 0);
    if (!opened.db) {
        state.SkipWithError("no collection");
        return;
    }
    CollectionStore store(std::move(opened.db));
    std::vector<SeenTrack> seen;
    std::vector<TrackSave> saves;
    // Every track is recorded as seen on one list page, and only even ones also get a save with an
    // mp3 address. That address is what the origin attribute written below points at.
    for (int index = 0; index < kFiles; ++index) {
        const std::string identity = "http://site.example/play/" + std::to_string(index) + ".htm";
        seen.push_back({identity, name_of(index)});
        if (index % 2 == 0) {
            saves.push_back({.identity = identity,
                             .name = name_of(index),
                             .folder = "/elsewhere",
                             .file_name = *track_file_name(name_of(index)),
                             .size = 4,
                             .validator = {},
                             .saved_at = 1,
                             .mp3_address = address_of(index)});
        }
    }
    if (!store.record_visit("http://site.example/list.htm", seen, 1) ||
        !store.record_saves(saves)) {
        state.SkipWithError("collection not filled");
        return;
    }
    // Each file is read far enough to see that it holds audio.
    const std::string audio = test::mp3_body(test::kSmallestMp3Body);
    for (int index = 0; index < kFiles; ++index) {
        // Those with a record are renamed, so that only the record matches them.
        const bool recorded = index % 2 == 0;
        // Recorded files get names unrelated to their track, so only the attribute can match them.
        // The others use track_file_name, the same function that built the saves' file names.
        const fs::path path = folder / (recorded ? "renamed " + std::to_string(index) + ".mp3"
                                                 : *track_file_name(name_of(index)));
        const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        // A failed open, a short write or a nonzero return from record_track_origin all skip the
        // benchmark. The latter happens where the file system refuses user attributes.
        if (!fd ||
            ::write(fd.get(), audio.data(), audio.size()) != static_cast<ssize_t>(audio.size()) ||
            (recorded && record_track_origin(fd.get(), address_of(index), address_of(index),
                                             TrackValidator{ValidatorKind::etag, "\"e\""}) != 0)) {
            state.SkipWithError("folder not filled (no user attributes here?)");
            return;
        }
    }

    std::optional<ImportCount> count;
    // The folder is opened anew in each iteration because the opening is moved into the vector
    // that import_folders consumes.
    for (auto _ : state) {
        std::vector<ImportFolder> folders;
        ImportFolderOpening opening = open_import_folder(folder);
        if (!opening.folder) {
            state.SkipWithError("folder not opened");
            return;
        }
        folders.push_back(std::move(*opening.folder));
        count = import_folders(store, folders, 2);
        benchmark::DoNotOptimize(count);
    }
    // Only the last iteration's count is checked. It must match exactly 5,000 by origin and 5,000
    // by name.
    if (!count || count->by_origin != kFiles / 2 || count->by_name != kFiles / 2) {
        state.SkipWithError("the import did not match every file");
        return;
    }
    state.counters["files"] = kFiles;
    // kIsIterationInvariantRate multiplies by the iteration count and divides by elapsed time,
    // giving files imported per second.
    state.counters["files_per_s"] =
        benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
// Three iterations on wall time, since the import reads 10,000 files from disk.
BENCHMARK(BM_ImportTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
