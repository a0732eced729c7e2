// Signals that end a run: the status a shell sees, the message, and no
// file or folder of the run left half-written; signals ignored at the
// start stay ignored.
#include "tests/runner/runs.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace runs;
using runs::demo;  // the function, not the demo's namespace

// SIGINT while the program draws: status 130, the message, and no partial
// file; the folder the run created, empty again, is gone.
TEST(Signals, WhileTheProgramDraws) {
    fs::path work = scratch("signal-drawing");
    Child c({MODEX_DRAWTEST, "--headless", "--timeout", "86400", "--out", (work / "out").string()},
            work / "stderr");
    ASSERT_TRUE(c.read_until("drawing", 60)) << slurp(work / "stderr");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // well into the drawing
    kill(c.pid, SIGINT);
    EXPECT_EQ(c.wait_status(30), 130);
    std::string err = slurp(work / "stderr");
    EXPECT_NE(err.find("drawtest: stopped by SIGINT (signal 2); its unfinished files removed"), std::string::npos)
        << err;
    EXPECT_EQ(partial_files(work), std::vector<fs::path>{});
    EXPECT_FALSE(fs::exists(work / "out")) << "the run's own folder, empty, is removed";
}

// SIGHUP and SIGTERM while the GIF is being written (it has grown past
// 64 KiB): 129 and 143, no partial file; an earlier run's pictures in the
// folder stay.
TEST(Signals, WhileTheGifIsWritten) {
    std::string script = "4.2 move 60 60\n";
    for (int k = 0; k < 40000; k++)
        script += std::to_string(4.25 + 0.05 * k) + " move " + std::to_string(20 + k * 37 % 280) + " " +
                  std::to_string(20 + k * 23 % 200) + "\n";
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::path work = scratch("signal-gif");
        fs::create_directories(work / "out");
        std::ofstream(work / "out" / "earlier.png") << "an earlier run's";
        std::ofstream(work / "long.mouse") << script;
        Child c({MODEX_DEMO, "--headless", "--mouse", (work / "long.mouse").string(), "--out",
                 (work / "out").string()},
                work / "stderr");
        fs::path part = work / "out" / "demo.gif.part";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::error_code ec;
        while (std::chrono::steady_clock::now() < deadline && !(fs::file_size(part, ec) > 65536 && !ec))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_GT(fs::file_size(part, ec), 65536u) << "the GIF did not grow: " << slurp(work / "stderr");
        kill(c.pid, sig);
        EXPECT_EQ(c.wait_status(30), 128 + sig);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find("modex-demo: stopped by SIG"), std::string::npos) << err;
        EXPECT_EQ(partial_files(work), std::vector<fs::path>{});
        EXPECT_FALSE(fs::exists(work / "out" / "demo.gif"));
        EXPECT_TRUE(fs::exists(work / "out" / "earlier.png"));
    }
}

// Every file under dir, relative to it.
std::set<std::string> files_under(const fs::path &dir) {
    std::set<std::string> found;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        found.insert(fs::relative(e.path(), dir).string());
    return found;
}

// The long script of the signal tests: the GIF grows for minutes.
std::string long_script() {
    std::string script = "4.2 move 60 60\n";
    for (int k = 0; k < 40000; k++)
        script += std::to_string(4.25 + 0.05 * k) + " move " + std::to_string(20 + k * 37 % 280) + " " +
                  std::to_string(20 + k * 23 % 200) + "\n";
    return script;
}

// Waits until path has grown past size bytes; false after the deadline.
bool grows_past(const fs::path &path, uintmax_t size, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline) {
        uintmax_t n = fs::file_size(path, ec);
        if (!ec && n > size)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The other signals whose default ends a process, sent or raised while the
// GIF and the trace are written: the process ends by the signal, as it
// would have, and leaves nothing behind but what was there before.
TEST(Signals, OtherFatalSignalsLeaveNoPartialFile) {
    std::string script = long_script();
    struct Case {
        const char *name;
        int sig;
        bool file_limit;  // raised by the system at a write past ulimit -f
    } cases[] = {{"SIGPIPE", SIGPIPE, false},
                 {"SIGUSR1", SIGUSR1, false},
                 {"SIGUSR2", SIGUSR2, false},
                 {"SIGALRM", SIGALRM, false},
                 {"SIGXFSZ sent", SIGXFSZ, false},
                 {"SIGXCPU", SIGXCPU, false},
                 {"SIGVTALRM", SIGVTALRM, false},
                 {"SIGPROF", SIGPROF, false},
                 {"SIGXFSZ at ulimit -f", SIGXFSZ, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path work = scratch("signal-other");
        fs::create_directories(work / "out");
        std::ofstream(work / "out" / "earlier.png") << "an earlier run's";
        std::ofstream(work / "long.mouse") << script;
        std::set<std::string> before = files_under(work);
        Child child({MODEX_DEMO, "--headless", "--mouse", (work / "long.mouse").string(), "--out",
                     (work / "out").string(), "--trace", (work / "out" / "run.trace").string(), "--trace-only",
                     "int"},
                    work / "stderr", [&] {
                        if (c.file_limit) {
                            rlimit limit = {96 << 10, 96 << 10};
                            setrlimit(RLIMIT_FSIZE, &limit);
                        }
                    });
        if (!c.file_limit) {
            ASSERT_TRUE(grows_past(work / "out" / "demo.gif.part", 65536, 60))
                << "the GIF did not grow: " << slurp(work / "stderr");
            kill(child.pid, c.sig);
        }
        EXPECT_EQ(child.wait_status(60), 128 + c.sig) << slurp(work / "stderr");
        std::set<std::string> after = files_under(work);
        after.erase("stderr");
        EXPECT_EQ(after, before);
    }
}

// A signal ignored when the run started (nohup, a background job of a
// script) stays ignored: the run goes on until a signal it was not told to
// ignore ends it. Pending together, the lower-numbered one comes first.
TEST(Signals, IgnoredAtTheStartStayIgnored) {
    for (int sig : {SIGHUP, SIGINT, SIGPIPE, SIGUSR1}) {
        SCOPED_TRACE(sig);
        fs::path work = scratch("signal-ignored");
        Child c({MODEX_DRAWTEST, "--headless", "--timeout", "86400", "--out", (work / "out").string()},
                work / "stderr", [sig] { signal(sig, SIG_IGN); });
        ASSERT_TRUE(c.read_until("drawing", 60)) << slurp(work / "stderr");
        kill(c.pid, sig);
        kill(c.pid, SIGTERM);
        EXPECT_EQ(c.wait_status(30), 128 + SIGTERM);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find("drawtest: stopped by SIGTERM"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(work / "out"));
    }
}

// The folders --out made above its own are removed with it by a signal,
// innermost first; a folder that was there stays.
TEST(Signals, TheOutputFoldersParentsGoToo) {
    fs::path work = scratch("signal-parents");
    Child c({MODEX_DRAWTEST, "--headless", "--timeout", "86400", "--out", (work / "a" / "b" / "out").string()},
            work / "stderr");
    ASSERT_TRUE(c.read_until("drawing", 60)) << slurp(work / "stderr");
    kill(c.pid, SIGINT);
    EXPECT_EQ(c.wait_status(30), 130);
    EXPECT_FALSE(fs::exists(work / "a")) << "the folders the run made";
    EXPECT_TRUE(fs::exists(work));
    fs::create_directories(work / "kept");
    Child d({MODEX_DRAWTEST, "--headless", "--timeout", "86400", "--out", (work / "kept" / "c" / "out").string()},
            work / "stderr");
    ASSERT_TRUE(d.read_until("drawing", 60)) << slurp(work / "stderr");
    kill(d.pid, SIGTERM);
    EXPECT_EQ(d.wait_status(30), 143);
    EXPECT_TRUE(fs::exists(work / "kept")) << "there before the run";
    EXPECT_FALSE(fs::exists(work / "kept" / "c"));
}

} // namespace
