// The command line as parsed: what each option sets, and the bad lines that
// end in a usage error (status 2) instead of a run.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "app/cli/command_line.h"

namespace vx {
namespace {

using Command = CommandLine::Command;

CommandLine parsed(QStringList arguments) {
    arguments.prepend("vellumix");
    return parse_command_line(arguments);
}

TEST(CommandLine, NoArgumentsOpenTheWindow) {
    EXPECT_EQ(parse_command_line({"vellumix"}).command, Command::window);
    EXPECT_EQ(parsed({"--help"}).command, Command::help);
    EXPECT_EQ(parsed({"--version"}).command, Command::version);
}

TEST(CommandLine, OptionsOverrideForTheRun) {
    const CommandLine line =
        parsed({"sync", "--folder", "/tmp/x", "--parallel", "3", "--resolves=8", "--connections",
                "1", "--limit", "0", "--proxy", "socks://h:1080", "--json", "--quiet",
                "http://list.example/DJlist/index.htm"});
    // The parse error is printed when the command is wrong, and the field checks stop here instead
    // of reporting on a failed parse.
    ASSERT_EQ(line.command, Command::sync) << line.error.toStdString();
    const RunOptions& run = line.options;
    EXPECT_EQ(run.folder, std::filesystem::path("/tmp/x"));
    EXPECT_EQ(run.parallel_downloads, 3);
    EXPECT_EQ(run.parallel_resolves, 8);
    EXPECT_EQ(run.connections_per_file, 1);
    // A limit of 0 is accepted and kept as 0, while a parallel count of 0 is rejected in the
    // bad-lines table below.
    EXPECT_EQ(run.max_download_kbps, 0u);
    ASSERT_TRUE(run.proxy);
    EXPECT_EQ(run.proxy->address, "socks5h://h:1080");
    EXPECT_TRUE(run.json);
    EXPECT_TRUE(run.quiet);
    EXPECT_EQ(run.list_address, "http://list.example/DJlist/index.htm");

    // Leaving out both switches keeps them nullopt, so "not given" stays distinct from false.
    EXPECT_EQ(run.all_pages, std::nullopt);
    EXPECT_EQ(run.skip_collected, std::nullopt);
    // Each switch and its --no- form give true or false, and a switch that is not named stays
    // nullopt, as the third row shows.
    const struct {
        QStringList arguments;
        std::optional<bool> all_pages;
        std::optional<bool> skip_collected;
    } switches[] = {
        {{"sync", "--all-pages", "--skip-collected"}, true, true},
        {{"sync", "--no-all-pages", "--no-skip-collected"}, false, false},
        {{"sync", "--no-all-pages"}, false, std::nullopt},
    };
    for (const auto& one : switches) {
        const CommandLine switched = parsed(one.arguments);
        EXPECT_EQ(switched.options.all_pages, one.all_pages)
            << one.arguments.join(' ').toStdString();
        EXPECT_EQ(switched.options.skip_collected, one.skip_collected)
            << one.arguments.join(' ').toStdString();
    }
    // A media base that ends in a slash is kept as given. The same address without the slash is a
    // usage error.
    EXPECT_EQ(parsed({"sync", "--media-base", "http://m.example:8588/"}).options.media_base,
              "http://m.example:8588/");

    // A bare list command leaves the folder, parallel count, proxy and list address all unset.
    const CommandLine bare = parsed({"list"});
    ASSERT_EQ(bare.command, Command::list);
    EXPECT_FALSE(bare.options.folder);
    EXPECT_FALSE(bare.options.parallel_downloads);
    EXPECT_FALSE(bare.options.proxy);
    EXPECT_FALSE(bare.options.list_address);
}

TEST(CommandLine, BadLinesAreUsageErrors) {
    // The rows mark the edges: --parallel takes 3 but not 0, 9 or +3, so a sign is refused;
    // --limit takes 0 but not 10000001; an http proxy needs a port; a list address needs an http
    // or https scheme; only one list address is allowed; a switch cannot be given with its --no-
    // form.
    const QStringList bad[] = {
        {"sync", "--bogus"},
        {"frobnicate"},
        {"--json"},  // no command
        {"sync", "--parallel"},
        {"sync", "--parallel", "two"},
        {"sync", "--parallel", "0"},
        {"sync", "--parallel", "9"},
        {"sync", "--parallel", "+3"},
        {"sync", "--resolves", "-1"},
        {"sync", "--connections", "1.5"},
        {"sync", "--limit", "-5"},
        {"sync", "--limit", "10000001"},
        {"sync", "--proxy", "ftp://h:21"},
        {"sync", "--proxy", "http://h"},
        {"sync", "--folder", ""},
        {"list", "ftp://list.example/"},
        {"list", "list.example/DJlist/index.htm"},
        {"list", "http://a.example/", "http://b.example/"},
        {"sync", "--all-pages", "--no-all-pages"},
        {"sync", "--skip-collected", "--no-skip-collected"},
        {"sync", "--media-base", "http://m.example:8588"},
        {"sync", "--media-base", "m.example/"},
    };
    for (const QStringList& arguments : bad) {
        const CommandLine line = parsed(arguments);
        EXPECT_EQ(line.command, Command::usage_error) << arguments.join(' ').toStdString();
        // A usage error must also carry a message, since an empty message would leave the user no
        // reason.
        EXPECT_FALSE(line.error.isEmpty()) << arguments.join(' ').toStdString();
    }
}

TEST(CommandLine, UsageErrorsSayWhatWasMeant) {
    const struct {
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{"sync", "--bogus"}, "未知的选项：--bogus"},
        {{"sync", "--bogus=3"}, "未知的选项：--bogus"},
        {{"sync", "-x"}, "未知的选项：-x"},
        {{"list", "list.example/DJlist/index.htm"},
         "列表地址须是以 http:// 或 https:// 开头的完整网址，例如 "
         "http://www.example.com/DJlist/index.htm；收到的是：list.example/DJlist/index.htm"},
        {{"sync", "--all-pages", "--no-all-pages"}, "--all-pages 和 --no-all-pages 不能同时使用"},
    };
    // An option written with a value, such as --bogus=3, is reported by its name alone.
    for (const auto& c : cases) {
        // The line is parsed a second time only to print the message when the check fails.
        EXPECT_TRUE(parsed(c.arguments).error.contains(QString::fromUtf8(c.said)))
            << parsed(c.arguments).error.toStdString();
    }
}

TEST(CommandLine, AProxyPasswordIsNeverRepeated) {
    // A proxy with an unsupported scheme is still rejected, and the error text leaves out the
    // password part.
    const CommandLine line = parsed({"sync", "--proxy", "gopher://u:hunter2@h:1"});
    ASSERT_EQ(line.command, Command::usage_error);
    EXPECT_FALSE(line.error.contains("hunter2"));
}

// A proxy password on the command line is blanked in the argument memory
// itself, every byte of it and nothing else; the layout stays.
TEST(CommandLine, AProxyPasswordIsBlankedInTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> after;
    };
    // The stars match the password's length: s3cret gives 6 stars, and p%3Aw gives 5, so percent
    // escapes are not decoded. In a@b:c@d@h the password c@d runs from the first colon to the last
    // @. Single-dash -proxy is matched too. No password, an empty password, the value system,
    // anything after -- and --proxyx are all left alone.
    const Case cases[] = {
        {{"sync", "--proxy", "http://bob:s3cret@h:3128"},
         {"sync", "--proxy", "http://bob:******@h:3128"}},
        {{"sync", "--proxy=socks5h://bob:p%3Aw@h:1080", "--json"},
         {"sync", "--proxy=socks5h://bob:*****@h:1080", "--json"}},
        {{"list", "-proxy", "http://a@b:c@d@h:1"}, {"list", "-proxy", "http://a@b:***@h:1"}},
        {{"sync", "--proxy", "http://bob@h:3128"}, {"sync", "--proxy", "http://bob@h:3128"}},
        {{"sync", "--proxy", "http://bob:@h:3128"}, {"sync", "--proxy", "http://bob:@h:3128"}},
        {{"sync", "--proxy", "system", "http://u:p@list/"},
         {"sync", "--proxy", "system", "http://u:p@list/"}},
        {{"sync", "--proxy"}, {"sync", "--proxy"}},
        {{"sync", "--", "--proxy", "http://u:p@h:1"}, {"sync", "--", "--proxy", "http://u:p@h:1"}},
        {{"sync", "--proxyx=http://u:p@h:1"}, {"sync", "--proxyx=http://u:p@h:1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> memory = {"vellumix"};
        memory.insert(memory.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        // Each argument's own buffer is what gets written, reached through its writable data()
        // pointer, much as with a real argv.
        for (std::string& argument : memory) {
            argv.push_back(argument.data());
        }
        // The null end marker matches a real argv, but the span passed below leaves it out.
        argv.push_back(nullptr);
        blank_proxy_passwords(std::span<char* const>(argv.data(), argv.size() - 1));
        // The program name is skipped so each case is compared only against its own arguments.
        const std::vector<std::string> after(memory.begin() + 1, memory.end());
        EXPECT_EQ(after, c.after);
    }
}

}  // namespace
}  // namespace vx
