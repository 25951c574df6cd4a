/*
 * Tests parse_demo_command_line. It turns the demo's arguments into DemoSiteOptions plus an error
 * text, a usage flag, an auto_picture path and a serve flag. The parse helper puts a program name
 * first, so each test lists only options. On bad input the error text must begin with the name of
 * the option at fault.
 */
#include "demo/demo_command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

DemoCommandLine parse(std::vector<std::string_view> arguments) {
    arguments.insert(arguments.begin(), "vellumix-demo");
    return parse_demo_command_line(arguments);
}

TEST(DemoCommandLine, NoArgumentsGiveThePlainSite) {
    // With no arguments the far-network numbers are zero, the flags are false, and tracks_per_page
    // equals DemoSiteOptions's own default.
    const DemoCommandLine line = parse({});
    EXPECT_TRUE(line.error.empty());
    EXPECT_FALSE(line.show_usage);
    EXPECT_EQ(line.options.round_trip.count(), 0);
    EXPECT_EQ(line.options.media_pace, 0u);
    EXPECT_EQ(line.options.mp3_size, 0u);
    EXPECT_FALSE(line.options.cut_media_once);
    EXPECT_FALSE(line.options.bad_bodies);
    EXPECT_FALSE(line.options.gbk_tags);
    EXPECT_EQ(line.options.tracks_per_page, DemoSiteOptions{}.tracks_per_page);
    EXPECT_TRUE(line.auto_picture.empty());
    EXPECT_FALSE(line.serve);
    EXPECT_TRUE(parse({"--serve", "--tracks", "3"}).serve);
}

TEST(DemoCommandLine, FarNetworkOptionsInBothFormsAndTheAutomaticRun) {
    // Values come either as the next argument or after =. --pace-kbps counts in units of 1024, so
    // 500 becomes 512000. --chaos takes the seed, and broken_percent becomes 30 without being
    // given.
    const DemoCommandLine line = parse({"--rtt-ms", "100", "--pace-kbps=500", "--media-size", "2M",
                                        "--cut-once", "--tracks=200", "--auto=/tmp/window.png",
                                        "--chaos", "42", "--bad-bodies", "--gbk-tags"});
    ASSERT_TRUE(line.error.empty()) << line.error;
    EXPECT_EQ(line.options.round_trip.count(), 100);
    EXPECT_EQ(line.options.media_pace, 500u * 1024);
    EXPECT_EQ(line.options.mp3_size, 2u << 20);
    EXPECT_TRUE(line.options.cut_media_once);
    EXPECT_EQ(line.options.tracks_per_page, 200);
    EXPECT_EQ(line.auto_picture, "/tmp/window.png");
    EXPECT_EQ(line.options.chaos.broken_percent, 30);
    EXPECT_EQ(line.options.chaos.seed, 42u);
    EXPECT_TRUE(line.options.bad_bodies);
    EXPECT_TRUE(line.options.gbk_tags);
}

TEST(DemoCommandLine, SizesTakeBinarySuffixes) {
    const std::pair<const char*, std::size_t> sizes[] = {
        {"0", 0}, {"4096", 4096}, {"3k", 3072}, {"2M", 2u << 20}, {"1G", 1u << 30}};
    for (const auto& [text, bytes] : sizes) {
        const DemoCommandLine line = parse({"--media-size", text});
        EXPECT_TRUE(line.error.empty()) << text;
        EXPECT_EQ(line.options.mp3_size, bytes) << text;
    }
}

TEST(DemoCommandLine, BadValuesAreRefusedWithTheOptionNamed) {
    // Refused: a missing value, a negative, non-numeric or fractional number, a round trip above
    // 60000, an unknown suffix, a suffix with no number, "5G", zero tracks, a value given to a
    // flag, an overflowing count, an empty --auto path, and any option not listed.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--rtt-ms"},
        {"--rtt-ms", "-5"},
        {"--rtt-ms", "abc"},
        {"--rtt-ms", "60001"},
        {"--pace-kbps", "1.5"},
        {"--media-size", "2T"},
        {"--media-size", "M"},
        {"--media-size", "5G"},
        {"--tracks", "0"},
        {"--cut-once=yes"},
        {"--bad-bodies=1"},
        {"--gbk-tags=1"},
        {"--chaos", "x"},
        {"--tracks", "99999999999999999999"},
        {"--auto"},
        {"--auto="},
        {"--serve=1"},
        // --serve shows no window to run by itself.
        {"--serve", "--auto=/tmp/window.png"},
        // The program hands Qt no options, so none is taken for Qt's.
        {"-platform", "offscreen"},
        {"--no-such-option"},
    };
    for (const auto& arguments : bad) {
        const DemoCommandLine line = parse(arguments);
        EXPECT_FALSE(line.error.empty()) << arguments.front();
        // rfind at 0 checks that the error begins with the first argument cut before any =. For
        // "--cut-once=yes" the error must begin with --cut-once, and for the --serve pair with
        // --serve.
        EXPECT_EQ(line.error.rfind(
                      std::string(arguments.front().substr(0, arguments.front().find('='))), 0),
                  0u)
            << line.error;
    }
}

TEST(DemoCommandLine, HelpAsksForTheUsage) {
    EXPECT_TRUE(parse({"--help"}).show_usage);
    EXPECT_TRUE(parse({"-h"}).show_usage);
    // The usage text is checked only for mentioning --rtt-ms.
    EXPECT_NE(demo_usage().find("--rtt-ms"), std::string_view::npos);
}

}  // namespace
}  // namespace vx
