/*
 * Writes the program's settings file under a given config home before a case. Each positive
 * setting becomes a key in a [network] section and anything unset is left out, so the program
 * keeps its default. When nothing is set, the file is removed instead.
 */
#include "bench/app/network_settings.h"

#include <fstream>
#include <system_error>

namespace vx::bench {

bool write_network_settings(const std::filesystem::path& config_home,
                            const NetworkSettings& settings) {
    const std::filesystem::path folder = config_home / "vellumix";
    const std::filesystem::path file = folder / "vellumix.conf";
    std::error_code error;
    // Negative values count as unset too. The return is true whenever the file is absent
    // afterwards, including when it never existed.
    if (settings.parallel_downloads <= 0 && settings.parallel_resolves <= 0 &&
        settings.connections_per_file <= 0 && settings.max_download_kbps == 0) {
        std::filesystem::remove(file, error);
        return !std::filesystem::exists(file);
    }
    std::filesystem::create_directories(folder, error);
    std::ofstream out(file, std::ios::trunc);
    out << "[network]\n";
    if (settings.parallel_downloads > 0) {
        out << "parallel_downloads=" << settings.parallel_downloads << "\n";
    }
    if (settings.parallel_resolves > 0) {
        out << "parallel_resolves=" << settings.parallel_resolves << "\n";
    }
    if (settings.connections_per_file > 0) {
        out << "connections_per_file=" << settings.connections_per_file << "\n";
    }
    if (settings.max_download_kbps > 0) {
        out << "max_download_kbps=" << settings.max_download_kbps << "\n";
    }
    out.close();
    // The stream's state after close reflects a failed open, write or close, so any of them
    // returns false.
    return static_cast<bool>(out);
}

}  // namespace vx::bench
