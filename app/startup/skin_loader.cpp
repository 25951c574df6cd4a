#include "app/startup/skin_loader.h"

#include <sys/stat.h>

#include <vector>

#include "app/startup/staged_write.h"
#include "app/startup/trusted_library.h"
#include "app/words/translated.h"
#include "skin_engine/skin_table.h"
#include "text/codepage.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// Creates the missing folders down to `folder`, each private to the user
// whatever the umask: the engine library goes in the last one, and code is
// loaded only from a folder that nobody else can write to. Folders that exist
// already are left as they are.
void create_private_folders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            ::chmod(partial.c_str(), 0700);
        }
    }
}

QString latin(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

// File names are UTF-8; the message is code page 936 like every text the
// program shows.
Text skin_failure_message(const SkinBindFailure& failure) {
    if (failure.kind == SkinBindFailure::Kind::entry_point_missing) {
        return Text(
            utf8_to_cp936(translated("SkinLoader", "无法定位程序输入点 %1 于动态链接库 %2 上。")
                              .arg(latin(kSkinEntryPoint), QString::fromStdString(failure.library))
                              .toStdString()));
    }
    return Text(
        utf8_to_cp936(translated("SkinLoader", "找不到动态链接库 %1，无法定位程序输入点 %2。")
                          .arg(latin(kSkinLibraryName), latin(kSkinEntryPoint))
                          .toStdString()));
}

fs::path skin_library_dir(const fs::path& data_dir) {
    return data_dir.empty() ? data_dir : data_dir / "system";
}

SkinPlaces skin_places(const ProgramFolders& folders) {
    SkinPlaces places;
    places.program_dir = folders.executable_dir;
    places.library_dir = skin_library_dir(folders.data_dir);
    places.current_dir = folders.program_dir;
    // Installed, the program's folder is the music folder's "Vellumix" and the
    // skin file would land loose in the music folder: it goes into the
    // per-user data folder instead. The trailing separator keeps the name
    // rule (the path followed at once by the name) and puts the file inside.
    if (folders.installed && !folders.skin_dir.empty()) {
        places.current_dir = folders.skin_dir / "";
    }
    return places;
}

std::string skin_file_path(const fs::path& current_dir) {
    return current_dir.native() + std::string(kSkinFileName);
}

void install_skin_library(const fs::path& library_file, std::span<const unsigned char> image) {
    std::error_code ec;
    if (fs::symlink_status(library_file, ec).type() != fs::file_type::not_found) {
        return;  // something is there, or we cannot tell: leave it be
    }
    create_private_folders(library_file.parent_path());
    // A half-written library would stay forever (it is never replaced) and
    // fail to load at every start, so it appears whole or not at all. Its mode
    // is exact, or a permissive umask would make it one that is never loaded.
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    create_file_whole_if_absent(library_file, bytes, 0644);  // failures go unnoticed
}

std::variant<SkinEngineLibrary, SkinBindFailure> SkinEngineLibrary::bind(const SkinPlaces& places) {
    // An empty folder stands for the default search path, tried last.
    std::vector<fs::path> folders;
    if (!places.program_dir.empty()) {
        folders.push_back(places.program_dir);
    }
    if (!places.library_dir.empty()) {
        folders.push_back(places.library_dir);
    }
    folders.emplace_back();
    for (const fs::path& folder : folders) {
        std::string source(kSkinLibraryName);
        std::unique_ptr<void, Closer> handle;
        if (folder.empty()) {
            // The default search path is the system's and the user's own setting.
            handle.reset(dlopen(source.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        } else {
            // Code that someone else could have put or changed is passed over,
            // like a library that does not load.
            source = (folder / kSkinLibraryName).native();
            if (!is_trusted_library(folder, kSkinLibraryName)) {
                continue;
            }
            handle.reset(dlopen(source.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        }
        if (!handle) {
            continue;
        }
        void* symbol = dlsym(handle.get(), std::string(kSkinEntryPoint).c_str());
        if (symbol == nullptr) {
            return SkinBindFailure{.kind = SkinBindFailure::Kind::entry_point_missing,
                                   .library = source};
        }
        return SkinEngineLibrary(std::move(handle), reinterpret_cast<AttachFn>(symbol), source);
    }
    return SkinBindFailure{};
}

int SkinEngineLibrary::attach(const std::string& skin_path, const char* password) const {
    return attach_(skin_path.c_str(), password);
}

SkinLoadResult load_skin(int number, const SkinPlaces& places,
                         std::span<const unsigned char> library_image) {
    if (!places.library_dir.empty()) {
        install_skin_library(places.library_dir / kSkinLibraryName, library_image);
    }
    const std::string path = skin_file_path(places.current_dir);
    if (number == 0) {
        number = 1;
    }
    const auto skin = skin_table_entry(number);
    if (!skin) {
        return {};  // nothing loaded
    }
    // Written aside and renamed over the name, so that a link or a pipe that
    // someone put there is replaced, never written through or waited on.
    replace_file_whole(path, *skin, 0644);  // a failed write goes unnoticed

    auto bound = SkinEngineLibrary::bind(places);
    SkinLoadResult result;
    if (auto* failure = std::get_if<SkinBindFailure>(&bound)) {
        result.failure = std::move(*failure);
        return result;
    }
    result.engine = std::move(std::get<SkinEngineLibrary>(bound));
    result.attach_result = result.engine->attach(path, "");
    return result;
}

}  // namespace vx
