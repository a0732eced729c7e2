// Scripts of mouse and keys: what a good one means, a bad one refused
// with its line before anything runs, only files taken, times up to a
// day, and the script's last events delivered before the end of the run.
#include "tests/runner/runs.h"
#include "demo/default_script.h"
#include "hostio/message.h"
#include "platform/sim/mouse_driver.h"
#include "runner/script.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace runs;
using runs::demo;  // the function, not the demo's namespace

struct BadScript {
    std::string script;
    const char *error;  // after "FILE:"
};

// A bad script is refused before anything runs, with the line and the
// fault; nothing is written.
TEST(Scripts, BadOnesAreRefusedBeforeTheRun) {
    const BadScript cases[] = {
        {"1 jump 3 4\n", "1: unknown event 'jump'"},
        {"# fine\n\n1.5 move 3\n", "3: move takes X and Y"},
        {"1 move 3 y\n", "1: '3 y' is not a position"},
        {"1 move 3 99999\n", "1: Y '99999' is out of range (-32768 to 32767)"},
        {"1 move -32769 0\n", "1: X '-32769' is out of range (-32768 to 32767)"},
        {"1 move 3 99999999999999999999\n", "1: Y '99999999999999999999' is out of range"},
        {"x1 press left\n", "1: 'x1' is not a time"},
        {"1. press left\n", "1: '1.' is not a time"},
        {"-1 press left\n", "1: '-1' is not a time"},
        {"2 press left\n1 release left\n", "2: time 1 is before the line above"},
        {"1 press lfet\n", "1: unknown button 'lfet'"},
        {"1 press left+\n", "1: unknown button ''"},
        {"1 press left+left\n", "1: button 'left' named twice"},
        {"1 snapshot a/b\n", "1: 'a/b' is not a snapshot name"},
        {"1 snapshot ..\n", "1: '..' is not a snapshot name"},
        {"1 snapshot a\n2 snapshot a\n", "2: snapshot name 'a' is used twice"},
        {"1 snapshot final\n", "1: snapshot name 'final' is taken"},
        {"1\n", "1: an event is missing"},
        {"1 press left right\n", "1: press takes B"},
        {"1 key Enter\n", "1: unknown key 'Enter' (X keysym names as xdotool takes them: "},
        {"1 keydown A\n", "1: unknown key 'A'"},
        {"1 keyup\n", "1: keyup takes a NAME"},
        {"1 key a b\n", "1: 'b' is not a time in milliseconds (a whole number from 0 to 60000)"},
        {"1 key a 5 6\n", "1: key takes a NAME and may give MS"},
        {"1 key a -5\n", "1: '-5' is not a time in milliseconds"},
        {"1 key a 60001\n", "1: '60001' is not a time in milliseconds"},
        {"1 key a 0.5\n", "1: '0.5' is not a time in milliseconds"},
        {"1 keydown a 5\n", "1: keydown takes a NAME"},
        {"1 keyup left\n", "1: unknown key 'left'"},
        {std::string("1 press left # \0\n", 17), "1: a NUL byte in the line"},
        {"1 press left\n2 move 1 2 #" + std::string(5000, 'c') + "\n", "2: a line longer than 4096 bytes"},
    };
    for (const BadScript &c : cases) {
        runner::Script s;
        std::string error;
        EXPECT_FALSE(runner::parse_script(c.script, "S", s, error)) << hostio::excerpt(c.script);
        EXPECT_EQ(error.rfind(std::string("S:") + c.error, 0), 0u) << hostio::excerpt(c.script) << " gave: " << error;
    }
    Outcome r = demo("bad", "4 move 1 2\n5 sqeak\n");
    EXPECT_EQ(r.status, 125);
    EXPECT_NE(r.err.find("script.mouse:2: unknown event 'sqeak'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(r.dir)) << "nothing written";
    EXPECT_EQ(r.out, "");
}

// What a good script means: times to the nanosecond, buttons as bits.
TEST(Scripts, GoodOnesParse) {
    runner::Script s;
    std::string error;
    ASSERT_TRUE(runner::parse_script("  0 move -5 300 # off the screen\n4.25 press left+middle\n"
                                   "4.25 release middle\t\n10.000000001 snapshot a_B-9\n",
                                   "S", s, error))
        << error;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].ns, 0u);
    EXPECT_EQ(s.events[0].x, -5);
    EXPECT_EQ(s.events[0].y, 300);
    EXPECT_EQ(s.events[1].ns, 4'250'000'000u);
    EXPECT_EQ(s.events[1].buttons, sim::MOUSE_LEFT | sim::MOUSE_MIDDLE);
    EXPECT_EQ(s.events[2].action, runner::Action::Release);
    EXPECT_EQ(s.events[3].ns, 10'000'000'001u);
    EXPECT_EQ(s.events[3].name, "a_B-9");
    EXPECT_EQ(s.events[3].line, 4);
    runner::Script d;
    EXPECT_TRUE(runner::parse_script(demo::default_script, "default", d, error)) << error;

    // keys by their X keysym names, as set 1 make codes (0xE0 prefix: 0xE0xx)
    const struct {
        const char *line;
        runner::Action action;
        uint16_t key;
    } keys[] = {
        {"1 key a", runner::Action::Key, 0x1E},          {"1 keydown Shift_L", runner::Action::KeyDown, 0x2A},
        {"1 keyup Shift_R", runner::Action::KeyUp, 0x36}, {"1 key Return", runner::Action::Key, 0x1C},
        {"1 key Escape", runner::Action::Key, 0x01},     {"1 key space", runner::Action::Key, 0x39},
        {"1 key BackSpace", runner::Action::Key, 0x0E},  {"1 key Tab", runner::Action::Key, 0x0F},
        {"1 key 1", runner::Action::Key, 0x02},          {"1 key 0", runner::Action::Key, 0x0B},
        {"1 key F1", runner::Action::Key, 0x3B},         {"1 key F10", runner::Action::Key, 0x44},
        {"1 key F11", runner::Action::Key, 0x57},        {"1 key F12", runner::Action::Key, 0x58},
        {"1 key Left", runner::Action::Key, 0xE04B},     {"1 key Right", runner::Action::Key, 0xE04D},
        {"1 key Up", runner::Action::Key, 0xE048},       {"1 key Down", runner::Action::Key, 0xE050},
        {"1 key Control_L", runner::Action::Key, 0x1D},  {"1 key Control_R", runner::Action::Key, 0xE01D},
        {"1 key Alt_L", runner::Action::Key, 0x38},      {"1 key Caps_Lock", runner::Action::Key, 0x3A},
        {"1 key KP_Enter", runner::Action::Key, 0xE01C}, {"1 key KP_8", runner::Action::Key, 0x48},
        {"1 key Prior", runner::Action::Key, 0xE049},    {"1 key slash", runner::Action::Key, 0x35},
    };
    // how long key holds a key: key_hold_ms, or the milliseconds its line gives
    const struct {
        const char *line;
        uint64_t hold_ns;
    } holds[] = {
        {"1 key a", 50'000'000}, {"1 key a 0", 0}, {"1 key a 7", 7'000'000}, {"1 key a 60000", 60'000'000'000}};
    for (const auto &h : holds) {
        runner::Script hs;
        ASSERT_TRUE(runner::parse_script(h.line, "S", hs, error)) << h.line << ": " << error;
        EXPECT_EQ(hs.events[0].hold_ns, h.hold_ns) << h.line;
    }
    for (const auto &k : keys) {
        runner::Script ks;
        ASSERT_TRUE(runner::parse_script(k.line, "S", ks, error)) << k.line << ": " << error;
        ASSERT_EQ(ks.events.size(), 1u);
        EXPECT_EQ(ks.events[0].action, k.action) << k.line;
        EXPECT_EQ(ks.events[0].key, k.key) << k.line;
    }
}

// A folder, a FIFO or a device is not a script: refused at once, nothing
// written; a script that cannot be read names the reason.
TEST(Scripts, OnlyFilesAreScripts) {
    fs::path work = scratch("not-files");
    fs::create_directories(work / "folder");
    ASSERT_EQ(mkfifo((work / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path script;
        const char *why;
    } cases[] = {{work / "folder", "a folder, not a file"},
                 {work / "fifo", "a FIFO, not a file"},
                 {"/dev/zero", "a character device, not a file"},
                 {work / "missing", "No such file or directory"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        std::string cmd = "timeout 20 " MODEX_DEMO " --headless --out '" + (work / "out").string() + "' --mouse '" +
                          c.script.string() + "' 2>'" + (work / "stderr").string() + "'";
        int s = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 125);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find(c.script.string() + ": cannot read the script: " + c.why), std::string::npos)
            << err;
        EXPECT_FALSE(fs::exists(work / "out"));
    }
}

// A script is read a line at a time: a sparse 1 GiB file of NUL bytes is
// refused at its first line, in little time and memory.
TEST(Scripts, AHugeScriptIsRefusedAtItsFirstBadLine) {
    fs::path work = scratch("huge-script");
    struct Case {
        const char *name;
        std::string head;  // then NUL bytes to 1 GiB
        const char *error;
    } cases[] = {{"NUL", "", "huge.mouse:1: a NUL byte in the line"},
                 {"bad line 2", "1 move 5 5\n2 squeak\n", "huge.mouse:2: unknown event 'squeak'"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = work / "huge.mouse";
        {
            std::ofstream(file) << c.head;
        }
        fs::resize_file(file, uintmax_t(1) << 30);
        pid_t pid = fork();
        if (pid == 0) {
            int e = open((work / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(e, 2);
            execl(MODEX_DEMO, MODEX_DEMO, "--headless", "--mouse", file.c_str(), "--out", (work / "out").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage = {};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 125);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak resident size in KiB";
        std::printf("[          ] %s: peak resident size %ld KiB\n", c.name, usage.ru_maxrss);
        fs::remove(file);
    }
}

// Times up to a day; beyond it a script line is refused.
TEST(Scripts, TimesAreBoundedByADay) {
    runner::Script s;
    std::string error;
    EXPECT_TRUE(runner::parse_script("86400 press right\n", "S", s, error)) << error;
    for (const char *t : {"86400.000000001 press right\n", "86401 press right\n", "999999 press right\n"}) {
        EXPECT_FALSE(runner::parse_script(t, "S", s, error)) << t;
        EXPECT_NE(error.find("at most 86400, a day"), std::string::npos) << error;
    }
}

// The script's last events are delivered and answered before the end of
// the run is judged, however long the script is against --timeout.
TEST(ScriptEnd, LastEventsAreDeliveredBeforeTheEnd) {
    Outcome late = demo("late right press", "4.2 move 60 60\n150 press right\n");
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_NE(late.err.find("virtual time 150.0"), std::string::npos) << late.err;
    Outcome tight = demo("tight timeout", "4.2 move 60 60\n9 press right\n9 snapshot end\n", "--timeout 0.5");
    EXPECT_EQ(tight.status, 0) << tight.err;
    EXPECT_TRUE(fs::exists(tight.dir / "end.png")) << tight.err;
}

} // namespace
