// What a snapshot writes besides its picture, the machine's state and the
// planes picture, checked against the machine; and a run whose trace is
// written gives the same files as one without.
#include "runs.h"
#include "tests/support/machine.h"

#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "inspect/state_dump.h"
#include "inspect/trace_writer.h"
#include "mouse/mouse.h"
#include "platform/sim/machine.h"
#include "platform/ports.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/scanout.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>


namespace {

namespace fs = std::filesystem;

// "name  value" lines of the state text by name.
std::map<std::string, std::string> parse_state(const std::string &text) {
    std::map<std::string, std::string> m;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        EXPECT_GT(line.size(), 35u) << line;
        std::string name = line.substr(0, 34), value = line.substr(35);
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_EQ(m.count(name), 0u) << "twice: " << name;
        m[name] = value;
    }
    return m;
}

std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
}

hostio::Picture read_png(const fs::path &path) {
    hostio::Picture p;
    std::string error;
    if (!hostio::read_png(path, p, error))
        ADD_FAILURE() << error;
    return p;
}

// Every register of every block, the DAC and the mouse driver, by name,
// as the machine holds them (each set to a value of its own first).
TEST(MachineState, EveryRegisterByNameAndValue) {
    test::reset_program_state();
    sim::power_on();
    setmodex();
    sim::Vga &v = sim::pc().vga;
    for (int i = 0; i < 5; i++) v.seq[i] = static_cast<uint8_t>(0x10 + i);
    for (int i = 0; i < 9; i++) v.gc[i] = static_cast<uint8_t>(0x20 + i);
    for (int i = 0; i < 25; i++) v.crtc[i] = static_cast<uint8_t>(0x40 + i);
    for (int i = 0; i < 21; i++) v.ac[i] = static_cast<uint8_t>(0x60 + i);
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) v.dac[i][k] = static_cast<uint8_t>((i + k) & 0x3F);
    v.misc = 0xE7;
    v.dac_write_index = 0x12;
    v.latch[0] = 1, v.latch[1] = 2, v.latch[2] = 3, v.latch[3] = 4;
    sim::MouseDriver &m = sim::pc().mouse;
    m.x = 17, m.y = -3, m.min_x = 1, m.max_x = 300, m.mask = 0x2B, m.handler = {0xF000, 0xE004};

    std::map<std::string, std::string> s = parse_state(inspect::machine_state(sim::pc()));
    std::map<std::string, std::string> want = {
        {"Misc Output", "E7"},          {"SEQ 02 Map Mask", "12"},         {"SEQ 04 Memory Mode", "14"},
        {"GC 08 Bit Mask", "28"},       {"GC 05 Graphics Mode", "25"},     {"CRTC 13 Offset", "53"},
        {"CRTC 18 Line Compare", "58"}, {"AC 10 Mode Control", "70"},      {"AC 14 Color Select", "74"},
        {"DAC write index", "12"},      {"Latches", "01 02 03 04"},        {"position", "17 -3"},
        {"horizontal range", "1 300"},  {"event mask", "2B"},              {"handler", "F000:E004"},
    };
    for (const auto &[name, value] : want)
        EXPECT_EQ(s[name], value) << name;
    // every one of each block, by its index
    auto count = [&](const std::string &prefix) {
        int n = 0;
        for (const auto &[name, value] : s)
            if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 2 && name[prefix.size() + 2] == ' ')
                n++;
        return n;
    };
    EXPECT_EQ(count("SEQ "), 5);
    EXPECT_EQ(count("GC "), 9);
    EXPECT_EQ(count("CRTC "), 25);
    EXPECT_EQ(count("AC "), 21);
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(s["DAC " + hex2(i)], hex2(v.dac[i][0]) + " " + hex2(v.dac[i][1]) + " " + hex2(v.dac[i][2]));
    for (int i = 0; i < 25; i++)
        EXPECT_EQ(s.count("CRTC " + hex2(i) + " " + sim::vga_register(sim::VgaBlock::Crtc, i).name),
                  1u)
            << i;
}

// Each device's own section of the state file, under its heading: one
// change of its state by what a program does shows there and nowhere else.
std::map<std::string, std::map<std::string, std::string>> state_sections(const std::string &text) {
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::stringstream in(text);
    std::string heading;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0)
            heading = line.substr(2);
        else if (line.size() > 35)
            sections[heading][line.substr(0, line.find_last_not_of(' ', 33) + 1)] = line.substr(35);
    }
    return sections;
}

TEST(MachineState, EachDeviceShowsItsChangeInItsSection) {
    struct Case {
        const char *section, *name;
        std::function<void()> change;
        const char *after;
    } cases[] = {
        {"8254 timer", "PIT channel 2 control",
         [] { outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_ACCESS_LOW | PIT_MODE0); },
         "90: mode 0 (interrupt on terminal count), low byte, binary"},
        {"8254 timer", "PIT channel 0 latched",
         [] {
             outportb(PIT_CONTROL, PIT_READ_BACK | PIT_READ_BACK_NO_COUNT | pit_read_back_channel(0));
         },
         "status B6 "},  // mode 3, OUT high in the count's first half
        {"8259A interrupt controller", "PIC mask (IMR)", [] { outportb(PIC_DATA, 0xA5); }, "A5"},
        {"8259A interrupt controller", "PIC port 20h reads", [] { outportb(PIC_COMMAND, 0x0B); }, "ISR"},
        {"8042 keyboard controller", "KBC output buffer",
         [] {
             outportb(PIC_DATA, 0xFF);  // the BIOS's INT 09h does not take the byte
             sim::key_event(sim::pc(), 0x1E, true);
         },
         "1E (full)"},
        {"BIOS keyboard", "BIOS keys waiting", [] { sim::key_event(sim::pc(), 0x1E, true); delay(5); }, "1E61"},
        {"PC speaker", "port 61h as written", [] { outportb(SYSTEM_CONTROL, SC_SPEAKER_DATA); },
         "02: channel 2's gate off, speaker data on"},
        {"DOS files", "DOS files open",
         [] {
             uint16_t h;
             doscreate("STATE.TXT", 0, &h);
         },
         "1"},
        {"Mouse driver", "event mask", [] { REGS r = {}; r.ax = 0x0C; r.cx = 0x14; int86(0x33, &r); }, "14"},
    };
    std::filesystem::path dir = test::scratch("modex-state-test", "sections");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::reset_program_state();
        sim::power_on();
        sim::pc().files.set_folder(dir.string(), false);
        auto before = state_sections(inspect::machine_state(sim::pc()));
        ASSERT_TRUE(before[c.section].count(c.name)) << "no line in " << c.section;
        c.change();
        auto after = state_sections(inspect::machine_state(sim::pc()));
        EXPECT_NE(before[c.section][c.name], c.after) << "already so at power-on";
        EXPECT_EQ(after[c.section][c.name], c.after);
    }
}

// The planes picture: each byte of each plane one pixel in its DAC colour
// where the layout puts it; each row's bar marks it.
::testing::AssertionResult planes_show(const hostio::Picture &p, const sim::Vga &v) {
    using L = inspect::PlanesLayout;
    if (p.width != L::width || p.height != L::height)
        return ::testing::AssertionFailure() << p.width << "x" << p.height;
    std::vector<bool> shown = inspect::displayed_offsets(v);
    int wrong = 0;
    for (int plane = 0; plane < 4; plane++)
        for (uint32_t off = 0; off < 65536; off++) {
            uint8_t b = v.planes[plane][off];
            const uint8_t *px = p.at(L::x(plane, static_cast<uint16_t>(off)), L::y(static_cast<uint16_t>(off)));
            for (int k = 0; k < 3; k++)
                if (px[k] != sim::expand6(v.dac[b][k]) && wrong++ < 3)
                    ADD_FAILURE() << "plane " << plane << " offset " << off;
        }
    for (int plane = 0; plane < 4; plane++)
        for (int r = 0; r < L::rows; r++) {
            bool page = false, mouse = r == 0xFF9B / 80 || r == 0xFFB6 / 80;
            for (int k = 0; k < 80 && r * 80 + k < 65536; k++)
                page = page || shown[r * 80 + k];
            const uint8_t *mark = mouse ? inspect::mark_mouse : page ? inspect::mark_page : inspect::mark_offscreen;
            if (!std::equal(mark, mark + 3, p.at(L::bar_x(plane), L::top + r)) && wrong++ < 6)
                ADD_FAILURE() << "bar of plane " << plane << " row " << r;
        }
    return wrong ? ::testing::AssertionFailure() << wrong << " pixels wrong" : ::testing::AssertionSuccess();
}

TEST(PlanesPicture, EveryByteAndTheMarks) {
    sim::power_on();
    setmodex();
    sim::Vga &v = sim::pc().vga;
    for (int p = 0; p < 4; p++)
        for (uint32_t o = 0; o < 65536; o++)
            v.planes[p][o] = static_cast<uint8_t>(o * 7 + p * 61 + (o >> 8));
    for (uint16_t start : {0, 80 * 240, 1234}) {  // a second page; an odd start address
        v.crtc[0x0C] = static_cast<uint8_t>(start >> 8);
        v.crtc[0x0D] = static_cast<uint8_t>(start);
        std::vector<bool> shown = inspect::displayed_offsets(v);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 80 * 240) << start;
        EXPECT_TRUE(shown[start] && shown[start + 80 * 240 - 1] && !shown[start + 80 * 240]) << start;
        EXPECT_TRUE(planes_show(inspect::planes_picture(sim::pc()), v)) << start;
    }
    sim::power_on();  // text mode: no page of the planes shown as pixels
    std::vector<bool> shown = inspect::displayed_offsets(sim::pc().vga);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), 0);
}

// After a split the rows below it show the planes from offset 0: the
// displayed offsets are the top part's rows from the start address and the
// bottom part's rows from 0, as many as the scanout shows of each.
TEST(PlanesPicture, DisplayedOffsetsAroundTheSplit) {
    struct Case {
        int16_t split;   // the first pixel row below the split
        uint16_t start;  // start address of the top part
    };
    const Case cases[] = {{120, 0}, {120, 80 * 240}, {60, 80 * 240}, {200, 1234}, {1, 0}};
    for (const Case &c : cases) {
        sim::power_on();
        setmodex();
        xsplitscreen(c.split);
        sim::Vga &v = sim::pc().vga;
        for (int p = 0; p < 4; p++)
            for (uint32_t o = 0; o < 65536; o++)
                v.planes[p][o] = static_cast<uint8_t>(o * 7 + p * 61 + (o >> 8));
        v.crtc[0x0C] = static_cast<uint8_t>(c.start >> 8);
        v.crtc[0x0D] = static_cast<uint8_t>(c.start);
        // the scanout: the split's first row is memory row 0, the row above
        // it the top part's last
        sim::Frame f = sim::scanout(v);
        ASSERT_EQ(f.height, 240);
        uint16_t above = static_cast<uint16_t>(c.start + (c.split - 1) * 80);
        for (int x = 0; x < 320; x++) {
            ASSERT_EQ(f.at(x, c.split), v.planes[x & 3][x >> 2]) << c.split << " " << x;
            ASSERT_EQ(f.at(x, c.split - 1), v.planes[x & 3][static_cast<uint16_t>(above + (x >> 2))])
                << c.split << " " << x;
        }
        std::vector<bool> want(65536, false);
        for (int o = 0; o < c.split * 80; o++)
            want[static_cast<uint16_t>(c.start + o)] = true;
        for (int o = 0; o < (240 - c.split) * 80; o++)
            want[static_cast<size_t>(o)] = true;
        std::vector<bool> shown = inspect::displayed_offsets(v);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), true), std::count(want.begin(), want.end(), true))
            << "split " << c.split << " start " << c.start;
        EXPECT_TRUE(shown == want) << "split " << c.split << " start " << c.start;
    }
}

// The demo's snapshot after the first click: its state and planes agree
// with the machine the picture was taken of.
TEST(DemoSnapshot, StateAndPlanesOfTheShownCursor) {
    diag::Outcome r = diag::run_binary(MODEX_DEMO, {}, nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> s = parse_state(diag::slurp(r.dir / "shape-1.state.txt"));
    const std::map<std::string, std::string> want = {
        {"Misc Output", "E3"},          {"SEQ 02 Map Mask", "0F"},   {"SEQ 04 Memory Mode", "06"},
        {"GC 08 Bit Mask", "FF"},       {"CRTC 06 Vertical Total", "0D"}, {"CRTC 09 Maximum Scan Line", "41"},
        {"CRTC 12 Vertical Display End", "DF"}, {"CRTC 17 Mode Control", "E3"}, {"CRTC 13 Offset", "28"},
        {"DAC 91", "3F 3F 3F"},         {"DAC 07", "2A 2A 2A"},      {"present", "yes"},
        {"position", "150 150"},        {"event mask", "2B"},        {"cursshown", "1"},
        {"cursshape", "1"},             {"mousex mousey", "150 150"}, {"CURSCOLOR planes 0-3", "07 07 07 07"},
    };
    for (const auto &[name, value] : want)
        EXPECT_EQ(s[name], value) << name;

    // the planes picture against the snapshot's frame: the displayed page
    // pixel for pixel, CURSCOLOR in the cursor's colour in every plane
    using L = inspect::PlanesLayout;
    hostio::Picture planes = read_png(r.dir / "shape-1.planes.png"), frame = read_png(r.dir / "shape-1.png");
    ASSERT_EQ(planes.width, L::width);
    ASSERT_EQ(frame.width, 320);
    int wrong = 0;
    for (int plane = 0; plane < 4; plane++) {
        for (int off = 0; off < 80 * 240; off++) {
            const uint8_t *a = planes.at(L::x(plane, static_cast<uint16_t>(off)), L::y(static_cast<uint16_t>(off)));
            const uint8_t *b = frame.at(4 * (off % 80) + plane, off / 80);
            if (!std::equal(a, a + 3, b))
                wrong++;
        }
        const uint8_t *c = planes.at(L::x(plane, CURSCOLOR), L::y(CURSCOLOR));
        EXPECT_EQ(c[0], 0xAA);
        EXPECT_TRUE(std::equal(inspect::mark_page, inspect::mark_page + 3, planes.at(L::bar_x(plane), L::top)));
        EXPECT_TRUE(std::equal(inspect::mark_mouse, inspect::mark_mouse + 3,
                               planes.at(L::bar_x(plane), L::y(SAVEAREA))));
    }
    EXPECT_EQ(wrong, 0);
}

// The same files with and without a trace: the trace only looks. The
// trace names the user's main, the libraries' routines and the handler.
TEST(Trace, ChangesNothingOfTheRun) {
    diag::Outcome plain = diag::run_binary(MODEX_DEMO, {}, nullptr);
    fs::path trace = plain.dir.parent_path() / "trace.txt";
    diag::Outcome traced = diag::run_binary(MODEX_DEMO, {"--trace", trace.string()}, nullptr);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(traced.status, 0) << traced.err;
    int files = 0;
    for (const auto &e : fs::directory_iterator(plain.dir)) {
        SCOPED_TRACE(e.path().filename());
        fs::path other = traced.dir / e.path().filename();
        ASSERT_TRUE(fs::exists(other));
        EXPECT_TRUE(diag::slurp(e.path()) == diag::slurp(other));
        files++;
    }
    EXPECT_EQ(files, 2 + 3 * 4);  // final.png, demo.gif; three files a snapshot
    std::string t = diag::slurp(trace);
    for (const char *line : {"\twait\t-\tEA60\t-\tmain\tmain\n",
                             "\tout16\t3CE\t0008\tGC 08 Bit Mask\tMCursorDisplay\tmain > mshowcursor > MCursorDisplay\n",
                             "\tint\t33\t000C\t-\tminitialize\tmain > minitialize\n",
                             "\tint\t10\t0013\t-\tsetmode\tmain > setmodex\n"})
        EXPECT_NE(t.find(line), std::string::npos) << line;
}

// A signal that ends the run removes the trace begun, as the runner's other
// unfinished files: the run is stopped once the trace file is seen.
TEST(Trace, RemovedWhenASignalEndsTheRun) {
    fs::path work = fs::temp_directory_path() / ("modex-inspect-signal-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "long.mouse") << "1 move 10 10\n600 press right\n";
    std::string out = (work / "out").string(), script = (work / "long.mouse").string(),
                trace = (work / "trace.txt").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(MODEX_DEMO, MODEX_DEMO, "--headless", "--out", out.c_str(), "--mouse", script.c_str(), "--trace",
              trace.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    auto begun = [&] {
        for (const auto &e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind("trace.txt.", 0) == 0)
                return true;
        return false;
    };
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = begun()); i++)  // at most 30 s
        usleep(10000);
    kill(child, SIGINT);
    int s = 0;
    waitpid(child, &s, 0);
    ASSERT_TRUE(seen) << "no trace file begun within 30 s";
    ASSERT_TRUE(WIFEXITED(s));
    EXPECT_EQ(WEXITSTATUS(s), 128 + SIGINT);
    EXPECT_FALSE(begun());
    EXPECT_FALSE(fs::exists(trace));
    fs::remove_all(work);
}

// A trace named as one of the run's own outputs would be overwritten by it,
// or overwrite it: refused before the run, whatever the folder holds. A
// trace in a folder the run makes is written there.
TEST(Trace, NotOneOfTheRunsOwnOutputs) {
    fs::path work = test::scratch("modex-inspect-outputs", "run");
    fs::path out = work / "out";
    const std::vector<std::string> outputs = {"final.png",         "demo.gif",         "demo.wav",
                                              "shape-1.png",       "shape-1.state.txt", "shape-1.planes.png",
                                              "final.png.part",    "demo.gif.part"};
    for (const std::string &name : outputs) {
        // the default script, whose snapshots are shape-0, shape-1, ...
        diag::Outcome r = diag::run_binary(MODEX_DEMO, {"--out", out.string(), "--trace", (out / name).string()},
                                           nullptr);
        EXPECT_EQ(r.status, 125) << name;
        EXPECT_NE(r.err.find("--trace names " + (out / name).string() + ", which the run writes itself"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(out / "final.png")) << name;
    }
    // through another spelling of the folder, once it exists
    fs::create_directories(out);
    diag::Outcome r = diag::run_binary(
        MODEX_DEMO, {"--out", out.string(), "--trace", (work / "." / "out" / "demo.gif").string()}, nullptr);
    EXPECT_EQ(r.status, 125) << r.err;
    fs::remove_all(out);

    fs::path trace = out / "trace.txt";
    r = diag::run_binary(MODEX_DEMO, {"--out", out.string(), "--trace", trace.string()}, nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    // the whole trace, its runs and repeats one access a line
    uint64_t text = 0;
    std::ifstream in(trace);
    for (std::string line, expanded; std::getline(in, line); expanded.clear()) {
        ASSERT_TRUE(inspect::expand_trace_line(line, expanded)) << line;
        text += expanded.size();
    }
    EXPECT_GT(text, 1000000u);
    EXPECT_TRUE(fs::exists(out / "final.png"));
    EXPECT_TRUE(fs::exists(out / "demo.gif"));
}

// --trace-only and the time window through the runner's options; bad
// values refused before anything runs.
TEST(Trace, OptionsOfTheRunner) {
    diag::Outcome r0 = diag::run_binary(MODEX_DEMO, {}, nullptr);
    fs::path trace = r0.dir.parent_path() / "ports.txt";
    diag::Outcome r = diag::run_binary(
        MODEX_DEMO, {"--trace", trace.string(), "--trace-only", "vga", "--trace-from", "4.5", "--trace-to", "5.5"},
        nullptr);
    ASSERT_EQ(r.status, 0) << r.err;
    std::stringstream in(diag::slurp(trace));
    int lines = 0;
    for (std::string line; std::getline(in, line); lines++) {
        std::string time = line.substr(0, line.find('\t'));
        double us = std::stod(time);
        EXPECT_GE(us, 4.5e6);
        EXPECT_LT(us, 5.5e6);
        std::string op = line.substr(time.size() + 1, line.find('\t', time.size() + 1) - time.size() - 1);
        EXPECT_TRUE(op == "out8" || op == "out16" || op == "in8") << line;
    }
    EXPECT_GT(lines, 50);  // the cursor's moves and the click
    const std::vector<std::vector<std::string>> bad = {
        {"--trace-only", "ports"},                          // without --trace
        {"--trace", trace.string(), "--trace-only", "x"},   // unknown kind
        {"--trace", trace.string(), "--trace-from", "2", "--trace-to", "1"},
        {"--trace", trace.string(), "--trace-to", "soon"},
        {"--strict", "--no-check"},
        {"--trace", "/nonexistent-dir/trace.txt"},
        {"--trace", fs::temp_directory_path().string()},  // a folder
    };
    for (const auto &args : bad) {
        diag::Outcome b = diag::run_binary(MODEX_DEMO, args, nullptr);
        EXPECT_NE(b.status, 0) << args[0];
        EXPECT_FALSE(fs::exists(b.dir / "demo.gif")) << args[0];
    }
}

} // namespace
