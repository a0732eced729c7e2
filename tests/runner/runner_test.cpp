// The demonstration program through the runner, headless, as a user runs
// it: mouse scripts in, pictures, messages and exit statuses out.
#include "host/script.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

fs::path scratch(const std::string &name) {
    fs::path d = fs::temp_directory_path() / ("modex-runner-test-" + std::to_string(getpid())) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// modex-demo --headless with the script (none: the built-in one) and
// further arguments, at most 120 s of real time.
Outcome demo(const std::string &name, const char *script, const std::string &args = "") {
    Outcome r;
    fs::path work = scratch(name);
    r.dir = work / "out";
    std::string cmd = "timeout 120 " MODEX_DEMO " --headless --out '" + r.dir.string() + "' " + args;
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

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture &) const = default;
    const uint8_t *at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
};

Picture read_png(const fs::path &path) {
    Picture p;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return p;
    }
    image.format = PNG_FORMAT_RGB;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr))
        ADD_FAILURE() << path << ": " << image.message;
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
    EXPECT_EQ(files, 6u) << "final.png, demo.gif and four snapshots";
}

// A program still running when the script and the timeout are over is
// stopped with status 3; the pictures up to then are written.
TEST(Headless, TimeoutStopsAProgramThatGoesOn) {
    Outcome r = demo("timeout", "4.2 move 100 100\n5 press left\n", "--timeout 8");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("--timeout"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(r.dir / "demo.gif"));
}

struct BadScript {
    const char *script;
    const char *error;  // after "FILE:"
};

// A bad script is refused before anything runs, with the line and the
// fault; nothing is written.
TEST(Headless, BadScriptsAreRefusedBeforeTheRun) {
    const BadScript cases[] = {
        {"1 jump 3 4\n", "1: unknown event 'jump'"},
        {"# fine\n\n1.5 move 3\n", "3: move takes X and Y"},
        {"1 move 3 y\n", "1: '3 y' is not a position"},
        {"1 move 3 99999\n", "1: '3 99999' is not a position"},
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
    };
    for (const BadScript &c : cases) {
        host::Script s;
        std::string error;
        EXPECT_FALSE(host::parse_script(c.script, "S", s, error)) << c.script;
        EXPECT_EQ(error.rfind(std::string("S:") + c.error, 0), 0u) << c.script << " gave: " << error;
    }
    Outcome r = demo("bad", "4 move 1 2\n5 sqeak\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("script.mouse:2: unknown event 'sqeak'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(r.dir)) << "nothing written";
    EXPECT_EQ(r.out, "");
}

// What a good script means: times to the nanosecond, buttons as bits.
TEST(Headless, ScriptsParse) {
    host::Script s;
    std::string error;
    ASSERT_TRUE(host::parse_script("  0 move -5 300 # off the screen\n4.25 press left+middle\n"
                                   "4.25 release middle\t\n10.000000001 snapshot a_B-9\n",
                                   "S", s, error))
        << error;
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.events[0].ns, 0u);
    EXPECT_EQ(s.events[0].x, -5);
    EXPECT_EQ(s.events[0].y, 300);
    EXPECT_EQ(s.events[1].ns, 4'250'000'000u);
    EXPECT_EQ(s.events[1].buttons, host::BUTTON_LEFT | host::BUTTON_MIDDLE);
    EXPECT_EQ(s.events[2].action, host::Action::Release);
    EXPECT_EQ(s.events[3].ns, 10'000'000'001u);
    EXPECT_EQ(s.events[3].name, "a_B-9");
    EXPECT_EQ(s.events[3].line, 4);
    host::Script d;
    EXPECT_TRUE(host::parse_script(host::default_script, "default", d, error)) << error;
}

// Usage errors: a message and status 2, nothing run.
TEST(Headless, UsageErrors) {
    for (const char *args : {"--scale 1 --window", "--bogus", "--timeout 0", "--window --headless", "extra",
                             "--timeout abc"}) {
        fs::path work = scratch("usage");
        std::string cmd = std::string("timeout 20 " MODEX_DEMO " ") + args + " >/dev/null 2>'" +
                          (work / "stderr").string() + "'";
        int s = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(s) ? WEXITSTATUS(s) : -1, 2) << args;
        EXPECT_NE(slurp(work / "stderr").find("--help"), std::string::npos) << args;
    }
}

} // namespace
