// The bound in host time: a run is stalled once the bound of the
// program's processor time has passed since the machine's progress counter
// last moved, the runner's own work and the time the program's thread
// waits not counted; judged with a counter and a clock of the test's own.
// Then runs of the runner that the bound must end, and runs it must leave
// alone, however long their outputs are not read.
#include "runner/watchdog.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t ms = 1000000;

TEST(Watchdog, StalledOnceTheBoundPassesWithoutProgress) {
    const struct Case {
        const char *name;
        struct Look {
            uint64_t progress, at_ms;
            bool stalled;
        };
        std::vector<Look> looks;  // from progress 0 at 0 ms, bound 1,000 ms
    } cases[] = {
        {"no progress", {{0, 100, false}, {0, 999, false}, {0, 1000, true}}},
        {"progress at 900 ms: the bound counts from there",
         {{0, 800, false}, {1, 900, false}, {1, 1000, false}, {1, 1899, false}, {1, 1900, true}}},
        {"progress at every look, for longer than the bound",
         {{1, 100, false}, {2, 200, false}, {3, 300, false}, {4, 1200, false}, {5, 2100, false}, {6, 3000, false},
          {6, 3100, false}, {6, 3999, false}, {6, 4000, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runner::StallJudge judge(0, 0, 1000 * ms);
        for (const auto &l : c.looks)
            EXPECT_EQ(judge.stalled(l.progress, l.at_ms * ms), l.stalled) << "at " << l.at_ms << " ms";
    }
}

// The runner's own work is not the program's: while it goes on the bound
// does not run, and it counts from the first look after.
TEST(Watchdog, TheRunnersOwnWorkIsNotCounted) {
    runner::StallJudge judge(0, 0, 1000 * ms);
    EXPECT_FALSE(judge.stalled(0, 900 * ms, true));
    EXPECT_FALSE(judge.stalled(0, 5000 * ms, true));
    EXPECT_FALSE(judge.stalled(0, 5100 * ms));
    EXPECT_FALSE(judge.stalled(0, 6099 * ms));
    EXPECT_TRUE(judge.stalled(0, 6100 * ms));
}

// The watch's loop with a program of the test's: its processor time, its
// progress and the runner's work as functions of the real time that the
// watch's waits let pass.
struct FakeProgram final : runner::WatchHost {
    uint64_t real_ns = 0;         // waited so far
    uint64_t end_ns = 60000 * ms;  // the watch ends here (the run is over)
    std::function<uint64_t(uint64_t)> processor = [](uint64_t t) { return t; };
    std::function<uint64_t(uint64_t)> counter = [](uint64_t) { return uint64_t(0); };
    std::function<bool(uint64_t)> working = [](uint64_t) { return false; };
    int stalls = 0;
    uint64_t stalled_at = 0;
    std::string message;

    uint64_t progress() override { return counter(real_ns); }
    bool busy() override { return working(real_ns); }
    bool processor_ns(uint64_t &ns) override {
        ns = processor(real_ns);
        return true;
    }
    bool wait(uint64_t ns) override {
        EXPECT_GT(ns, 0u);
        real_ns += ns;
        return real_ns < end_ns;
    }
    std::string where() override { return "spin"; }
    void stalled(const std::string &m) override {
        stalls++;
        stalled_at = real_ns;
        message = m;
    }
};

TEST(Watchdog, StopsAtTheBoundOfTheProgramsProcessorTime) {
    struct Case {
        const char *name;
        uint64_t bound_ms;
        std::function<void(FakeProgram &)> set;
        int stalls;
        uint64_t from_ms, to_ms;  // the stop's real time, at most a look (a quarter of the bound) late
    } cases[] = {
        {"no progress at all", 1000, [](FakeProgram &) {}, 1, 1000, 1100},
        {"a small bound", 10, [](FakeProgram &) {}, 1, 10, 13},
        {"progress every 50 ms for 5 s, then none: the bound counts from the last", 1000,
         [](FakeProgram &p) { p.counter = [](uint64_t t) { return std::min<uint64_t>(t, 5000 * ms) / (50 * ms); }; },
         1, 6000, 6100},
        {"the runner's work from 1 s to 4 s", 1000,
         [](FakeProgram &p) { p.working = [](uint64_t t) { return t >= 1000 * ms && t < 4000 * ms; }; }, 1, 5000,
         5100},
        {"the program's thread waits (a reader that does not read): no processor time passes", 1000,
         [](FakeProgram &p) { p.processor = [](uint64_t t) { return std::min<uint64_t>(t, 200 * ms); }; }, 0, 0, 0},
        {"the program's thread gets a third of the processor", 1000,
         [](FakeProgram &p) { p.processor = [](uint64_t t) { return t / 3; }; }, 1, 3000, 3300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeProgram p;
        c.set(p);
        runner::watch(p, c.bound_ms * ms, "--timeout " + std::to_string(c.bound_ms / 1000.0).substr(0, 4));
        EXPECT_EQ(p.stalls, c.stalls);
        if (c.stalls) {
            EXPECT_GE(p.stalled_at, c.from_ms * ms);
            EXPECT_LE(p.stalled_at, c.to_ms * ms);
        } else {
            EXPECT_EQ(p.real_ns, p.end_ns) << "watched to the run's end";
        }
    }
    FakeProgram p;
    runner::watch(p, 1000 * ms, "--timeout 1");
    EXPECT_EQ(p.message,
              "no progress for 1 s of the program's processor time (--timeout 1): stuck in spin without an access or a "
              "call; stopped");
}

namespace fs = std::filesystem;

struct RunOutcome {
    int status = -1;
    std::string err;
};

RunOutcome run(const std::string &cmd, const fs::path &work) {
    RunOutcome r;
    int s = std::system((cmd + " 2>'" + (work / "stderr").string() + "'").c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.err = test::slurp(work / "stderr");
    return r;
}

// A program stuck where no time passes: the bound ends it with 124 and
// the function named, and the run's outputs are finished as --timeout's
// end finishes them.
TEST(Watchdog, EndsAStuckProgramKeepingItsOutputs) {
    fs::path work = test::scratch("modex-watchdog-test", "stuck");
    RunOutcome r = run(std::string("timeout 120 ") + MODEX_SPINHARD + " --headless --timeout 0.5 --out '" +
                    (work / "out").string() + "' --trace '" + (work / "trace.txt").string() + "' >/dev/null",
                work);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("no progress for 0.5 s of the program's processor time (--timeout 0.5): stuck in main"),
              std::string::npos)
        << r.err;
    for (const char *file : {"out/final.png", "out/spinhard.gif", "trace.txt"})
        EXPECT_TRUE(fs::exists(work / file)) << file;
    EXPECT_NE(test::slurp(work / "trace.txt").find("\txbar\t"), std::string::npos);
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(work))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// The trace to a reader that does not read for a while (a pager left
// alone): the runner waits for it, its bound of 0.2 s untouched however
// long the wait, and the run ends as it would have.
TEST(Watchdog, WaitsForAReaderThatDoesNotRead) {
    fs::path work = test::scratch("modex-watchdog-test", "reader");
    // the same run's trace to a file, for its length
    RunOutcome whole = run(std::string("timeout 120 ") + MODEX_DEMO + " --headless --timeout 0.2 --out '" +
                               (work / "whole").string() + "' --trace '" + (work / "whole.txt").string() +
                               "' >/dev/null",
                           work);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string written = test::slurp(work / "whole.txt");
    size_t want = static_cast<size_t>(std::count(written.begin(), written.end(), '\n'));
    fs::path fifo = work / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        execl(MODEX_DEMO, MODEX_DEMO, "--headless", "--timeout", "0.2", "--out", (work / "out").c_str(), "--trace",
              fifo.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int fd = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // the pipe full: the runner's program thread waits in its write
    int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int queued = 0;;) {
        ASSERT_EQ(::ioctl(fd, FIONREAD, &queued), 0);
        if (queued >= capacity)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the trace did not fill the pipe within 60 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // left waiting for ten times its bound, then read to the end
    std::this_thread::sleep_for(std::chrono::seconds(2));
    size_t lines = 0;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; i++)
            lines += buf[i] == '\n';
    ::close(fd);
    int s = 0;
    ASSERT_EQ(waitpid(child, &s, 0), child);
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 0);
    EXPECT_EQ(lines, want) << "the trace through the pipe and in a file";
    EXPECT_TRUE(fs::exists(work / "out" / "final.png"));
}

// The demo with a bound far smaller than its refreshes' work: the same
// status every time, its own. Under the thread sanitizer the program's own
// accesses cost some ten times their processor time (a plane's block store
// comes near 10 ms), so the bound there is ten times as long: still far
// below the refreshes' work, which is what the bound must not count.
#if defined(__SANITIZE_THREAD__)
constexpr const char *small_bound = "0.1";
#else
constexpr const char *small_bound = "0.01";
#endif
TEST(Watchdog, ASmallBoundLeavesAHealthyRunAlone) {
    fs::path work = test::scratch("modex-watchdog-test", "small");
    for (int k = 0; k < 5; k++) {
        RunOutcome r = run(std::string("timeout 120 ") + MODEX_DEMO + " --headless --timeout " + small_bound +
                               " --out '" +
                        (work / "out").string() + "' >/dev/null",
                    work);
        EXPECT_EQ(r.status, 0) << "run " << k << ": " << r.err;
    }
}

} // namespace
