#pragma once

// The program's command line: no arguments opens the window; `sync`, `list`
// and `import` run without one; --help and --version print and end. Each option
// overrides the settings file for this run only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/words/words_language.h"
#include "http/proxy_choice.h"

namespace vx {

// What one run of sync or list was asked for; unset fields keep the
// settings file's choice.
struct RunOptions {
    std::optional<std::filesystem::path> folder;
    std::optional<int> parallel_downloads;
    std::optional<int> parallel_resolves;
    std::optional<int> connections_per_file;
    std::optional<std::uint64_t> max_download_kbps;
    std::optional<ProxyChoice> proxy;
    // Set: pass over tracks saved before, in any folder, or not.
    std::optional<bool> skip_collected;
    // Only tracks never saved and first seen since this list's first such run.
    bool new_only = false;
    // Save the list's playlist in the folder after the run.
    bool playlist = false;
    // Make the code page 936 tags of the tracks saved Unicode.
    bool fix_tags = false;
    // Set: read every page the list page's pager links to, or the first alone.
    std::optional<bool> all_pages;
    // The media server (valid_media_base); none: the settings', else the
    // catalogue's own as its address tells.
    std::optional<std::string> media_base;
    // The list page's address as given (UTF-8); none: the address box's
    // starting address.
    std::optional<std::string> list_address;
    bool json = false;
    bool quiet = false;
    // For import: the folders named, as given.
    std::vector<std::filesystem::path> import_folders;
};

struct CommandLine {
    enum class Command { window, sync, list, import_folders, help, version, usage_error };

    Command command = Command::window;
    RunOptions options = {};
    QString error = {};  // for usage_error: what was wrong, in the words' language
    // --language: the words' language for this run; none keeps the settings'.
    std::optional<WordsLanguage> language = {};
};

// `arguments` are the process's, the program's name first.
CommandLine parse_command_line(const QStringList& arguments);

// Overwrites with '*', in place, the password of every --proxy value among
// `argv` (the process's own, the program's name first, up to a "--"): the
// argument memory is what /proc/PID/cmdline shows every user of the machine.
// Every length stays, so the arguments keep their layout.
void blank_proxy_passwords(std::span<char* const> argv);

// The usage text, in the words' language, as --help prints it, within `width` columns.
std::string usage_text(int width);

}  // namespace vx
