/*
 * Writes the addresses one per line to a file in a temporary folder, builds an aria2c shell
 * command that reads that list and saves into `into`, and runs it through std::system with a
 * wall-clock timer around the call. When aria2c does not exit with 0, the start of its combined
 * output, redirected to a log beside the list, is returned for the report. aria2c_version reads
 * the first line of `aria2c --version` through popen and reshapes it.
 */
#include "bench/app/aria2c_run.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/support/temp_folder.h"

namespace vx::bench {
namespace {

struct PipeCloser {
    // Lets unique_ptr call pclose, so the pipe is closed on every return path of aria2c_version.
    void operator()(FILE* pipe) const { pclose(pipe); }
};

// Paths come from mkdtemp and are quoted; they hold no quote of their own.
std::string quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

int exit_code_of(int status) {
    // std::system gives -1 when it cannot run the shell, and a child ended by a signal also maps
    // to -1, so only a normal exit with 0 counts as success.
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Aria2cRun run_aria2c(std::span<const std::string> addresses, const std::filesystem::path& into,
                     const Aria2cOptions& options) {
    const vx::testing::TempFolder work;
    const std::filesystem::path input = work.path() / "addresses.txt";
    const std::filesystem::path log = work.path() / "aria2c.log";
    {
        // The inner block closes the stream, so the whole list is flushed to disk before aria2c
        // reads it.
        std::ofstream file(input);
        for (const std::string& address : addresses) {
            file << address << '\n';
        }
    }
    // No user configuration, and output kept out of the benchmark's report.
    std::string command = "aria2c --no-conf=true -i " + quoted(input) + " -d " + quoted(into) +
                          " --allow-overwrite=true --auto-file-renaming=false -x1 -s1"
                          " --file-allocation=none --console-log-level=warn"
                          " --summary-interval=0 -j" +
                          std::to_string(options.jobs);
    // Each extra option is appended unquoted, so the shell splits it like any other word.
    for (const std::string& option : options.extra) {
        command += " " + option;
    }
    command += " >" + quoted(log) + " 2>&1";

    Aria2cRun run;
    // The timing includes the shell's own start as well as aria2c's run.
    const auto start = std::chrono::steady_clock::now();
    run.exit_code = exit_code_of(std::system(command.c_str()));
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run.exit_code != 0) {
        std::ifstream file(log);
        std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // substr is safe on a shorter log and then returns all of it.
        run.log_head = text.substr(0, 400);
    }
    return run;
}

std::string aria2c_version() {
    const std::unique_ptr<FILE, PipeCloser> pipe(popen("aria2c --version 2>/dev/null", "r"));
    if (!pipe) {
        return {};
    }
    char line[128] = {};
    // Only the first 127 characters of the first line are read.
    if (std::fgets(line, sizeof line, pipe.get()) == nullptr) {
        return {};
    }
    std::string first(line);
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r')) {
        first.pop_back();
    }
    // "aria2 version 1.36.0" → "aria2c 1.36.0"
    const auto space = first.rfind(' ');
    // A line with no space is returned unchanged.
    return space == std::string::npos ? first : "aria2c" + first.substr(space);
}

}  // namespace vx::bench
