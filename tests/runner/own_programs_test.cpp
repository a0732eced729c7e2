// Programs of one's own through the runner: no script, no mouse events;
// their exit statuses passed through; loops that touch nothing; their DOS
// files in the run's folder.
#include "tests/runner/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using namespace runs;
using runs::demo;  // the function, not the demo's namespace

// A program without a script of its own gets no mouse events: hello runs
// its five seconds, is never clicked, and its animation is hello.gif.
TEST(OwnPrograms, NoScriptMeansNoMouseEvents) {
    Outcome r = headless(MODEX_HELLO, "hello", nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Hello from the planar mode.\r\n");
    EXPECT_TRUE(fs::exists(r.dir / "hello.gif"));
    EXPECT_TRUE(fs::exists(r.dir / "final.png"));
    EXPECT_FALSE(fs::exists(r.dir / "demo.gif"));
    EXPECT_EQ(r.err.find("snapshot"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("virtual time 5.0"), std::string::npos) << "ended by its own clock: " << r.err;
}

struct StatusCase {
    const char *name;
    const char *program;
    const char *script;  // nullptr: none
    const char *args;
    int status;
    const char *message;  // on standard error
};

// The program's own status passes through; the runner's are 124 and 125.
TEST(OwnPrograms, ExitStatuses) {
    const StatusCase cases[] = {
        {"exitprogram(3)", MODEX_DRAWTEST, "1 press left\n", "", 3, ""},
        {"return 2", MODEX_DRAWTEST, "1 press right\n", "", 2, ""},
        {"timeout", MODEX_DRAWTEST, nullptr, "--timeout 2", 124, "still running at 2.00 virtual seconds"},
        {"hello ends by itself", MODEX_HELLO, nullptr, "", 0, ""},
        {"runner error", MODEX_HELLO, nullptr, "--font /nonexistent/font.psf", 125,
         "font /nonexistent/font.psf: cannot open: No such file or directory"},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = headless(c.program, c.name, c.script, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Loops without an access or a call: time passes in them, so that one
// waiting for a click sees it at the script's moment, and one that never
// ends is stopped by --timeout with the function it spun in named.
TEST(OwnPrograms, LoopsThatTouchNothing) {
    const StatusCase cases[] = {
        {"click seen", MODEX_SPINWAIT, "1.5 press left\n1.6 release left\n", "--timeout 2", 0, ""},
        {"click seen without a timeout", MODEX_SPINWAIT, "0.25 press right\n", "", 0, ""},
        {"spins for ever", MODEX_SPINEVER, nullptr, "--timeout 2", 124, "spinning in spinforever"},
        {"spins for ever after a script", MODEX_SPINEVER, "1 move 10 10\n", "--timeout 0.5", 124,
         "still running at 1.50 virtual seconds"},
        // no time passes at all: the bound is --timeout in host time
        {"spins where no time passes", MODEX_SPINHARD, nullptr, "--timeout 1", 124,
         "no progress for 1 s of the program's processor time (--timeout 1): stuck in main"},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = headless(c.program, c.name, c.script, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.program == std::string(MODEX_SPINWAIT)) {
            EXPECT_EQ(r.out, "clicked\r\n");
        }
    }
}

// A program's DOS files go to the --out folder headless, or to --dir;
// what it wrote is there however the run ended (here by --timeout, the
// file still open).
TEST(OwnPrograms, FilesGoToTheRunsFolder) {
    Outcome r = headless(MODEX_FILEKEEP, "files-out", nullptr, "--timeout 1");
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(slurp(r.dir / "SAVED.TXT"), "123");

    fs::path elsewhere = scratch("files-dir-folder");
    r = headless(MODEX_FILEKEEP, "files-dir", nullptr, "--timeout 1 --dir '" + elsewhere.string() + "'");
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(slurp(elsewhere / "SAVED.TXT"), "123");
    EXPECT_FALSE(fs::exists(r.dir / "SAVED.TXT"));

    // a --dir that is missing, or a file: refused at the start, with the
    // reason, before anything is written
    fs::path top = scratch("files-no-dir");
    std::ofstream(top / "a-file") << "not a folder";
    const struct {
        const char *what;
        fs::path dir;
        const char *says;
    } refused[] = {
        {"missing", top / "missing", "No such file or directory"},
        {"a regular file", top / "a-file", "Not a directory"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        r = headless(MODEX_FILEKEEP, std::string("files-dir-") + c.what, nullptr,
                     "--timeout 1 --dir '" + c.dir.string() + "'");
        EXPECT_EQ(r.status, 125) << r.err;
        EXPECT_NE(r.err.find("the folder for the program's files, " + c.dir.string() + ", cannot be used: " + c.says),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(r.dir)) << "nothing written";
    }
    EXPECT_FALSE(fs::exists(top / "missing")) << "--dir is not made";

    r = headless(MODEX_FILEKEEP, "files-bad-date", nullptr, "--date 2024-02-30");
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.err.find("--date takes"), std::string::npos) << r.err;
}

} // namespace
