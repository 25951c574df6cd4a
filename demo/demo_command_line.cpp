/*
 * Walks the arguments after the program's name once, splitting --name=value, and fills a
 * DemoCommandLine's site options, picture path and flags. Each value is checked against a fixed
 * ceiling before it is stored. The first bad option ends the walk and returns the line as filled
 * so far, with error set. --help only sets a flag, so later options are still read and checked.
 */
#include "demo/demo_command_line.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace vx {
namespace {

constexpr std::uint64_t kMaxRoundTripMs = 60'000;
constexpr std::uint64_t kMaxPaceKib = 10'000'000;
// 4 GiB as 4 << 30. byte_size compares against this before it multiplies, so the product cannot
// wrap.
constexpr std::uint64_t kMaxMediaSize = std::uint64_t{4} << 30;
constexpr std::uint64_t kMaxTracks = 100'000;
// The fixed share for --chaos; the command line picks only the seed.
constexpr int kChaosBrokenPercent = 30;

// from_chars takes no sign or leading space for an unsigned type and reports overflow past 2^64 -
// 1; the end check refuses trailing text such as "12ms".
std::optional<std::uint64_t> whole_number(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Digits with an optional K, M or G (binary multiples), as download tools write sizes.
std::optional<std::uint64_t> byte_size(std::string_view text) {
    // A suffix is dropped only when it is known; any other last character stays and makes the
    // digits unreadable. "2M" gives 2 * 2^20 = 2097152, and "0" gives 0.
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
            case 'K':
            case 'k':
                unit = std::uint64_t{1} << 10;
                break;
            case 'M':
            case 'm':
                unit = std::uint64_t{1} << 20;
                break;
            case 'G':
            case 'g':
                unit = std::uint64_t{1} << 30;
                break;
            default:
                break;
        }
        if (unit > 1) {
            text.remove_suffix(1);
        }
    }
    const auto count = whole_number(text);
    // Compared as count > limit / unit, not count * unit > limit: "5G" gives 5 > 4 and is refused,
    // with no multiplication that could wrap.
    if (!count || *count > kMaxMediaSize / unit) {
        return std::nullopt;
    }
    return *count * unit;
}

std::optional<std::uint64_t> bounded(std::string_view text, std::uint64_t most) {
    const auto value = whole_number(text);
    if (!value || *value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string_view demo_usage() {
    return "usage: vellumix-demo [--rtt-ms N] [--pace-kbps N] [--media-size SIZE] [--cut-once]\n"
           "                     [--chaos SEED] [--bad-bodies] [--gbk-tags] [--tracks N]\n"
           "                     [--auto=PICTURE | --serve]\n"
           "Starts the demo catalogue site on 127.0.0.1 (ports 8586, 8587 and 8588 while\n"
           "they are free) and the program's window on it. The tracks, the list and the\n"
           "settings stay in $XDG_DATA_HOME/vellumix-demo (~/.local/share/vellumix-demo).\n"
           "  --rtt-ms N          wait N ms before each answer, twice that on a new connection\n"
           "  --pace-kbps N       send media bodies at N KiB/s on each connection\n"
           "  --media-size SIZE   media files of exactly SIZE bytes (suffix K, M or G)\n"
           "  --cut-once          cut each media body halfway on its first request\n"
           "  --chaos SEED        break 30% of media answers, drawn from SEED: a body cut at\n"
           "                      a random byte, a 503 with Retry-After, or a body that goes\n"
           "                      silent for 35 s\n"
           "  --bad-bodies        answer every media request with a page under a binary\n"
           "                      label (200 application/octet-stream), as a failing cache\n"
           "                      or a rate limiter would: no track is saved\n"
           "  --gbk-tags          media files whose tags are code page 936 marked as\n"
           "                      ISO-8859-1, as many catalogues serve them (by row: an\n"
           "                      ID3v2.3 tag, an ID3v1 tag, no tag, both,\n"
           "                      one not text)\n"
           "  --tracks N          tracks on each list page (default 36)\n"
           "  --auto=PICTURE      search, download every track, save a picture of the\n"
           "                      window to PICTURE and quit\n"
           "  --serve             the site alone, with no window, until Ctrl+C; prints a\n"
           "                      `vellumix sync` command line that works against it\n";
}

DemoCommandLine parse_demo_command_line(std::span<const std::string_view> arguments) {
    DemoCommandLine line;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> value;
        // Only names that start with -- are split at '='. A value such as "a=b" given as its own
        // argument stays whole, and "-h=x" is an unknown name.
        if (name.starts_with("--")) {
            if (const auto equals = name.find('='); equals != std::string_view::npos) {
                value = name.substr(equals + 1);
                name = name.substr(0, equals);
            }
        }
        // Gives the attached value if there is one; otherwise it takes the next argument by
        // advancing i, so that argument is not read again as an option. At the end of the line it
        // gives none.
        const auto take_value = [&]() -> std::optional<std::string_view> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        // Sets the message on the line being built and returns that line, so the caller also gets
        // the options read before the failure.
        const auto fail = [&](std::string_view why) {
            line.error = std::string(name) + ": " + std::string(why);
            return line;
        };

        if (name == "--help" || name == "-h") {
            line.show_usage = true;
        } else if (name == "--cut-once") {
            // Flags refuse an attached value: "--cut-once=1" fails rather than being read as on.
            if (value) {
                return fail("takes no value");
            }
            line.options.cut_media_once = true;
        } else if (name == "--serve") {
            if (value) {
                return fail("takes no value");
            }
            line.serve = true;
        } else if (name == "--bad-bodies") {
            if (value) {
                return fail("takes no value");
            }
            line.options.bad_bodies = true;
        } else if (name == "--gbk-tags") {
            if (value) {
                return fail("takes no value");
            }
            line.options.gbk_tags = true;
        } else if (name == "--rtt-ms") {
            // A missing value becomes "", which whole_number refuses, so --rtt-ms as the last
            // argument fails with the range message.
            const auto ms = bounded(take_value().value_or(""), kMaxRoundTripMs);
            if (!ms) {
                return fail("wants milliseconds from 0 to 60000");
            }
            line.options.round_trip = std::chrono::milliseconds(*ms);
        } else if (name == "--pace-kbps") {
            const auto kib = bounded(take_value().value_or(""), kMaxPaceKib);
            if (!kib) {
                return fail("wants KiB per second from 0 (no pace) to 10000000");
            }
            // KiB to bytes: --pace-kbps 64 gives 65536 bytes per second, and 0 leaves pacing off.
            // The ceiling keeps the product far inside 64 bits.
            line.options.media_pace = static_cast<std::size_t>(*kib * 1024);
        } else if (name == "--media-size") {
            const auto size = byte_size(take_value().value_or(""));
            if (!size) {
                return fail("wants a size such as 2M, at most 4G (0: small files)");
            }
            line.options.mp3_size = static_cast<std::size_t>(*size);
        } else if (name == "--chaos") {
            const auto seed = whole_number(take_value().value_or(""));
            if (!seed) {
                return fail("wants a seed, a whole number");
            }
            // A later --chaos replaces an earlier seed; the silence keeps the default of
            // ChaosOptions.
            line.options.chaos = ChaosOptions{.broken_percent = kChaosBrokenPercent, .seed = *seed};
        } else if (name == "--tracks") {
            const auto count = bounded(take_value().value_or(""), kMaxTracks);
            // Zero is refused here although bounded allows it, so each list page has at least one
            // track.
            if (!count || *count == 0) {
                return fail("wants a number of tracks from 1 to 100000");
            }
            line.options.tracks_per_page = static_cast<int>(*count);
        } else if (name == "--auto") {
            const auto picture = take_value();
            // "--auto=" with nothing after the sign is refused, as is --auto as the last argument.
            if (!picture || picture->empty()) {
                return fail("wants the path of the picture to save");
            }
            line.auto_picture = std::string(*picture);
        } else {
            return fail("unknown option");
        }
    }
    // Checked after the walk, so the order of the two options does not matter; the options already
    // read stay filled in.
    if (line.serve && !line.auto_picture.empty()) {
        line.error = "--serve: runs no window, so it cannot go with --auto";
    }
    return line;
}

}  // namespace vx
