// The demonstration program and programs of one's own through the
// runner, headless, as a user runs them: mouse scripts in, pictures,
// messages, exit statuses and signals out.
#include "demo/default_script.h"
#include "hostio/message.h"
#include "hostio/png.h"
#include "platform/sim/mouse_driver.h"
#include "runner/script.h"
#include "tests/support/files.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <chrono>
#include <cstring>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
    fs::path dir;  // the --out folder
};

using test::slurp;

fs::path scratch(const std::string &name) { return test::scratch("modex-runner-test", name); }

// A program of the runner (modex-demo, hello, drawtest) with --headless,
// the script (none: the program's own) and further arguments, at most 120 s
// of real time.
Outcome headless(const char *program, const std::string &name, const char *script, const std::string &args = "") {
    Outcome r;
    fs::path work = scratch(name);
    r.dir = work / "out";
    std::string cmd = std::string("timeout 120 ") + program + " --headless --out '" + r.dir.string() + "' " + args;
    if (script) {
        std::ofstream(work / "script.mouse") << script;
        cmd += " --mouse '" + (work / "script.mouse").string() + "'";
    }
    cmd += " >'" + (work / "stdout").string() + "' 2>'" + (work / "stderr").string() + "'";
    int s = std::system(cmd.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = slurp(work / "stdout");
    r.err = slurp(work / "stderr");
    return r;
}

Outcome demo(const std::string &name, const char *script, const std::string &args = "") {
    return headless(MODEX_DEMO, name, script, args);
}

using hostio::Picture;

Picture read_png(const fs::path &path) {
    Picture p;
    std::string error;
    if (!hostio::read_png(path, p, error))
        ADD_FAILURE() << error;
    return p;
}

// The cursor shapes as the mouse library's table has them.
struct Shape {
    uint8_t rows[8];
    int hotx, hoty;
};
const Shape shapes[8] = {
    {{0x3F, 0x1F, 0x0F, 0x1F, 0x3B, 0x71, 0xE0, 0xC0}, 0, 0}, {{0x08, 0x1C, 0x3E, 0x7F, 0x08, 0x08, 0x08, 0x08}, 3, 0},
    {{0x08, 0x0C, 0x0E, 0xFF, 0x0E, 0x0C, 0x08, 0x00}, 0, 3}, {{0x00, 0x80, 0xC0, 0x60, 0x33, 0x1E, 0x0C, 0x00}, 2, 6},
    {{0x0C, 0x0C, 0x0C, 0xAC, 0xFD, 0xFF, 0xFF, 0x7E}, 2, 0}, {{0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3, 0x00}, 3, 3},
    {{0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18}, 3, 3}, {{0xFF, 0x42, 0x24, 0x18, 0x18, 0x24, 0x5A, 0xFF}, 3, 3},
};

// The picture with shape n's set pixels at (x, y) in colour 7 of the
// default palette (0x2A, 0x2A, 0x2A widened to 8 bits).
Picture with_cursor(Picture p, int n, int x, int y) {
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            int px = x - shapes[n].hotx + c, py = y - shapes[n].hoty + r;
            if ((shapes[n].rows[r] >> c & 1) && px >= 0 && px < 320 && py >= 0 && py < 240)
                for (int k = 0; k < 3; k++)
                    p.rgb[3 * (static_cast<size_t>(py) * p.width + px) + k] = 0xAA;
        }
    return p;
}

// The drawing phase's picture, as a run without a mouse driver leaves it.
const Picture &drawing_picture() {
    static Picture p = [] {
        Outcome r = demo("no-driver-picture", nullptr, "--no-mouse");
        EXPECT_EQ(r.status, 0) << r.err;
        return read_png(r.dir / "final.png");
    }();
    return p;
}

::testing::AssertionResult shows(const fs::path &png, const Picture &want) {
    Picture got = read_png(png);
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << png << " is " << got.width << "x" << got.height;
    int wrong = 0;
    auto r = ::testing::AssertionFailure() << png;
    for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++)
            if (!std::equal(got.at(x, y), got.at(x, y) + 3, want.at(x, y)) && wrong++ < 4)
                r << "\n  (" << x << ", " << y << ") is " << int(got.at(x, y)[0]) << "," << int(got.at(x, y)[1])
                  << "," << int(got.at(x, y)[2]) << ", expected " << int(want.at(x, y)[0]) << ","
                  << int(want.at(x, y)[1]) << "," << int(want.at(x, y)[2]);
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return r << "\n  " << wrong << " pixels differ";
}

// The default script clicks and leaves with the right button; the last
// planar frame is the drawing phase's picture, the cursor gone. Nothing
// but the program's output goes to standard output (here: none).
TEST(Headless, DefaultScriptEndsWithThePicture) {
    Outcome r = demo("default", nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(shows(r.dir / "final.png", drawing_picture()));
    EXPECT_TRUE(fs::exists(r.dir / "demo.gif"));
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_TRUE(shows(r.dir / "shape-1.png", with_cursor(drawing_picture(), 1, 150, 150)));
}

// Nine left clicks select shapes 1, 2, ..., 7, 0, 1 in turn, each drawn
// at the pointer with its hot spot.
TEST(Headless, LeftClicksStepThroughTheShapes) {
    std::string script = "4.2 move 120 90\n4.5 snapshot click-0\n";
    for (int k = 1; k <= 9; k++) {
        char line[160];
        double t = 4.5 + 0.5 * k;
        std::snprintf(line, sizeof line, "%.2f press left\n%.2f release left\n%.2f snapshot click-%d\n", t,
                      t + 0.1, t + 0.4, k);
        script += line;
    }
    script += "10 press right\n";
    Outcome r = demo("clicks", script.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    for (int k = 0; k <= 9; k++)
        EXPECT_TRUE(shows(r.dir / ("click-" + std::to_string(k) + ".png"),
                          with_cursor(drawing_picture(), k % 8, 120, 90)))
            << "after " << k << " clicks";
}

struct Scenario {
    const char *name;
    const char *script;
    int shape;       // in the snapshot "look"
    int x, y;        // where
    int status;
};

// How the loop takes the driver's last event: one shape per press however
// long it is held; left and right together match neither button; a press
// replaced by a movement before the loop asks is not seen; a right press
// first ends at once, in shape 0.
TEST(Headless, TheLoopSeesTheLastEventOnly) {
    const Scenario cases[] = {
        {"held",
         "4.2 move 120 90\n5 press left\n6.5 snapshot look\n6.6 release left\n7 press right\n", 1, 120, 90, 0},
        {"left and right at once",
         "4.2 move 120 90\n5 press left+right\n5.1 release left+right\n5.6 snapshot look\n6 press right\n", 0, 120,
         90, 0},
        {"press then movement", "4.2 move 120 90\n5 press left\n5 move 130 90\n5.5 snapshot look\n6 press right\n", 0,
         130, 90, 0},
        {"right first", "4.5 snapshot look\n4.6 press right\n9 snapshot later\n", 0, 50, 150, 0},
    };
    for (const Scenario &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r = demo(c.name, c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(shows(r.dir / "look.png", with_cursor(drawing_picture(), c.shape, c.x, c.y)));
        EXPECT_TRUE(shows(r.dir / "final.png", drawing_picture())) << "the screen restored before text mode";
        EXPECT_EQ(r.err.find("handler still installed"), std::string::npos) << r.err;
    }
    Outcome first = demo("right first, timing", "4.6 press right\n4.9 snapshot later\n");
    EXPECT_FALSE(fs::exists(first.dir / "later.png")) << "the program ended at once";
    EXPECT_NE(first.err.find("snapshot later (line 2) not taken"), std::string::npos) << first.err;
}

// Without a driver: the message, exactly, on standard output, and status 0.
TEST(Headless, NoMouseDriver) {
    Outcome r = demo("no-mouse", nullptr, "--no-mouse");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Mouse is not installed.  Terminating. \n");
    EXPECT_TRUE(shows(r.dir / "final.png", drawing_picture()));
}

// The same script gives the same bytes, every file of the output.
TEST(Headless, RunsAreRepeatable) {
    Outcome a = demo("repeat-a", nullptr), b = demo("repeat-b", nullptr);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(a.dir)) {
        EXPECT_EQ(slurp(e.path()), slurp(b.dir / e.path().filename())) << e.path().filename();
        files++;
    }
    EXPECT_EQ(files, 14u) << "final.png, demo.gif and four snapshots, each with its state and planes";
}

// A program still running --timeout after the script's last event is
// stopped with status 124; the pictures up to then are written.
TEST(Headless, TimeoutStopsAProgramThatGoesOn) {
    Outcome r = demo("timeout", "4.2 move 100 100\n5 press left\n", "--timeout 8");
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_NE(r.err.find("still running at 13.00 virtual seconds"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--timeout"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(r.dir / "demo.gif"));
}

struct BadScript {
    std::string script;
    const char *error;  // after "FILE:"
};

// A bad script is refused before anything runs, with the line and the
// fault; nothing is written.
TEST(Headless, BadScriptsAreRefusedBeforeTheRun) {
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
        {"1 key a b\n", "1: key takes a NAME"},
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
TEST(Headless, ScriptsParse) {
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
    for (const auto &k : keys) {
        runner::Script ks;
        ASSERT_TRUE(runner::parse_script(k.line, "S", ks, error)) << k.line << ": " << error;
        ASSERT_EQ(ks.events.size(), 1u);
        EXPECT_EQ(ks.events[0].action, k.action) << k.line;
        EXPECT_EQ(ks.events[0].key, k.key) << k.line;
    }
}

// Keys from the script reach the program through the keyboard controller,
// the BIOS's INT 09h and INT 16h: the words and shift flags keytest prints,
// a key held over others with keydown and keyup; key is a press and a
// release (a shift tapped holds nothing after, Caps Lock tapped twice is
// off again); --mouse and --script are the same option.
TEST(Headless, ScriptKeysReachTheProgram) {
    const struct {
        const char *name, *script, *want;
    } cases[] = {
        {"held", "0.5 key a\n0.6 keydown Shift_L\n0.7 key a\n0.8 key 1\n0.9 keyup Shift_L\n"
                 "1.0 key Up\n1.1 keydown Control_R\n1.2 key c\n1.3 keyup Control_R\n1.4 key F12\n"
                 "1.5 key KP_Enter\n1.6 key Escape\n",
         "keys\n1E61 0000\n1E41 0002\n0221 0002\n48E0 0000\n2E03 0404\n8600 0000\nE00D 0000\n011B 0000\n"},
        {"tapped", "0.5 key Shift_L\n0.6 key a\n0.7 key Caps_Lock\n0.8 key a\n0.9 key Caps_Lock\n1.0 key a\n"
                   "1.1 key Escape\n",
         "keys\n1E61 0000\n1E41 0040\n1E61 0000\n011B 0000\n"},
    };
    for (const auto &c : cases)
        for (const char *option : {"--script", "--mouse"}) {
            SCOPED_TRACE(std::string(c.name) + " " + option);
            std::string name = std::string("keys-") + c.name + option;
            fs::path file = scratch(name + "-script") / "keys.script";
            std::ofstream(file) << c.script;
            Outcome r = headless(MODEX_KEYTEST, name, nullptr, std::string(option) + " '" + file.string() + "'");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.want);
        }
}

// Usage errors: one line naming the option, status 125, nothing run and
// no output folder.
TEST(Headless, UsageErrors) {
    for (const char *args :
         {"--scale 0 --window", "--scale 17 --window", "--bogus", "--timeout 0", "--window --headless", "extra",
          "--timeout abc", "--timeout 86401", "--timeout 0x10", "--timeout 1e3", "--timeout inf", "--trace-from 0x1",
          "--out ''", "--mouse ''", "--script ''", "--font ''", "--headless --out", "--window --out x",
          "--headless --scale 3", "--t 5", "--no", "--trace t --mouse t", "--trace t --script t", "--trace x --out x",
          "--trace x --out ./x/",
          // seconds read as the scripts read them: a decimal of at most nine places
          "--timeout 1e2", "--timeout 0.0000000001", "--timeout ' 5'", "--timeout -1",
          "--trace x --trace-from 86400.5", "--trace x --trace-to 1.0000000001"}) {
        fs::path work = scratch("usage");
        std::string cmd = std::string("cd '") + work.string() + "' && timeout 20 " MODEX_DEMO " " + args +
                          " >/dev/null 2>stderr";
        int s = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 125) << args;
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find("--help"), std::string::npos) << args;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << ": " << err;
        EXPECT_FALSE(fs::exists(work / "modex-out")) << args;
        EXPECT_FALSE(fs::exists(work / "x")) << args;
    }
    // -h is --help: the text on standard output, with the statuses
    fs::path work = scratch("help");
    int s = std::system(("timeout 20 " MODEX_DEMO " -h >'" + (work / "out").string() + "' 2>&1").c_str());
    EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 0);
    std::string help = slurp(work / "out");
    for (const char *want : {"Usage: modex-demo", "124", "125", "126", "128+N"})
        EXPECT_NE(help.find(want), std::string::npos) << want << " in:\n" << help;
}

// --- programs of one's own, the script's end, files that are not scripts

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
         "no progress for 1 s of host time (--timeout 1): stuck in main"},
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
        EXPECT_NE(r.err.find("the folder for the program's files, " + c.dir.string() + ", cannot be used: " +
                             c.says),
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

// A folder, a FIFO or a device is not a script: refused at once, nothing
// written; a script that cannot be read names the reason.
TEST(ScriptEnd, OnlyFilesAreScripts) {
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

// Times up to a day; beyond it a script line is refused.
TEST(ScriptEnd, TimesAreBoundedByADay) {
    runner::Script s;
    std::string error;
    EXPECT_TRUE(runner::parse_script("86400 press right\n", "S", s, error)) << error;
    for (const char *t : {"86400.000000001 press right\n", "86401 press right\n", "999999 press right\n"}) {
        EXPECT_FALSE(runner::parse_script(t, "S", s, error)) << t;
        EXPECT_NE(error.find("at most 86400, a day"), std::string::npos) << error;
    }
}

struct Gif {
    int frames = 0;
    uint64_t cs = 0;       // the delays added up
    int local_maps = 0;    // frames with a colour table of their own
    int local_same = 0;    // ... that is the global one all the same
    bool global = false;
    long bytes = 0;
    Picture last;  // every frame drawn over the one before, as a viewer shows the end
};

Gif read_gif(const fs::path &path) {
    Gif g;
    int err = 0;
    GifFileType *f = DGifOpenFileName(path.c_str(), &err);
    if (!f || DGifSlurp(f) != GIF_OK) {
        ADD_FAILURE() << path << ": " << GifErrorString(f ? f->Error : err);
        if (f)
            DGifCloseFile(f, &err);
        return g;
    }
    g.global = f->SColorMap != nullptr;
    g.frames = f->ImageCount;
    for (int i = 0; i < f->ImageCount; i++) {
        GraphicsControlBlock gcb = {};
        if (DGifSavedExtensionToGCB(f, i, &gcb) == GIF_OK)
            g.cs += static_cast<uint64_t>(gcb.DelayTime);
        const GifImageDesc &d = f->SavedImages[i].ImageDesc;
        const ColorMapObject *m = d.ColorMap;
        if (m) {
            g.local_maps++;
            if (g.global && m->ColorCount == 256 &&
                std::memcmp(m->Colors, f->SColorMap->Colors, 256 * sizeof(GifColorType)) == 0)
                g.local_same++;
        }
        if (i == 0) {
            g.last.width = f->SWidth, g.last.height = f->SHeight;
            g.last.rgb.assign(static_cast<size_t>(f->SWidth) * f->SHeight * 3, 0);
        }
        const ColorMapObject *map = m ? m : f->SColorMap;
        int transparent = DGifSavedExtensionToGCB(f, i, &gcb) == GIF_OK ? gcb.TransparentColor : -1;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int c = f->SavedImages[i].RasterBits[y * d.Width + x];
                if (c == transparent || !map || c >= map->ColorCount)
                    continue;
                uint8_t *px = &g.last.rgb[3 * (static_cast<size_t>(d.Top + y) * g.last.width + d.Left + x)];
                px[0] = map->Colors[c].Red, px[1] = map->Colors[c].Green, px[2] = map->Colors[c].Blue;
            }
    }
    DGifCloseFile(f, &err);
    g.bytes = static_cast<long>(fs::file_size(path));
    return g;
}

// The virtual time the runner reports for the run, in centiseconds.
uint64_t run_cs(const std::string &err) {
    size_t at = err.find("virtual time ");
    if (at == std::string::npos)
        return 0;
    return static_cast<uint64_t>(std::strtod(err.c_str() + at + 13, nullptr) * 100 + 0.5);
}

// The GIF's delays add up to the run's virtual time, also with a frame of
// 2,000 virtual seconds (longer than a delay can say); one global colour
// table, a frame's own only where the palette differs from it (the
// fade's steps), none for the cursor's moves; its frames drawn one over
// the other, transparent pixels and all, end on the final picture.
TEST(Gif, DelaysAddUpAndPalettesAreNotRepeated) {
    Outcome r = demo("long frame", "4.2 move 60 60\n2000 press right\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Gif g = read_gif(r.dir / "demo.gif");
    EXPECT_EQ(g.cs, run_cs(r.err)) << r.err;
    EXPECT_TRUE(g.last == read_png(r.dir / "final.png")) << "the GIF ends on the last frame";
    EXPECT_GE(run_cs(r.err), 200000u);
    EXPECT_TRUE(g.global);
    EXPECT_EQ(g.local_same, 0);
    EXPECT_GE(g.local_maps, 64) << "the fade changes the palette 64 times";
    // each change in up to two frames: the one the beam passed it in, drawn
    // with both palettes, and the next
    EXPECT_LE(g.local_maps, 2 * 64 + 16);
    Outcome d = demo("default gif", nullptr);
    ASSERT_EQ(d.status, 0) << d.err;
    Gif dg = read_gif(d.dir / "demo.gif");
    EXPECT_EQ(dg.cs, run_cs(d.err)) << d.err;
    EXPECT_EQ(dg.local_same, 0);
    EXPECT_TRUE(dg.last == read_png(d.dir / "final.png")) << "the GIF ends on the last frame";
    EXPECT_LT(dg.bytes, 100000) << "no palette in every frame";
}

// --- messages

// One line, the bad input quoted in a bounded, printable excerpt.
TEST(Messages, BadInputIsQuotedBoundedAndPrintable) {
    std::string huge = "1 " + std::string(10 << 20, 'x') + "\n";
    std::string binary = "1 \x1b[31mjump\x07 1 2\n";
    for (const std::string *script : {&huge, &binary}) {
        Outcome r = demo("quoted", script->c_str());
        EXPECT_EQ(r.status, 125);
        EXPECT_LT(r.err.size(), 400u) << r.err.substr(0, 400);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err.substr(0, 400);
        for (char c : r.err)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in " << r.err.substr(0, 400);
    }
    Outcome r = demo("quoted", binary.c_str());
    EXPECT_NE(r.err.find("unknown event '\\x1B[31mjump\\x07'"), std::string::npos) << r.err;
    fs::path work = scratch("long-option");
    std::string cmd = "timeout 20 " MODEX_DEMO " --scale " + std::string(100000, '9') + " --window 2>'" +
                      (work / "stderr").string() + "'";
    std::system(cmd.c_str());
    std::string err = slurp(work / "stderr");
    EXPECT_LT(err.size(), 200u) << err.substr(0, 400);
}

// A font that cannot be used says why and leaves no output folder.
TEST(Messages, FontFaultsGiveTheReason) {
    fs::path work = scratch("fonts");
    std::ofstream(work / "garbage.psf") << "not a font";
    struct Case {
        std::string font;
        const char *why;
    } cases[] = {{"/nonexistent.psf", "cannot open: No such file or directory"},
                 {work.string(), "cannot open: Is a directory"},
                 {(work / "garbage.psf").string(), "garbage.psf"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.font);
        Outcome r = demo("font", nullptr, "--font '" + c.font + "'");
        EXPECT_EQ(r.status, 125);
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(r.dir)) << "no output folder";
    }
}

// A full disk is named as such, and leaves no partial file; here the
// temporary files of the pictures and of a snapshot's state lead to
// /dev/full.
TEST(Messages, AFullDiskSaysSo) {
    for (const char *part : {"final.png.part", "demo.gif.part", "shape-0.state.txt.part", "shape-0.planes.png.part"}) {
        SCOPED_TRACE(part);
        fs::path work = scratch("full");
        fs::create_directories(work / "out");
        fs::create_symlink("/dev/full", work / "out" / part);
        std::string cmd = "timeout 60 " MODEX_DEMO " --headless --out '" + (work / "out").string() + "' 2>'" +
                          (work / "stderr").string() + "'";
        int s = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 125);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find(std::string(part) + ": cannot write "), std::string::npos) << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(work / "out" / part))) << "the partial file is gone";
    }
}

// --- signals

// A child process of the test, its standard output on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    fs::path err;

    // before_exec runs in the child: signals ignored, limits set, as the
    // command's caller may have left them.
    Child(const std::vector<std::string> &argv, const fs::path &stderr_file,
          const std::function<void()> &before_exec = nullptr)
        : err(stderr_file) {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            if (before_exec)
                before_exec();
            dup2(p[1], 1);
            int e = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(e, 2);
            close(p[0]);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(p[1]);
        out = p[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }

    // Standard output until it holds want, within the deadline.
    bool read_until(const std::string &want, int seconds) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        fcntl(out, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < deadline) {
            char buf[256];
            ssize_t n = read(out, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            if (got.find(want) != std::string::npos)
                return true;
            if (n == 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The exit status (128 + N for death by signal N, as a shell says),
    // within the deadline; -1 if it did not end.
    int wait_status(int seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

std::vector<fs::path> partial_files(const fs::path &dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().extension() == ".part")
            found.push_back(e.path());
    return found;
}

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

// A snapshot taken while the adapter is in a text mode is refused alone:
// the GIF and final.png of the run are still written.
TEST(Headless, ATextModeSnapshotKeepsTheGif) {
    Outcome r = demo("text-snapshot", "0 snapshot early\n5 press left\n5.1 release left\n8.0 press right\n"
                                      "8.1 release right\n");
    EXPECT_EQ(r.status, 125) << r.err;
    EXPECT_NE(r.err.find("snapshot early: the adapter is in a text mode"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("never showed"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(r.dir / "final.png"));
    EXPECT_FALSE(fs::exists(r.dir / "early.png"));
    Gif g = read_gif(r.dir / "demo.gif");
    EXPECT_GT(g.frames, 10);
}

// A script is read a line at a time: a sparse 1 GiB file of NUL bytes is
// refused at its first line, in little time and memory.
TEST(ScriptEnd, AHugeScriptIsRefusedAtItsFirstBadLine) {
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

// Motion as a mouse reports it: moves denser than its report rate, or due
// while the handler runs, are merged into the last of them, the program
// goes on running, and the run says so; moves at the rate are each
// delivered, without a word.
TEST(Headless, DenseMotionIsMergedAsAMouseReportsIt) {
    struct Case {
        const char *name;
        double step;    // seconds between moves, from 4.3 s to 6.3 s
        bool merged;
    } cases[] = {{"every 5 us", 0.000005, true}, {"every 1 ms", 0.001, true}, {"every 20 ms", 0.02, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream script;
        script << "4.2 move 60 60\n";
        int n = 0;
        for (double t = 4.3; t < 6.3; t += c.step, n++)
            script << std::fixed << t << " move " << 20 + n % 280 << " " << 20 + n % 200 << "\n";
        script << "6.4 move 120 90\n6.5 snapshot look\n7 press right\n";
        Outcome r = demo(c.name, script.str().c_str(), "--timeout 5");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("moves (the first at line 3) came faster than a mouse reports (100 a second)") !=
                      std::string::npos,
                  c.merged)
            << r.err;
        EXPECT_TRUE(shows(r.dir / "look.png", with_cursor(drawing_picture(), 0, 120, 90)));
    }
}

// Every message about a value the user gave stays one printable line of
// bounded length, for values of 5,000 bytes and with newlines in them.
TEST(Messages, EveryMessageIsOneBoundedLine) {
    fs::path work = scratch("bounded");
    std::string big(5000, 'v'), newline = "two\nlines";
    fs::create_directories(work / newline);
    std::ofstream(work / "back.mouse") << "2 move 1 1\n" << std::string(3000, '0') << "1 move 2 2\n";
    struct Case {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"--trace-only", big, "--trace", "t"}, "--trace-only takes kinds"},
        {{"--trace-only", newline, "--trace", "t"}, "--trace-only takes kinds"},
        {{"--trace", (work / newline).string()}, "it is a folder"},
        {{"--trace", (work / big).string()}, "cannot write the trace"},
        {{"--out", (work / big).string()}, "output folder"},
        {{"--mouse", (work / big).string()}, "cannot read the script"},
        {{"--mouse", (work / newline).string()}, "cannot read the script"},
        {{"--font", (work / big).string()}, "font"},
        {{"--font", (work / newline).string()}, "font"},
        {{"--mouse", (work / "back.mouse").string()}, "is before the line above"},
        {{"--timeout", big}, "--timeout takes"},
        {{"--" + big}, "unknown option"},
        {{"--scale", newline, "--window"}, "--scale takes"},
        {{"--date", big}, "--date takes"},
        {{"--date", newline}, "--date takes"},
        {{"--dir", ""}, "--dir needs a folder name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> argv = {MODEX_DEMO, "--headless", "--out", (work / "out").string()};
        if (c.args[0] == "--out" || c.args[0] == "--scale")
            argv.resize(1);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child child(argv, work / "stderr");
        EXPECT_EQ(child.wait_status(60), 125);
        std::string err = slurp(work / "stderr");
        EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 600);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err.substr(0, 600);
        EXPECT_LT(err.size(), 500u) << err.substr(0, 600);
        for (char ch : err)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "byte " << int(ch);
    }
}

// A message that names a folder the user gave stays one printable line
// of bounded length: the program's files in a --dir of 5,000 bytes, which
// cannot be used, refused at the start.
TEST(Messages, WarningsQuotingTheUsersNamesAreBounded) {
    fs::path work = scratch("bounded-warning");
    std::string big = (work / std::string(5000, 'w')).string();
    Child child({MODEX_FILEKEEP, "--headless", "--out", (work / "out").string(), "--timeout", "1", "--dir", big},
                work / "stderr");
    EXPECT_EQ(child.wait_status(60), 125) << "the --dir refused";
    std::string err = slurp(work / "stderr");
    size_t at = err.find("the folder for the program's files, ");
    ASSERT_NE(at, std::string::npos) << err.substr(0, 600);
    std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(line.find("cannot be used: File name too long"), std::string::npos) << line;
    EXPECT_LT(line.size(), 500u) << line.substr(0, 600);
    for (char ch : err)
        EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "byte " << int(ch);
}

// Standard output that cannot be written is the runner's error (125, with
// the reason) when something was written to it; a run that writes nothing
// there does not notice.
TEST(Messages, StandardOutputThatCannotBeWritten) {
    struct Case {
        const char *name;
        std::string command;
        int status;
    } cases[] = {
        {"hello's words", MODEX_HELLO " --headless", 125},
        {"the demo's words without a mouse", MODEX_DEMO " --headless --no-mouse", 125},
        {"--help", MODEX_DEMO " --help", 125},
        {"nothing written", MODEX_DEMO " --headless", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path work = scratch("dev-full");
        std::string cmd = "cd '" + work.string() + "' && timeout 60 " + c.command + " >/dev/full 2>stderr";
        int s = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, c.status);
        std::string err = slurp(work / "stderr");
        EXPECT_EQ(err.find("cannot write standard output: No space left on device") != std::string::npos,
                  c.status == 125)
            << err;
    }
}

// --trace by the kind of its target: a regular file or a new name is
// written as NAME.part and renamed at the end (a symbolic link stays, its
// file replaced); a device, a FIFO and "-" (standard output) are written
// in place as the run goes and stay what they were.
TEST(Trace, EachKindOfOutput) {
    struct Case {
        const char *name;
        const char *setup;   // shell commands in the work folder before the run
        const char *trace;   // --trace's value
        const char *run;     // the command's wrapping: %s is the command
        int status;
        const char *check;   // shell test after the run, true when right
    } cases[] = {
        {"a new name", "", "t", "%s", 0, "test -f t && grep -q '\tint\t' t && ! ls *.part"},
        {"a regular file", "echo old > t; ln t t.hard", "t", "%s", 0,
         "grep -q '\tint\t' t && test \"$(cat t.hard)\" = old && ! ls *.part"},
        {"a symbolic link to a file", "echo old > target; ln -s target link", "link", "%s", 0,
         "test -L link && grep -q '\tint\t' target && ! ls *.part"},
        {"a symbolic link to a new name", "ln -s fresh link", "link", "%s", 0,
         "test -L link && grep -q '\tint\t' fresh && ! ls *.part"},
        {"the null device", "", "/dev/null", "%s", 0, "test -c /dev/null && ! ls *.part"},
        {"a full device", "", "/dev/full", "%s", 125,
         "grep -q '/dev/full: cannot write the trace: No space left on device' stderr && test -c /dev/full"},
        {"a FIFO", "mkfifo f; (timeout 60 cat f > got) & echo $! > reader", "f", "%s; wait $(cat reader)", 0,
         "test -p f && grep -q '\tint\t' got && ! ls *.part"},
        {"standard output", "", "-", "%s > got", 0, "grep -q '\tint\t' got && ! ls *.part"},
        {"a link to standard output", "ln -s /proc/self/fd/1 link", "link", "%s > got", 0,
         "test -L link && grep -q '\tint\t' got"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::path work = scratch("trace-kinds");
        char command[512];
        std::string run = std::string("timeout 60 " MODEX_HELLO " --headless --out out --trace-only int --trace ") +
                          c.trace + " 2>stderr";
        std::snprintf(command, sizeof command, c.run, run.c_str());
        std::ofstream(work / "run.sh") << "cd '" << work.string() << "'\n"
                                       << c.setup << "\n" << command << "\necho $? > status\n" << c.check
                                       << " >/dev/null 2>&1 && echo right > checked\n";
        std::system(("bash '" + (work / "run.sh").string() + "'").c_str());
        EXPECT_EQ(slurp(work / "status"), std::to_string(c.status) + "\n") << slurp(work / "stderr");
        EXPECT_EQ(slurp(work / "checked"), "right\n") << c.check << "\n" << slurp(work / "stderr");
    }
}

// --out naming a symbolic link to nothing: refused with that reason, the
// link left as it was.
TEST(Messages, TheOutputFolderAsADanglingLink) {
    fs::path work = scratch("dangling-out");
    fs::create_symlink("nowhere", work / "out");
    std::string cmd = "cd '" + work.string() + "' && timeout 60 " MODEX_DEMO " --headless --out out 2>stderr";
    int s = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 125);
    std::string err = slurp(work / "stderr");
    EXPECT_NE(err.find("cannot create the output folder out: a symbolic link to nowhere, which does not exist"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_symlink(work / "out"));
    EXPECT_FALSE(fs::exists(work / "nowhere"));
}

} // namespace

// A program that draws into the page it shows without waiting (drawtest
// fills it anew without end) is told once, at the end, how many frames
// showed the page being drawn, the first's time and row; --strict neither
// stops on it nor changes the status, and the trace marks each such frame.
// The scroller, which draws the page it does not show and flips at the
// retrace, is told nothing.
TEST(Runner, FramesShowingThePageBeingDrawnAreNamedOnce) {
    const std::regex said("drawtest: tearing: ([0-9]+) frames showed the page being drawn; the first at "
                          "[0-9]+\\.[0-9]{3} s, row [0-9]+\n");
    for (const char *args : {"", "--strict"}) {
        SCOPED_TRACE(args);
        fs::path trace = scratch(std::string("tearing-trace") + args) / "trace.txt";
        Outcome r = headless(MODEX_DRAWTEST, std::string("tearing") + args, "1 press left\n",
                             std::string(args) + " --trace-only video --trace '" + trace.string() + "'");
        EXPECT_EQ(r.status, 3) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.err, m, said)) << r.err;
        EXPECT_EQ(r.err.find("tearing:"), r.err.rfind("tearing:")) << "said once";
        std::istringstream lines(slurp(trace));
        long marks = 0;
        for (std::string line; std::getline(lines, line);)
            marks += line.find("\tframe\t-\t-\ttorn: row ") != std::string::npos;
        EXPECT_EQ(marks, std::stol(m[1].str()));
        EXPECT_GT(marks, 10);
    }
}
