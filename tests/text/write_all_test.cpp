/*
 * Checks that write_all writes every byte through short writes, and that a failed write reports
 * errno and the count already written. A reader thread drains a pipe while write_all fills it.
 * UniqueFd owns a descriptor: close succeeds only once, a move leaves the source empty, and
 * release gives up ownership without closing.
 */
#include "text/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "text/unique_fd.h"

namespace vx {
namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// Both ends come back owned by UniqueFd and close on exec.
Pipe make_pipe() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return Pipe{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// A pipe takes far less than this at once, so the writes come back short.
TEST(WriteAll, GoesOnAfterShortWritesUntilAllIsOut) {
    Pipe pipe = make_pipe();
    const std::string bytes(1 << 20, 'x');
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(pipe.read_end.get(), buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    const WriteAllResult result = write_all(pipe.write_end.get(), bytes);
    // Closing the write end gives the reader end-of-file, so its loop ends and join returns.
    pipe.write_end.reset();
    reader.join();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.written, bytes.size());
    EXPECT_EQ(received, bytes);
}

TEST(WriteAll, AFailedWriteGivesItsErrorAndWhatWentOut) {
    Pipe pipe = make_pipe();
    // Writing to the read end fails at once with EBADF, before any byte goes out.
    const WriteAllResult result = write_all(pipe.read_end.get(), "abc");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, EBADF);
    EXPECT_EQ(result.written, 0u);
    EXPECT_TRUE(write_all(pipe.write_end.get(), "").ok());
}

TEST(UniqueFd, ClosesOnceAndHandsOverOnMove) {
    Pipe pipe = make_pipe();
    const int raw = pipe.write_end.get();
    UniqueFd moved(std::move(pipe.write_end));
    EXPECT_FALSE(pipe.write_end);
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(moved.close());
    // The second close finds nothing to close and returns false.
    EXPECT_FALSE(moved.close());
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);  // closed
    const int released = pipe.read_end.release();
    EXPECT_FALSE(pipe.read_end);
    // release leaves the descriptor open, so it is closed by hand.
    EXPECT_NE(::fcntl(released, F_GETFD), -1);  // still open
    ::close(released);
}

}  // namespace
}  // namespace vx
