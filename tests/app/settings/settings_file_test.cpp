#include "app/settings/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace vx {
namespace {

class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(config_.path().empty());
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    std::filesystem::path file() const { return config_.path() / "vellumix" / "vellumix.conf"; }
    void write(const std::string& content) const {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << content;
    }
    std::string read() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    testing::TempFolder config_;
};

TEST_F(SettingsFile, NoFileMeansOneTransferAtATime) {
    const TransferSettings settings = read_settings().transfers;
    EXPECT_EQ(settings.parallel_downloads, 1);
    EXPECT_EQ(settings.parallel_resolves, 1);
    EXPECT_EQ(settings.connections_per_file, 1);
    EXPECT_EQ(settings.max_download_kbps, 0u);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SettingsFile, ReadsValidCountsAndTakesInvalidOnesAsOne) {
    const struct {
        const char* content;
        int downloads;
        int resolves;
        int connections = 1;
        std::uint64_t kbps = 0;
    } cases[] = {
        {"[network]\nparallel_downloads=3\nparallel_resolves=4\n", 3, 4},
        {"[network]\nparallel_downloads=0\nparallel_resolves=9\n", 1, 1},
        {"[network]\nparallel_downloads=many\nparallel_resolves=-1\n", 1, 1},
        {"[network]\nparallel_downloads=2\n", 2, 1},
        {"[other]\nparallel_downloads=5\n", 1, 1},
        {"not an ini file at all \x01\xFF", 1, 1},
        {"[network]\nconnections_per_file=4\nmax_download_kbps=512\n", 1, 1, 4, 512},
        {"[network]\nconnections_per_file=16\nmax_download_kbps=-5\n", 1, 1, 1, 0},
        {"[network]\nconnections_per_file=two\nmax_download_kbps=1MB\n", 1, 1, 1, 0},
        {"[other]\nconnections_per_file=8\nmax_download_kbps=256\n", 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        // A folder of its own for each case: QSettings may take a file
        // rewritten within the same instant at the same size as unchanged.
        const testing::TempFolder config;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        const auto file = config.path() / "vellumix" / "vellumix.conf";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.content;
        const TransferSettings settings = read_settings().transfers;
        EXPECT_EQ(settings.parallel_downloads, c.downloads) << c.content;
        EXPECT_EQ(settings.parallel_resolves, c.resolves) << c.content;
        EXPECT_EQ(settings.connections_per_file, c.connections) << c.content;
        EXPECT_EQ(settings.max_download_kbps, c.kbps) << c.content;
    }
}

TEST_F(SettingsFile, AChoiceIsWrittenUnderTheNetworkGroup) {
    write_transfer_setting(kParallelDownloadsKey, 5);
    write_transfer_setting(kParallelResolvesKey, 8);
    write_transfer_setting(kConnectionsPerFileKey, 4);
    write_speed_limit(2048);
    const TransferSettings settings = read_settings().transfers;
    EXPECT_EQ(settings.connections_per_file, 4);
    EXPECT_EQ(settings.max_download_kbps, 2048u);
    EXPECT_EQ(settings.parallel_downloads, 5);
    EXPECT_EQ(settings.parallel_resolves, 8);
    const std::string content = read();
    EXPECT_NE(content.find("[network]"), std::string::npos) << content;
    EXPECT_NE(content.find("parallel_downloads=5"), std::string::npos) << content;
    EXPECT_NE(content.find("parallel_resolves=8"), std::string::npos) << content;
    EXPECT_NE(content.find("connections_per_file=4"), std::string::npos) << content;
    EXPECT_NE(content.find("max_download_kbps=2048"), std::string::npos) << content;
}

TEST_F(SettingsFile, TheDownloadFolderIsAnAbsolutePathOrNone) {
    EXPECT_EQ(read_settings().download_folder, std::nullopt);
    const struct {
        const char* content;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"[download]\nfolder=/srv/music/dj\n", "/srv/music/dj"},
        {"[download]\nfolder=/srv/music/../dj\n", "/srv/dj"},
        {"[download]\nfolder=music\n", std::nullopt},
        {"[download]\nfolder=\n", std::nullopt},
        {"[network]\nfolder=/srv/music\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const testing::TempFolder config;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        const auto file = config.path() / "vellumix" / "vellumix.conf";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << c.content;
        EXPECT_EQ(read_settings().download_folder, c.folder) << c.content;
    }
}

TEST_F(SettingsFile, AChosenFolderIsWrittenUnderTheDownloadGroup) {
    write_transfer_setting(kParallelDownloadsKey, 2);
    write_download_folder("/srv/音乐");
    EXPECT_EQ(read_settings().download_folder, std::filesystem::path("/srv/音乐"));
    EXPECT_EQ(read_settings().transfers.parallel_downloads, 2);
    const std::string content = read();
    EXPECT_NE(content.find("[download]"), std::string::npos) << content;
}

TEST_F(SettingsFile, AllPagesIsOnlyOnWhenSaidSo) {
    EXPECT_FALSE(read_settings().all_pages);
    const struct {
        const char* content;
        bool on;
    } cases[] = {
        {"[search]\nall_pages=true\n", true},   {"[search]\nall_pages=1\n", true},
        {"[search]\nall_pages=TRUE\n", true},   {"[search]\nall_pages=false\n", false},
        {"[search]\nall_pages=0\n", false},     {"[search]\nall_pages=yes\n", false},
        {"[search]\nall_pages=2\n", false},     {"[search]\nall_pages=\n", false},
        {"[network]\nall_pages=true\n", false},
    };
    for (const auto& c : cases) {
        write(c.content);
        EXPECT_EQ(read_settings().all_pages, c.on) << c.content;
    }
    write("");
    write_all_pages(true);
    EXPECT_TRUE(read_settings().all_pages);
    EXPECT_NE(read().find("[search]"), std::string::npos) << read();
    write_all_pages(false);
    EXPECT_FALSE(read_settings().all_pages);
}

// The words' language is read from [general] as written, letter case aside;
// written, it lands where a hand-written [general] would be read from.
TEST_F(SettingsFile, TheLanguageIsReadFromTheGeneralSection) {
    EXPECT_EQ(read_settings().language, std::nullopt);
    const struct {
        const char* content;
        std::optional<std::string> language;
    } cases[] = {
        {"[general]\nlanguage=en\n", "en"},         {"[General]\nlanguage= EN \n", "en"},
        {"[general]\nlanguage=system\n", "system"}, {"[general]\nlanguage=klingon\n", "klingon"},
        {"[general]\nlanguage=\n", std::nullopt},   {"[network]\nlanguage=en\n", std::nullopt},
    };
    for (const auto& c : cases) {
        write(c.content);
        EXPECT_EQ(read_settings().language, c.language) << c.content;
    }
    write("[download]\nskip_collected=true\n");
    write_language("en");
    EXPECT_EQ(read_settings().language, std::optional<std::string>("en"));
    EXPECT_TRUE(read_settings().skip_collected);
    write_language("zh");
    EXPECT_EQ(read_settings().language, std::optional<std::string>("zh"));
}

// The proxy: absent or not understood is none; a file that holds a password
// is its owner's alone, from before the password goes in, and stays so when
// other choices are written later.
TEST_F(SettingsFile, ProxyChoiceAndItsPasswordStayPrivate) {
    EXPECT_EQ(read_settings().proxy, ProxyChoice{});
    for (const char* content :
         {"[network]\nproxy=ftp://h:21\n", "[network]\nproxy=\n", "[network]\nproxy=http://h\n"}) {
        write(content);
        EXPECT_EQ(read_settings().proxy, ProxyChoice{}) << content;
    }
    write("[network]\nproxy=system\n");
    EXPECT_EQ(read_settings().proxy.mode, ProxyChoice::Mode::system);

    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    const auto choice = parse_proxy_choice("socks5h://bob:p%3Bw@10.0.0.1:1080");
    ASSERT_TRUE(choice);
    write_proxy_choice(*choice);
    EXPECT_EQ(read_settings().proxy, *choice);
    const auto mode = [this] {
        return std::filesystem::status(file()).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    write_transfer_setting(kParallelDownloadsKey, 2);
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(read_settings().proxy, *choice);
}

// Whatever writes the file first makes it 0600 in a 0700 folder: a password
// written into it later by hand is the user's alone.
TEST_F(SettingsFile, EveryWriteMakesThePrivateFileFirst) {
    using Write = void (*)();
    const Write writes[] = {
        [] { write_transfer_setting(kParallelDownloadsKey, 2); },
        [] { write_download_folder("/music"); },
        [] { write_speed_limit(64); },
        [] { write_all_pages(true); },
        [] { write_proxy_choice(ProxyChoice{.mode = ProxyChoice::Mode::system}); },
        [] { write_skip_collected(true); },
        [] { write_playlist(true); },
        [] { write_fix_tags(true); },
        [] {
            write_window_placement({.size = WindowPlacement::Size{640, 480}});
        },
    };
    const ::mode_t old_mask = ::umask(022);
    for (const Write write_one : writes) {
        const testing::TempFolder config;
        setenv("XDG_CONFIG_HOME", (config.path() / "made").c_str(), 1);
        const auto file = config.path() / "made" / "vellumix" / "vellumix.conf";
        write_one();
        const auto mode = [](const std::filesystem::path& path) {
            return std::filesystem::symlink_status(path).permissions() &
                   std::filesystem::perms::all;
        };
        using std::filesystem::perms;
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_EQ(mode(file), perms::owner_read | perms::owner_write);
        EXPECT_EQ(mode(file.parent_path()), perms::owner_all);
        EXPECT_EQ(mode(file.parent_path().parent_path()), perms::owner_all);
    }
    ::umask(old_mask);
}

// A file others may read, written by hand with a proxy password in it, is
// narrowed once and said so; one without a password, or already private, is
// left as it is.
TEST_F(SettingsFile, AReadablePasswordIsMadePrivateOnce) {
    using std::filesystem::perms;
    const auto mode = [this] { return std::filesystem::status(file()).permissions() & perms::all; };
    struct Case {
        const char* content;
        perms before;
        bool narrowed;
    };
    const Case cases[] = {
        {"[network]\nproxy=http://bob:s3cret@10.0.0.1:3128\n", perms(0644), true},
        {"[network]\nproxy=socks5h://bob:s3cret@10.0.0.1:1080\n", perms(0640), true},
        {"[network]\nproxy=http://10.0.0.1:3128\n", perms(0644), false},
        {"[network]\nproxy=system\n", perms(0644), false},
        {"[network]\nproxy=http://bob:s3cret@10.0.0.1:3128\n", perms(0600), false},
    };
    for (const Case& c : cases) {
        write(c.content);
        std::filesystem::permissions(file(), c.before);
        const auto narrowed = make_password_settings_private();
        EXPECT_EQ(narrowed.has_value(), c.narrowed) << c.content;
        EXPECT_EQ(mode(), c.narrowed ? perms(0600) : c.before) << c.content;
        if (narrowed) {
            EXPECT_EQ(*narrowed, file());
            EXPECT_FALSE(make_password_settings_private()) << "said once";
        }
    }
    // A link is never followed to someone else's file.
    const auto target = config_.path() / "elsewhere.conf";
    std::ofstream(target) << "[network]\nproxy=http://bob:s3cret@10.0.0.1:3128\n";
    std::filesystem::permissions(target, perms(0644));
    std::filesystem::remove(file());
    std::filesystem::create_symlink(target, file());
    EXPECT_FALSE(make_password_settings_private());
    EXPECT_EQ(std::filesystem::status(target).permissions() & perms::all, perms(0644));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The on/off settings: true or 1 switch them on, anything else and their
// absence leave them off, and what the menu writes reads back.
TEST_F(SettingsFile, SwitchesReadTrueOrOneAndAreOffOtherwise) {
    const struct {
        std::string section;
        std::string key;
        bool Settings::*setting;
        void (*write_switch)(bool);
    } switches[] = {
        {"download", "skip_collected", &Settings::skip_collected, write_skip_collected},
        {"download", "playlist", &Settings::playlist, write_playlist},
        {"tags", "fix_encoding", &Settings::fix_tags, write_fix_tags},
    };
    for (const auto& s : switches) {
        const auto read_switch = [&s] { return read_settings().*s.setting; };
        write("");
        EXPECT_FALSE(read_switch()) << s.key;
        const std::string here = "[" + s.section + "]\n" + s.key;
        const struct {
            std::string content;
            bool on;
        } cases[] = {
            {here + "=true\n", true},        {here + "=1\n", true},
            {here + "=false\n", false},      {here + "=0\n", false},
            {here + "=yes please\n", false}, {"[elsewhere]\n" + s.key + "=true\n", false},
        };
        for (const auto& c : cases) {
            write(c.content);
            EXPECT_EQ(read_switch(), c.on) << c.content;
        }
        s.write_switch(true);
        EXPECT_TRUE(read_switch());
        EXPECT_NE(read().find(s.key + "=true"), std::string::npos);
        s.write_switch(false);
        EXPECT_FALSE(read_switch());
    }
}

}  // namespace
}  // namespace vx
