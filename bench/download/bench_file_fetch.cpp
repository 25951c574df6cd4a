// The plain file fetch of a 1 GB body streamed from loopback, against
// `curl -s -o <file>` on the same address. Goals: at least 0.8 times curl's
// throughput, and a peak resident size below 64 MB.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/http/loopback_server.h"
#include "download/file_fetch.h"
#include "tests/support/mp3_body.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBodyBytes = std::size_t{1} << 30;
constexpr std::size_t kBlockBytes = 256 * 1024;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peak_resident_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main() {
    httplib::Server server;
    // Generated audio frames, one block at a time: the server holds no 1 GB buffer.
    const std::string block = vx::test::mp3_body(kBlockBytes);
    // The same body, with a validator at /tagged.mp3: a body with one keeps a
    // control file as it comes, and has it marked around its finish steps.
    server.Get("/(big|tagged)\\.mp3",
               [&block](const httplib::Request& request, httplib::Response& response) {
                   if (request.matches[1] == "tagged") {
                       response.set_header("ETag", "\"big-1\"");
                   }
                   response.set_content_provider(
                       kBodyBytes, "audio/mpeg",
                       [&block](size_t offset, size_t length, httplib::DataSink& sink) {
                           const std::size_t from = offset % block.size();
                           const std::size_t count = std::min(length, block.size() - from);
                           return sink.write(block.data() + from, count);
                       });
               });
    const vx::bench::LoopbackServer loopback(server);
    const std::string url = loopback.url("/big.mp3");
    const vx::testing::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    const double gib = static_cast<double>(kBodyBytes) / (1 << 30);

    const long rss_before = peak_resident_kb();
    const auto ours_start = Clock::now();
    const vx::FileFetchResult result = vx::fetch_to_file(url, folder / "ours.mp3");
    const double ours = seconds_since(ours_start);
    const long rss_after = peak_resident_kb();
    if (!result.ok() || std::filesystem::file_size(folder / "ours.mp3") != kBodyBytes) {
        std::fprintf(stderr, "fetch failed: kind %d\n",
                     result.failure ? static_cast<int>(result.failure->kind) : 0);
    }
    std::filesystem::remove(folder / "ours.mp3");

    const std::string tagged_url = loopback.url("/tagged.mp3");
    const auto tagged_start = Clock::now();
    const vx::FileFetchResult tagged_result = vx::fetch_to_file(tagged_url, folder / "tagged.mp3");
    const double tagged = seconds_since(tagged_start);
    if (!tagged_result.ok()) {
        std::fprintf(stderr, "fetch with a validator failed\n");
    }
    std::filesystem::remove(folder / "tagged.mp3");

    // A finish step that changes nothing: what remains is the cost of marking
    // the body in the control file before and after the steps.
    vx::FileFetchOptions stepped_options;
    stepped_options.finish_steps.push_back(
        [](int) -> std::optional<vx::Failure> { return std::nullopt; });
    const auto stepped_start = Clock::now();
    const vx::FileFetchResult stepped_result =
        vx::fetch_to_file(tagged_url, folder / "stepped.mp3", stepped_options);
    const double stepped = seconds_since(stepped_start);
    if (!stepped_result.ok()) {
        std::fprintf(stderr, "fetch with a finish step failed\n");
    }
    std::filesystem::remove(folder / "stepped.mp3");

    const std::string command = "curl -s -o '" + (folder / "curl.mp3").string() + "' '" + url + "'";
    const auto curl_start = Clock::now();
    const int curl_status = std::system(command.c_str());
    const double curl = seconds_since(curl_start);
    if (curl_status != 0) {
        std::fprintf(stderr, "curl failed (%d)\n", curl_status);
    }

    std::printf("fetch_to_file: %.2f GiB in %.2f s = %.0f MiB/s\n", gib, ours, gib * 1024 / ours);
    std::printf("curl -s -o:    %.2f GiB in %.2f s = %.0f MiB/s\n", gib, curl, gib * 1024 / curl);
    std::printf("with a validator (control file saved every MiB): %.2f s = %.0f MiB/s\n", tagged,
                gib * 1024 / tagged);
    std::printf("and a finish step (body marked before and after it): %.2f s (%.2f times that)\n",
                stepped, stepped / tagged);
    std::printf("throughput ratio %.2f (goal >= 0.8)\n", curl / ours);
    std::printf("peak resident size %.1f MB (before the fetch %.1f MB; goal < 64 MB)\n",
                static_cast<double>(rss_after) / 1024, static_cast<double>(rss_before) / 1024);
    return 0;
}
