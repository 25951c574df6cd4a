#include "app/cli/import_run.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/sync_run.h"
#include "app/collection/collection_worker.h"
#include "app/collection/folder_import.h"
#include "app/collection/opening_note.h"
#include "app/core/places/xdg_base_folder.h"
#include "app/words/import_words.h"
#include "text/codepage.h"

namespace vx {
namespace {

void say(std::FILE* to, const std::string& line) {
    std::fputs(line.c_str(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

}  // namespace

int run_import(std::span<const std::filesystem::path> folders) {
    // Every folder is opened before anything is recorded: a mistyped one
    // stops the run whole.
    std::vector<ImportFolder> opened;
    for (const std::filesystem::path& folder : folders) {
        ImportFolderOpening opening = open_import_folder(folder);
        if (!opening.folder) {
            say(stderr, "vellumix: " + import_folder_refused(folder, opening.error));
            return kExitUsage;
        }
        opened.push_back(std::move(*opening.folder));
    }

    // Written on the collection's thread before its first job, read after drain().
    CollectionStatus status = CollectionStatus::unavailable;
    std::filesystem::path put_aside;
    std::optional<ImportCount> count;
    {
        CollectionWorker worker(
            collection_file_path(environment_text(std::getenv("XDG_DATA_HOME")),
                                 home_folder(std::getenv("HOME")), kCollectionFileName),
            [&](CollectionStatus how, const std::filesystem::path& aside) {
                status = how;
                put_aside = aside;
            });
        worker.post([&](CollectionStore* store) {
            if (store != nullptr) {
                count = import_folders(*store, opened, seconds_now());
            }
        });
        worker.drain();
    }
    if (const Text note = collection_opening_note(status, put_aside); !note.empty()) {
        say(stderr, "vellumix: " + cp936_to_utf8(note.view()));
    }
    if (!count) {
        say(stderr, "vellumix: " + import_not_recorded());
        return kExitSomeFailed;
    }
    say(stdout, import_summary(count->by_origin, count->by_name, count->unrecognised));
    return kExitOk;
}

}  // namespace vx
