#pragma once

// Start-up hands the created event the folders it worked out; these helpers
// make such folders under a temporary folder for one test.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/places/program_directory.h"
#include "app/core/places/program_folders.h"
#include "app/core/site/site_addresses.h"

namespace vx::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Portable folders for one test: the test's own executable folder (where the
// engine is looked for first), a program folder and a data folder elsewhere.
inline ProgramFolders portable_folders(const fs::path& data_home, const fs::path& program_dir) {
    fs::create_directories(program_dir);
    ProgramFolders folders;
    folders.executable_dir = program_directory();
    folders.program_dir = program_dir;
    folders.data_dir = data_home / "vellumix";
    return folders;
}

// An author's site that surely does not answer: the version check then tells
// nothing, and the created event's outcome is the skin's alone.
inline SiteAddresses silent_sites() {
    SiteAddresses sites;
    sites.author_base = "http://127.0.0.1:1";
    return sites;
}

}  // namespace vx::testing
