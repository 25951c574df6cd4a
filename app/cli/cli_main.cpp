#include "app/cli/cli_main.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "app/cli/command_line.h"
#include "app/cli/import_run.h"
#include "app/cli/sync_run.h"
#include "app/core/program_version.h"
#include "app/settings/settings_file.h"
#include "app/words/translated.h"
#include "app/words/words_language.h"
#include "text/codepage.h"

namespace vx {
namespace {

void print_to(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), to);
    std::fflush(to);
}

// Progress is drawn in place only on a real terminal: TERM=dumb (an editor's
// shell, a pipe-like console) is none.
OutputMode output_mode(bool json) {
    if (json) {
        return OutputMode::json;
    }
    const char* term = std::getenv("TERM");
    const bool dumb = term == nullptr || std::string_view(term) == "dumb";
    return ::isatty(STDOUT_FILENO) == 1 && !dumb ? OutputMode::terminal : OutputMode::plain;
}

// The terminal's width, within reason; 80 columns elsewhere.
int help_width() {
    winsize size{};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
        return std::clamp(static_cast<int>(size.ws_col), 60, 100);
    }
    return 80;
}

}  // namespace

bool wants_command_line(int argc) {
    return argc > 1;
}

int run_command_line(int argc, char** argv, const SiteAddresses& sites) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // Arguments are UTF-8 whatever the locale says.
        arguments << QString::fromUtf8(argv[i]);
    }
    // Qt gets the program's name alone: options such as -platformpluginpath
    // would load code from wherever they point.
    std::string program_name = argc > 0 && argv[0] != nullptr ? argv[0] : "vellumix";
    int qt_argc = 1;
    std::array<char*, 2> qt_argv = {program_name.data(), nullptr};
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    QCoreApplication application(qt_argc, qt_argv.data());
    QCoreApplication::setApplicationName(QStringLiteral("vellumix"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(
        kProgramVersion.data(), static_cast<qsizetype>(kProgramVersion.size())));
    // The words in the language asked for this run, else the settings'
    // (Chinese by default). A --json run's keys and values are never
    // translated: what a script reads stays one language.
    const CommandLine first = parse_command_line(arguments);
    // Read once; the run follows these choices where its options leave them.
    const Settings settings = read_settings();
    const WordsLanguage language =
        first.language.value_or(chosen_words_language(settings.language));
    const bool english = !first.options.json && words_in_english(language);
    const std::unique_ptr<QTranslator> english_words = english ? install_english_words() : nullptr;
    // Qt's own words ("Usage:") in Chinese to match; without the file they
    // stay English.
    QTranslator qt_words;
    if (!english_words && qt_words.load(QStringLiteral("qtbase_zh_CN"),
                                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qt_words);
    }
    // Parsed again for its messages in the words' language.
    const CommandLine line = english_words ? parse_command_line(arguments) : first;
    blank_proxy_passwords(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
    switch (line.command) {
        case CommandLine::Command::help:
            print_to(stdout, QString::fromStdString(usage_text(help_width())));
            return kExitOk;
        case CommandLine::Command::version:
            print_to(stdout,
                     QStringLiteral("vellumix %1\n")
                         .arg(QString::fromLatin1(kProgramVersion.data(),
                                                  static_cast<qsizetype>(kProgramVersion.size()))));
            return kExitOk;
        case CommandLine::Command::usage_error:
            print_to(stderr, QStringLiteral("vellumix: ") + line.error + QStringLiteral("\n") +
                                 translated("CommandLine", "用 vellumix --help 查看用法。") +
                                 QStringLiteral("\n"));
            return kExitUsage;
        case CommandLine::Command::window:
            return kExitUsage;  // not reached: no arguments open the window
        case CommandLine::Command::import_folders:
            return run_import(line.options.import_folders);
        case CommandLine::Command::sync:
        case CommandLine::Command::list:
            break;
    }
    // A closed standard output is met as EPIPE and ends the run as Stop does,
    // with its files and records saved. Only here: the window starts players
    // and xdg-open, which must not inherit an ignored SIGPIPE.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    const OutputMode mode = output_mode(line.options.json);
    return run_tracks(line.options, settings, sites, line.command == CommandLine::Command::sync,
                      mode);
}

}  // namespace vx
