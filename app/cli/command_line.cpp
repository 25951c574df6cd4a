#include "app/cli/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/help_layout.h"
#include "app/core/run/transfer_settings.h"
#include "app/core/site/site_addresses.h"
#include "app/settings/settings_file.h"
#include "app/words/translated.h"
#include "http/url_parts.h"

namespace vx {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The options every run shares.
struct Options {
    QCommandLineOption help{{"h", "help"}, translated("CommandLine", "显示此帮助并退出。")};
    QCommandLineOption version{{"v", "version"}, translated("CommandLine", "显示版本号并退出。")};
    QCommandLineOption folder{"folder",
                              translated("CommandLine", "下载到此文件夹（不存在时创建）。"),
                              translated("CommandLine", "文件夹")};
    QCommandLineOption parallel{"parallel", translated("CommandLine", "同时下载的曲目数，1 到 8。"),
                                "N"};
    QCommandLineOption resolves{"resolves",
                                translated("CommandLine", "同时解析的曲目页数，1 到 8。"), "N"};
    QCommandLineOption connections{"connections",
                                   translated("CommandLine", "每个文件的连接数，1 到 8。"), "N"};
    QCommandLineOption limit{
        "limit", translated("CommandLine", "所有下载合计的限速，单位 KB/s；0 为不限。"), "KBPS"};
    QCommandLineOption proxy{
        "proxy",
        translated("CommandLine",
                   "代理：none（不用代理）、system（环境变量 http_proxy 等）或地址 "
                   "http://、socks5h://、socks5://主机:端口。"
                   "命令行上的密码读取后即从进程参数中抹去，但在此之前同一台机器上的"
                   "其他用户仍可能看到：带密码的代理最好写在设置文件或环境变量里。"),
        translated("CommandLine", "地址")};
    QCommandLineOption all_pages{
        "all-pages",
        translated("CommandLine", "读取列表页分页链接到的全部页面（同一网站，最多 200 页）。")};
    QCommandLineOption no_all_pages{
        "no-all-pages",
        translated("CommandLine", "本次只读取列表页本身，即使设置文件选了读取全部分页。")};
    QCommandLineOption skip_collected{
        "skip-collected",
        translated("CommandLine", "跳过以前下载过的曲目（任何文件夹、任何文件名）。")};
    QCommandLineOption no_skip_collected{
        "no-skip-collected",
        translated("CommandLine", "本次不跳过以前下载过的曲目，即使设置文件选了跳过。")};
    QCommandLineOption new_only{"new-only",
                                translated("CommandLine",
                                           "只下载从未下载过、且在此列表第一次使用 --new-only "
                                           "之后才出现的曲目；今晚失败的新曲目明天会再试。")};
    QCommandLineOption playlist{
        "playlist", translated("CommandLine",
                               "下载后在文件夹中保存此列表的播放列表（以列表页标题命名的 "
                               ".m3u8，按列表顺序，只列文件夹中有的曲目）。")};
    QCommandLineOption media_base{
        "media-base",
        translated("CommandLine",
                   "媒体服务器的地址（以“/”结尾的 http 或 https 地址）。不给出时用设置文件的 "
                   "[site] media_base；再没有时，主机名为 www.D 的网站用 http://media.D:8588/。"),
        "URL"};
    QCommandLineOption fix_tags{
        "fix-tags",
        translated("CommandLine", "把以 GBK 编码写成的标签改为 Unicode（只改本次下载的曲目）。")};
    QCommandLineOption language{
        "language",
        translated("CommandLine",
                   "本次显示的语言：zh（中文）、en（英文）或 system（按 LANGUAGE、LC_ALL、"
                   "LC_MESSAGES、LANG 的第一种语言）；不给出时用设置文件的 [general] language，"
                   "再没有时为中文。--json 的输出不翻译。"),
        translated("CommandLine", "语言")};
    QCommandLineOption json{"json", translated("CommandLine", "以 JSON 输出，每个事件一行。")};
    QCommandLineOption quiet{"quiet", translated("CommandLine", "只报告失败。")};

    std::array<const QCommandLineOption*, 19> all() const {
        return {&help,      &version,      &folder,         &parallel,
                &resolves,  &connections,  &limit,          &proxy,
                &all_pages, &no_all_pages, &skip_collected, &no_skip_collected,
                &new_only,  &playlist,     &fix_tags,       &media_base,
                &language,  &json,         &quiet};
    }
};

void set_up_parser(QCommandLineParser& parser, const Options& options) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption* option : options.all()) {
        parser.addOption(*option);
    }
}

// An option the parser does not know, as it was typed: "--frobnicate",
// "-x". The parser names it without its dashes.
QString typed_option(const QStringList& arguments, const QString& name) {
    for (qsizetype index = 1; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == u("--")) {
            break;
        }
        QString typed = argument.section(u'=', 0, 0);
        QString bare = typed;
        while (bare.startsWith(u'-')) {
            bare.remove(0, 1);
        }
        if (typed.startsWith(u'-') && bare == name) {
            return typed;
        }
    }
    return (name.size() == 1 ? u("-") : u("--")) + name;
}

// A whole number from `low` to `high`; nullopt otherwise.
std::optional<std::uint64_t> whole_number(const QString& text, std::uint64_t low,
                                          std::uint64_t high) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || text.startsWith('+') || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// The password of a proxy address ("scheme://user:password@host:port"),
// where parse_proxy_choice finds it, overwritten.
void blank_password_in(char* value) {
    const std::string_view text(value);
    const std::size_t host_start = text.find("://");
    const std::size_t at = text.rfind('@');
    if (host_start == std::string_view::npos || at == std::string_view::npos ||
        at < host_start + 3) {
        return;
    }
    const std::size_t colon = text.find(':', host_start + 3);
    if (colon < at) {
        std::fill(value + colon + 1, value + at, '*');
    }
}

CommandLine usage_error(const QString& error) {
    return CommandLine{.command = CommandLine::Command::usage_error, .options = {}, .error = error};
}

// What `arguments` ask for, once `parser` has read them (`parsed`: without
// an error).
CommandLine read_command_line(const QStringList& arguments, const QCommandLineParser& parser,
                              const Options& options, bool parsed) {
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            return usage_error(translated("CommandLine", "未知的选项：") +
                               typed_option(arguments, unknown.first()));
        }
        return usage_error(parser.errorText());
    }
    if (parser.isSet(options.language) &&
        !parse_words_language(parser.value(options.language).toStdString())) {
        return usage_error(translated("CommandLine", "--language 须为 zh、en 或 system：") +
                           parser.value(options.language));
    }
    if (parser.isSet(options.help)) {
        return CommandLine{.command = CommandLine::Command::help};
    }
    if (parser.isSet(options.version)) {
        return CommandLine{.command = CommandLine::Command::version};
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        return usage_error(translated("CommandLine", "缺少要做的事：sync、list 或 import。"));
    }
    CommandLine line;
    if (positional.first() == "import") {
        if (positional.size() < 2) {
            return usage_error(translated("CommandLine", "import 需要至少一个文件夹。"));
        }
        line.command = CommandLine::Command::import_folders;
        for (qsizetype i = 1; i < positional.size(); ++i) {
            if (positional.at(i).isEmpty()) {
                return usage_error(translated("CommandLine", "文件夹不能为空。"));
            }
            line.options.import_folders.emplace_back(positional.at(i).toStdString());
        }
        return line;
    }
    if (positional.first() == "sync") {
        line.command = CommandLine::Command::sync;
    } else if (positional.first() == "list") {
        line.command = CommandLine::Command::list;
    } else {
        return usage_error(translated("CommandLine", "未知的命令：") + positional.first());
    }
    if (positional.size() > 2) {
        return usage_error(translated("CommandLine", "多余的参数：") + positional.at(2));
    }
    RunOptions& run = line.options;
    if (positional.size() == 2) {
        const std::string address = positional.at(1).toStdString();
        if (!crack_url(address)) {
            return usage_error(translated("CommandLine",
                                          "列表地址须是以 http:// 或 https:// 开头的完整网址，例如 "
                                          "http://www.example.com/DJlist/index.htm；收到的是：") +
                               positional.at(1));
        }
        run.list_address = address;
    }

    const struct {
        const QCommandLineOption& option;
        std::optional<int>& field;
    } counts[] = {{options.parallel, run.parallel_downloads},
                  {options.resolves, run.parallel_resolves},
                  {options.connections, run.connections_per_file}};
    for (const auto& count : counts) {
        if (!parser.isSet(count.option)) {
            continue;
        }
        const auto value = whole_number(parser.value(count.option), 1, kMaxParallelTransfers);
        if (!value) {
            return usage_error(u("--") + count.option.names().first() +
                               translated("CommandLine", " 须为 1 到 8 的整数：") +
                               parser.value(count.option));
        }
        count.field = static_cast<int>(*value);
    }
    if (parser.isSet(options.limit)) {
        run.max_download_kbps = whole_number(parser.value(options.limit), 0, kMaxSpeedLimitKbps);
        if (!run.max_download_kbps) {
            return usage_error(translated("CommandLine", "--limit 须为 0 到 10000000 的整数：") +
                               parser.value(options.limit));
        }
    }
    if (parser.isSet(options.proxy)) {
        run.proxy = parse_proxy_choice(parser.value(options.proxy).toStdString());
        if (!run.proxy) {
            // The value may hold a password: it is not repeated.
            return usage_error(translated(
                "CommandLine",
                "--proxy 须为 none、system 或 http://、socks5h://、socks5:// 开头的代理地址。"));
        }
    }
    if (parser.isSet(options.media_base)) {
        const std::string address = parser.value(options.media_base).toStdString();
        if (!valid_media_base(address)) {
            return usage_error(translated("CommandLine",
                                          "--media-base 须为以“/”结尾的 http 或 https 地址，如 "
                                          "http://media.example.com:8588/") +
                               translated("CommandLine", "：") + parser.value(options.media_base));
        }
        run.media_base = address;
    }
    if (parser.isSet(options.folder)) {
        const QString folder = parser.value(options.folder);
        if (folder.isEmpty()) {
            return usage_error(translated("CommandLine", "--folder 不能为空。"));
        }
        run.folder = std::filesystem::absolute(std::filesystem::path(folder.toStdString()));
    }
    const struct {
        const QCommandLineOption& on;
        const QCommandLineOption& off;
        std::optional<bool>& field;
    } switches[] = {{options.all_pages, options.no_all_pages, run.all_pages},
                    {options.skip_collected, options.no_skip_collected, run.skip_collected}};
    for (const auto& one : switches) {
        if (parser.isSet(one.on) && parser.isSet(one.off)) {
            return usage_error(u("--") + one.on.names().first() +
                               translated("CommandLine", " 和 --") + one.off.names().first() +
                               translated("CommandLine", " 不能同时使用。"));
        }
        if (parser.isSet(one.on) || parser.isSet(one.off)) {
            one.field = parser.isSet(one.on);
        }
    }
    run.new_only = parser.isSet(options.new_only);
    run.playlist = parser.isSet(options.playlist);
    run.fix_tags = parser.isSet(options.fix_tags);
    run.json = parser.isSet(options.json);
    run.quiet = parser.isSet(options.quiet);
    return line;
}

}  // namespace

CommandLine parse_command_line(const QStringList& arguments) {
    if (arguments.size() <= 1) {
        return {};
    }
    const Options options;
    QCommandLineParser parser;
    set_up_parser(parser, options);
    const bool parsed = parser.parse(arguments);
    CommandLine line = read_command_line(arguments, parser, options, parsed);
    // Asked for even beside a mistake, so that the mistake is told in it.
    if (parser.isSet(options.language)) {
        line.language = parse_words_language(parser.value(options.language).toStdString());
    }
    return line;
}

void blank_proxy_passwords(std::span<char* const> argv) {
    constexpr std::string_view kNames[] = {"--proxy", "-proxy"};
    for (std::size_t i = 1; i < argv.size() && argv[i] != nullptr; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") {
            return;  // what follows is no option
        }
        for (const std::string_view name : kNames) {
            if (argument == name && i + 1 < argv.size() && argv[i + 1] != nullptr) {
                blank_password_in(argv[++i]);
                break;
            }
            if (argument.starts_with(name) && argument.size() > name.size() &&
                argument[name.size()] == '=') {
                blank_password_in(argv[i] + name.size() + 1);
                break;
            }
        }
    }
}

std::string usage_text(int width) {
    const Options options;
    std::string out =
        translated_utf8("CommandLine",
                        "用法：vellumix [选项] sync|list|import [列表地址 | 文件夹…]") +
        "\n";
    const auto paragraph = [&](std::string_view text) {
        for (const std::string& line : wrap_words(text, width)) {
            out += line + "\n";
        }
    };
    const auto heading = [&](std::string_view title) {
        out += "\n";
        out += title;
        out += "\n";
    };
    out += "\n";
    paragraph(translated_utf8("CommandLine", "不带参数时打开窗口。"));
    heading(translated_utf8("CommandLine", "命令："));
    const HelpRow commands[] = {
        {"sync",
         translated_utf8("CommandLine", "读取列表页，解析曲目，下载所有待下载的曲目，然后退出。")},
        {"list",
         translated_utf8("CommandLine",
                         "列出列表页中的曲目（名称、链接、MP3 地址，以制表符分隔），不下载。")},
        {translated_utf8("CommandLine", "import 文件夹…"),
         translated_utf8("CommandLine",
                         "把文件夹中（不含子文件夹）已有的 .mp3 记入收藏库，视为已下载：先按文件"
                         "自身记录的来源，否则按文件名（须恰好对应收藏库中的一首曲目）。")},
        {translated_utf8("CommandLine", "列表地址"),
         translated_utf8(
             "CommandLine",
             "以 http:// 或 https:// 开头的列表页地址；不给出时为窗口地址栏的起始地址。")},
    };
    out += help_table(commands, width);

    heading(translated_utf8("CommandLine", "选项："));
    std::vector<HelpRow> rows;
    for (const QCommandLineOption* option : options.all()) {
        QStringList names;
        for (const QString& name : option->names()) {
            names << (name.size() == 1 ? u("-") : u("--")) + name;
        }
        QString term = names.join(u(", "));
        if (!option->valueName().isEmpty()) {
            term += u(" <") + option->valueName() + u(">");
        }
        rows.push_back({term.toStdString(), option->description().toStdString()});
    }
    out += help_table(rows, width);

    const std::optional<std::filesystem::path> file = settings_file_in_use();
    heading(translated_utf8("CommandLine", "设置文件：") +
            (file ? file->string()
                  : std::string(translated_utf8("CommandLine", "（没有主文件夹，不使用）"))));
    paragraph(translated_utf8(
        "CommandLine",
        "窗口的选择都存在这里，sync 和 list 也遵循它们：下载文件夹（[download] folder），"
        "同时下载、同时解析、每个文件连接数和限速（[network]），代理（[network] proxy），"
        "媒体服务器（[site] media_base），读取全部分页（[search] all_pages），"
        "跳过已下载过的曲目（[download] skip_collected）。命令行选项只对本次运行有效，"
        "并优先于设置文件；--no-all-pages 和 --no-skip-collected 在本次运行中关闭最后两项。"));

    heading(translated_utf8("CommandLine", "退出状态："));
    const HelpRow statuses[] = {
        {"0", translated_utf8("CommandLine", "全部成功或未变。")},
        {"1", translated_utf8("CommandLine", "有曲目失败，或（list）有曲目没有 MP3 地址。")},
        {"2", translated_utf8("CommandLine", "用法错误，或下载文件夹无法使用或锁定。")},
        {"3", translated_utf8("CommandLine", "列表页无法读取或没有曲目。")},
        {"4", translated_utf8("CommandLine", "文件夹正被窗口或另一个 sync 使用。")},
        {"130", translated_utf8("CommandLine", "被 SIGINT 中断。")},
        {"141", translated_utf8("CommandLine", "标准输出已关闭（如 | head）。")},
        {"143", translated_utf8("CommandLine", "被 SIGTERM 中断。")},
    };
    out += help_table(statuses, width);
    return out;
}

}  // namespace vx
