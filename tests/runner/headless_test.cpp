// The demonstration program headless, as a user runs it: the mouse
// script's clicks and moves seen in its pictures, the keys of a script
// reaching a program, usage errors, repeatable runs, --timeout.
#include "tests/runner/runs.h"
#include "demo/default_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace runs;
using runs::demo;  // the function, not the demo's namespace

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

// A program that draws into the page it shows without waiting (drawtest
// fills it anew without end) is told once, at the end, how many frames
// showed the page being drawn, the first's time and row; --strict neither
// stops on it nor changes the status, and the trace marks each such frame.
// The scroller, which draws the page it does not show and flips at the
// retrace, is told nothing.
TEST(Runner, FramesShowingThePageBeingDrawnAreNamedOnce) {
    const std::string said = "drawtest: tearing: ";
    for (const char *args : {"", "--strict"}) {
        SCOPED_TRACE(args);
        fs::path trace = scratch(std::string("tearing-trace") + args) / "trace.txt";
        Outcome r = headless(MODEX_DRAWTEST, std::string("tearing") + args, "1 press left\n",
                             std::string(args) + " --trace-only video --trace '" + trace.string() + "'");
        EXPECT_EQ(r.status, 3) << r.err;
        size_t at = r.err.find(said);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(at, r.err.rfind(said)) << "said once";
        // N frames showed the page being drawn; the first at T s, row R
        std::string told = r.err.substr(at, r.err.find('\n', at) - at);
        long frames = 0, row = -1;
        double first = -1;
        ASSERT_EQ(std::sscanf(told.c_str(),
                              "drawtest: tearing: %ld frames showed the page being drawn; the first at %lf s, row %ld",
                              &frames, &first, &row),
                  3)
            << told;
        char again[200];
        std::snprintf(again, sizeof again,
                      "drawtest: tearing: %ld frames showed the page being drawn; the first at %.3f s, row %ld", frames,
                      first, row);
        EXPECT_EQ(told, again);
        EXPECT_GT(first, 0);
        EXPECT_GE(row, 0);
        EXPECT_LT(row, 240);
        std::istringstream lines(slurp(trace));
        long marks = 0;
        for (std::string line; std::getline(lines, line);)
            marks += line.find("\tframe\t-\t-\ttorn: row ") != std::string::npos;
        EXPECT_EQ(marks, frames);
        EXPECT_GT(marks, 10);
    }
}

} // namespace
