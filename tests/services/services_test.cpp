// The BIOS's and DOS's services that programs call on the virtual PC:
// DOS's files in the run's folder (and nowhere else), the clock of INT
// 0x1A and of DOS, INT 0x21's other functions, the mouse driver's
// counters, and the warning for a service the machine lacks.
#include "tests/support/files.h"
#include "tests/support/machine.h"

#include "platform/sim/calendar.h"
#include "platform/sim/calls.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/system_bios.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using test::slurp;

// A powered-on machine whose DOS files are in a fresh folder "run" inside
// a fresh scratch folder (so that what lies beside the run's folder can be
// checked untouched); warnings collected.
class Services : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::power_on();
        const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
        top_ = fs::temp_directory_path() /
               ("modex-services-" + std::to_string(getpid()) + "-" + t->name());
        fs::remove_all(top_);
        dir_ = top_ / "run";
        fs::create_directories(dir_);
        sim::pc().files.set_folder(dir_.string(), false);
        sim::pc().warn = [this](const std::string &w) { warnings_.push_back(w); };
        sim::pc().output = [this](const char *s, size_t n) { out_.append(s, n); };
    }
    void TearDown() override {
        sim::pc().files.before_open = nullptr;
        sim::pc().files.close_all();
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(top_, ignored);
    }

    fs::path top_, dir_;
    std::vector<std::string> warnings_;
    std::string out_;
};

// INT 0x21 through int86() with the name at DS:DX in far memory.
REGS dos_named(uint16_t ax, const char *name, uint16_t cx = 0) {
    for (size_t i = 0; i <= std::strlen(name); i++)
        sim::pc().poke_physical(0x30000 + static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
    REGS r = {};
    r.ax = ax;
    r.cx = cx;
    r.ds = 0x3000;
    r.dx = 0x0000;
    int86(0x21, &r);
    return r;
}

// The file calls through platform/pc.h, one table of steps with their
// results: each call's error code, and what it gave back.
TEST_F(Services, FileCallsAnswerAsDos) {
    uint16_t h = 0, g = 0, done = 0;
    uint32_t at = 0;
    char buffer[16] = {};
    EXPECT_EQ(doscreate("HELLO.TXT", 0, &h), 0);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(doswrite(h, "123", 3, &done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(slurp(dir_ / "HELLO.TXT"), "123") << "written at once, under the DOS name";

    struct Step {
        const char *what;
        uint16_t error;
    };
    // names are case-insensitive, found as the folder has them
    EXPECT_EQ(dosopen("hello.txt", 0, &h), 0);
    const Step steps[] = {
        {"read", dosread(h, buffer, sizeof buffer, &done)},
        {"write to a file open for reading", doswrite(h, "x", 1, &done)},
        {"seek to the end", dosseek(h, 0, 2, &at)},
    };
    EXPECT_EQ(steps[0].error, 0);
    EXPECT_EQ(std::string(buffer, 3), "123");
    EXPECT_EQ(steps[1].error, 5) << steps[1].what;
    EXPECT_EQ(steps[2].error, 0);
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(dosseek(h, 10, 0, &at), 0) << "past the end";
    EXPECT_EQ(at, 10u);
    EXPECT_EQ(dosseek(h, -2, 1, &at), 0) << "back from here";
    EXPECT_EQ(at, 8u);
    EXPECT_EQ(dosseek(h, -20, 1, &at), 0) << "before the start: where it was";
    EXPECT_EQ(at, 8u);
    EXPECT_EQ(dosseek(h, 0, 3, &at), 1) << "no such origin";
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(dosclose(h), 6) << "closed twice";

    // write, seek back, overwrite, read back
    EXPECT_EQ(dosopen("C:\\HELLO.TXT", 2, &g), 0);
    EXPECT_EQ(dosseek(g, 1, 0, &at), 0);
    EXPECT_EQ(doswrite(g, "AB", 2, &done), 0);
    EXPECT_EQ(dosseek(g, 0, 0, &at), 0);
    EXPECT_EQ(dosread(g, buffer, 10, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "1AB");
    EXPECT_EQ(dosread(g, buffer, 10, &done), 0);
    EXPECT_EQ(done, 0) << "at the end";
    EXPECT_EQ(dosclose(g), 0);

    const struct {
        const char *what;
        uint16_t got, error;
    } failures[] = {
        {"open a missing file", dosopen("MISSING.TXT", 0, &h), 2},
        {"open in a missing folder", dosopen("NODIR\\X.TXT", 0, &h), 3},
        {"open with mode 3", dosopen("HELLO.TXT", 3, &h), 12},
        {"delete a missing file", dosdelete("MISSING.TXT"), 2},
        {"a name longer than 8.3", dosopen("TOOLONGNAME.TXT", 0, &h), 3},
        {"read from no handle", dosread(9, buffer, 1, &done), 6},
        {"close a standard handle that is not open", dosclose(0), 6},
    };
    for (const auto &f : failures)
        EXPECT_EQ(f.got, f.error) << f.what;
    EXPECT_TRUE(warnings_.empty());

    EXPECT_EQ(dosdelete("hello.txt"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "HELLO.TXT"));
}

TEST_F(Services, FilesInSubfoldersAndOutputHandles) {
    fs::create_directories(dir_ / "sub");
    uint16_t h = 0, done = 0;
    EXPECT_EQ(doscreate("SUB\\A.TXT", 0, &h), 0);
    EXPECT_EQ(doswrite(h, "a", 1, &done), 0);
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(slurp(dir_ / "sub" / "A.TXT"), "a");
    EXPECT_EQ(doswrite(1, "out", 3, &done), 0);
    EXPECT_EQ(out_, "out");
}

TEST_F(Services, TooManyOpenFiles) {
    uint16_t h = 0;
    ASSERT_EQ(doscreate("F.TXT", 0, &h), 0);
    std::vector<uint16_t> open = {h};
    for (int i = 0; i < 14; i++) {
        ASSERT_EQ(dosopen("F.TXT", 0, &h), 0) << i;
        open.push_back(h);
    }
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 4);
    EXPECT_EQ(doscreate("G.TXT", 0, &h), 4);
    EXPECT_FALSE(fs::exists(dir_ / "G.TXT"));
    EXPECT_EQ(dosclose(open.back()), 0);
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 0) << "a handle free again";
    EXPECT_EQ(h, open.back());
}

TEST_F(Services, ReadOnlyFiles) {
    uint16_t h = 0, done = 0;
    ASSERT_EQ(doscreate("RO.TXT", 0x01, &h), 0);
    EXPECT_EQ(doswrite(h, "x", 1, &done), 0) << "the creating handle writes";
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(dosopen("RO.TXT", 1, &h), 5);
    EXPECT_EQ(dosopen("RO.TXT", 2, &h), 5);
    EXPECT_EQ(doscreate("RO.TXT", 0, &h), 5);
    EXPECT_EQ(dosdelete("RO.TXT"), 5);
    EXPECT_EQ(slurp(dir_ / "RO.TXT"), "x");
    EXPECT_EQ(dosopen("RO.TXT", 0, &h), 0);
    EXPECT_EQ(dosclose(h), 0);
}

// Names with an empty component (a trailing or a doubled backslash) name
// no file: DOS answers path not found, even where the name without it
// would be a file.
TEST_F(Services, EmptyComponentsNameNothing) {
    fs::create_directories(dir_ / "SUB");
    std::ofstream(dir_ / "A.TXT") << "a";
    std::ofstream(dir_ / "SUB" / "A.TXT") << "sub";
    for (const char *name : {"A.TXT\\", "SUB\\\\A.TXT", "SUB\\A.TXT\\"}) {
        SCOPED_TRACE(name);
        uint16_t h = 0xBEEF;
        EXPECT_EQ(dosopen(name, 0, &h), 3);
        EXPECT_EQ(doscreate(name, 0, &h), 3);
        EXPECT_EQ(dosdelete(name), 3);
        EXPECT_EQ(h, 0xBEEF) << "no handle given";
        REGS r = dos_named(0x3D00, name);
        EXPECT_EQ(r.flags & 1, 1);
        EXPECT_EQ(r.ax, 3);
    }
    EXPECT_EQ(slurp(dir_ / "A.TXT"), "a");
    EXPECT_EQ(slurp(dir_ / "SUB" / "A.TXT"), "sub");
    EXPECT_TRUE(warnings_.empty());
}

// A write of no bytes (INT 21h 40h with CX = 0) cuts the file at the
// position, or extends it there with zeros.
TEST_F(Services, WritingNothingSetsTheLength) {
    uint16_t h = 0, done = 0xBEEF;
    uint32_t at = 0;
    ASSERT_EQ(doscreate("CUT.TXT", 0, &h), 0);
    EXPECT_EQ(doswrite(h, "12345", 5, &done), 0);
    EXPECT_EQ(dosseek(h, 2, 0, &at), 0);
    EXPECT_EQ(doswrite(h, "", 0, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(slurp(dir_ / "CUT.TXT"), "12");
    EXPECT_EQ(dosseek(h, 4, 0, &at), 0);
    REGS r = {};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = 0;
    r.ds = 0x3000;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(slurp(dir_ / "CUT.TXT"), std::string("12\0\0", 4));
    EXPECT_EQ(dosclose(h), 0);
}

// INT 21h 42h takes the position in CX:DX and gives it back in DX:AX, high
// word in DX, for positions past 32 and 64 KB and past the end.
TEST_F(Services, SeekPositionsInDxAx) {
    REGS r = dos_named(0x3C00, "SEEK.BIN");
    ASSERT_EQ(r.flags & 1, 0);
    uint16_t h = r.ax;
    for (uint32_t to : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u, 0x12345u, 0x7FFFFu, 0x123456u}) {
        SCOPED_TRACE(to);
        r = {};
        r.ax = 0x4200;
        r.bx = h;
        r.cx = static_cast<uint16_t>(to >> 16);
        r.dx = static_cast<uint16_t>(to);
        int86(0x21, &r);
        EXPECT_EQ(r.flags & 1, 0);
        EXPECT_EQ(r.dx, to >> 16);
        EXPECT_EQ(r.ax, to & 0xFFFF);
        r = {};
        r.ax = 0x4201;  // from here: where it is
        r.bx = h;
        int86(0x21, &r);
        EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, to);
    }
    uint16_t done = 0;
    EXPECT_EQ(doswrite(h, "x", 1, &done), 0);
    r = {};
    r.ax = 0x4202;  // from the end
    r.bx = h;
    int86(0x21, &r);
    EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, 0x123457u);
    EXPECT_EQ(dosclose(h), 0);
}

// Names that would leave the folder: refused with access denied and a
// warning, nothing opened, created or removed outside.
TEST_F(Services, NamesOutsideTheFolderAreRefused) {
    std::ofstream(top_ / "OUTSIDE.TXT") << "keep";
    fs::create_directories(top_ / "elsewhere");
    fs::create_symlink(top_ / "OUTSIDE.TXT", dir_ / "LINK.TXT");
    fs::create_directory_symlink(top_ / "elsewhere", dir_ / "LDIR");
    std::string host = (top_ / "OUTSIDE.TXT").string();
    const struct {
        const char *name;
        const char *why;
    } names[] = {
        {"..\\OUTSIDE.TXT", "'..'"},
        {"../OUTSIDE.TXT", "'..'"},
        {"SUB\\..\\..\\OUTSIDE.TXT", "'..'"},
        {".\\X.TXT", "'.'"},
        {"D:\\OUTSIDE.TXT", "another drive"},
        {"a:X.TXT", "another drive"},
        {host.c_str(), "a host path"},
        {"LINK.TXT", "symbolic link"},
        {"link.txt", "symbolic link"},
        {"LDIR\\NEW.TXT", "symbolic link"},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        uint16_t h = 0xBEEF, done = 0;
        warnings_.clear();
        EXPECT_EQ(doscreate(n.name, 0, &h), 5);
        EXPECT_EQ(dosopen(n.name, 2, &h), 5);
        EXPECT_EQ(dosdelete(n.name), 5);
        EXPECT_EQ(h, 0xBEEF) << "no handle given";
        REGS r = dos_named(0x3C00, n.name);
        EXPECT_EQ(r.ax, 5);
        EXPECT_EQ(r.flags & 1, 1);
        ASSERT_EQ(warnings_.size(), 4u);
        for (const std::string &w : warnings_) {
            EXPECT_NE(w.find("access denied"), std::string::npos) << w;
            EXPECT_NE(w.find(n.why), std::string::npos) << w;
        }
        (void)done;
    }
    EXPECT_EQ(slurp(top_ / "OUTSIDE.TXT"), "keep");
    EXPECT_TRUE(fs::is_empty(top_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(top_ / "X.TXT"));
    std::vector<std::string> beside;
    for (const auto &e : fs::directory_iterator(top_))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"OUTSIDE.TXT", "elsewhere", "run"}));
    EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.TXT")) << "the link itself stays";
}

// A file swapped for a symbolic link after its name was looked up and
// before it is opened, as another process could do meanwhile: the open
// does not follow the link either.
TEST_F(Services, ALinkSwappedInBeforeTheOpenIsRefused) {
    std::ofstream(top_ / "OUTSIDE.TXT") << "keep";
    std::string outside = (top_ / "OUTSIDE.TXT").string();
    const struct {
        const char *what;
        uint16_t (*call)(const char *, uint16_t *);
    } calls[] = {
        {"open to write", [](const char *n, uint16_t *h) { return dosopen(n, 2, h); }},
        {"open to read", [](const char *n, uint16_t *h) { return dosopen(n, 0, h); }},
        {"create", [](const char *n, uint16_t *h) { return doscreate(n, 0, h); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir_ / "A.TXT") << "a";
        int swaps = 0;
        sim::pc().files.before_open = [&](int dir, const std::string &leaf) {
            swaps++;
            ASSERT_EQ(unlinkat(dir, leaf.c_str(), 0), 0);
            ASSERT_EQ(symlinkat(outside.c_str(), dir, leaf.c_str()), 0);
        };
        warnings_.clear();
        uint16_t h = 0xBEEF;
        EXPECT_EQ(c.call("A.TXT", &h), 5);
        EXPECT_EQ(h, 0xBEEF) << "no handle given";
        EXPECT_EQ(swaps, 1);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("symbolic link"), std::string::npos) << warnings_[0];
        sim::pc().files.before_open = nullptr;
        fs::remove(dir_ / "A.TXT");
    }
    EXPECT_EQ(slurp(top_ / "OUTSIDE.TXT"), "keep");
}

// INT 0x21 through int86(): the file calls with DS:DX, carry and the
// error code, and the other functions the machine serves.
TEST_F(Services, Int21ThroughInt86) {
    REGS r = dos_named(0x3C00, "DATA.BIN");
    ASSERT_EQ(r.flags & 1, 0);
    uint16_t h = r.ax;
    const char data[] = "abc";
    for (int i = 0; i < 3; i++)
        sim::pc().poke_physical(0x30100 + static_cast<uint32_t>(i), static_cast<uint8_t>(data[i]));
    r = {};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = 3;
    r.ds = 0x3000;
    r.dx = 0x0100;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(r.ax, 3);
    r = {};
    r.ax = 0x4200;
    r.bx = h;
    r.cx = 0;
    r.dx = 1;
    int86(0x21, &r);
    EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, 1u);
    r = {};
    r.ax = 0x3F00;
    r.bx = h;
    r.cx = 8;
    r.ds = 0x3000;
    r.dx = 0x0200;
    int86(0x21, &r);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(sim::pc().memory[0x30200], 'b');
    EXPECT_EQ(sim::pc().memory[0x30201], 'c');
    r = {};
    r.ax = 0x3E00;
    r.bx = h;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(slurp(dir_ / "DATA.BIN"), "abc");

    r = dos_named(0x3D00, "NOPE.BIN");
    EXPECT_EQ(r.flags & 1, 1);
    EXPECT_EQ(r.ax, 2);

    struct Call {
        const char *what;
        uint16_t ax, dx;
        uint16_t want_ax, want_bx, want_cx;
    };
    const Call calls[] = {
        {"02h a character", 0x0241, 0x0041, 0x0241, 0, 0},
        {"30h the version, BH the OEM number", 0x3000, 0, 0x0005, 0xFF00, 0x0000},
        {"30h with AL=01h: BH the version flags", 0x3001, 0, 0x0005, 0x0000, 0x0000},
    };
    for (const Call &c : calls) {
        r = {};
        r.ax = c.ax;
        r.dx = c.dx;
        int86(0x21, &r);
        EXPECT_EQ(r.ax, c.want_ax) << c.what;
        EXPECT_EQ(r.bx, c.want_bx) << c.what;
        EXPECT_EQ(r.cx, c.want_cx) << c.what;
        EXPECT_EQ(r.flags & 1, 0) << c.what;
    }
    EXPECT_EQ(out_, "A");
    r = {};
    r.ax = 0x3510;
    int86(0x21, &r);
    EXPECT_EQ(r.es, sim::service_entry(0x10).seg);
    EXPECT_EQ(r.bx, sim::service_entry(0x10).off);
    r = {};
    r.ax = 0x4C07;
    try {
        int86(0x21, &r);
        ADD_FAILURE() << "4Ch returned";
    } catch (const sim::ProgramExit &e) {
        EXPECT_EQ(e.status, 7);
    }
}

// A DOS call from an interrupt handler while the program is inside one of
// its own: the interrupt comes at the INT of the program's dosread, and
// runs wholly before that read, as on a PC. The handler's calls, an
// int86() read into far memory and a doswrite(), use their own buffers;
// the program's read fills its own four bytes and nothing else.
namespace nested {
uint16_t other = 0, log = 0;
uint16_t read_error = 0xFFFF, read_done = 0, write_error = 0xFFFF;
void reads_far() {
    REGS r = {};
    r.ax = 0x3F00;
    r.bx = other;
    r.cx = 0xF000;
    r.ds = 0x3000;
    r.dx = 0x0000;
    int86(0x21, &r);
    read_error = (r.flags & 1) ? r.ax : 0;
    read_done = r.ax;
}
void writes() {
    uint16_t done = 0;
    write_error = doswrite(log, "tick", 4, &done);
}
} // namespace nested

TEST_F(Services, DosCallsFromAnInterruptHandlerUseTheirOwnBuffers) {
    std::ofstream(dir_ / "MAIN.TXT") << "main";
    std::ofstream(dir_ / "OTHER.TXT") << std::string(100, 'o');
    const struct {
        const char *what;
        INTHANDLER handler;
    } cases[] = {
        {"an int86() read of 0xF000 bytes to 3000:0000", nested::reads_far},
        {"a doswrite()", nested::writes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t h = 0;
        ASSERT_EQ(dosopen("MAIN.TXT", 0, &h), 0);
        ASSERT_EQ(dosopen("OTHER.TXT", 0, &nested::other), 0);
        ASSERT_EQ(doscreate("LOG.TXT", 0, &nested::log), 0);
        FARADDR vector0 = getvect(0);
        nested::read_error = nested::write_error = 0xFFFF;
        setvect(0x1C, interrupthandler(c.handler));
        // the timer's INT 0x1C, delivered at the next access: the read's INT
        sim::pc().interrupt_after(1, [] {
            REGS r = {};
            sim::pc().call_vector(0x1C, r);
        });
        char buffer[4 + 64];
        std::memset(buffer, '-', sizeof buffer);
        uint16_t done = 0;
        EXPECT_EQ(dosread(h, buffer, 4, &done), 0);
        EXPECT_EQ(done, 4);
        EXPECT_EQ(std::string(buffer, 4), "main");
        EXPECT_EQ(std::string(buffer + 4, 64), std::string(64, '-')) << "nothing past the program's four bytes";
        EXPECT_EQ(getvect(0).seg, vector0.seg) << "the vector table untouched";
        EXPECT_EQ(getvect(0).off, vector0.off);
        if (c.handler == nested::reads_far) {
            EXPECT_EQ(nested::read_error, 0);
            EXPECT_EQ(nested::read_done, 100);
            EXPECT_EQ(sim::pc().memory[0x30000], 'o');
            EXPECT_EQ(sim::pc().memory[0x30063], 'o');
        } else {
            EXPECT_EQ(nested::write_error, 0);
        }
        setvect(0x1C, sim::iret_entry);
        EXPECT_EQ(dosclose(h), 0);
        EXPECT_EQ(dosclose(nested::other), 0);
        EXPECT_EQ(dosclose(nested::log), 0);
    }
    EXPECT_EQ(slurp(dir_ / "LOG.TXT"), "tick");
}

// int86() file calls with DS:DX in video memory copy through the VGA, as
// the processor's moves of a PC's DOS do: a read into A000:0000 in mode
// 0x13 writes pixels, each a traced write; a write from there reads them.
TEST_F(Services, FileCallsWithABufferInVideoMemoryGoThroughTheVga) {
    REGS r = {};
    r.ax = 0x0013;
    int86(0x10, &r);
    std::ofstream(dir_ / "PIXELS.BIN") << "\x01\x02\x03\x04\x05\x06\x07\x08";
    r = dos_named(0x3D02, "PIXELS.BIN");
    ASSERT_EQ(r.flags & 1, 0);
    uint16_t h = r.ax;
    sim::pc().trace.clear();
    r = {};
    r.ax = 0x3F00;
    r.bx = h;
    r.cx = 8;
    r.ds = 0xA000;
    r.dx = 0x0010;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(r.ax, 8);
    size_t writes = 0;
    for (const sim::Access &a : sim::pc().trace.events)
        if (a.op == sim::Op::Write8 && a.seg == 0xA000 && a.addr == 0x10 + writes && a.value == writes + 1)
            writes++;
    EXPECT_EQ(writes, 8u) << "eight traced writes at A000:0010-0017";
    for (uint16_t i = 0; i < 8; i++)
        EXPECT_EQ(peekb(0xA000, static_cast<uint16_t>(0x10 + i)), i + 1) << "pixel " << i;

    // other pixels written by the program, then written to the file
    for (uint16_t i = 0; i < 4; i++)
        pokeb(0xA000, static_cast<uint16_t>(0x20 + i), static_cast<uint8_t>(0xC0 + i));
    r = {};
    r.ax = 0x4200;
    r.bx = h;
    int86(0x21, &r);
    r = {};
    r.ax = 0x4000;
    r.bx = h;
    r.cx = 4;
    r.ds = 0xA000;
    r.dx = 0x0020;
    int86(0x21, &r);
    EXPECT_EQ(r.ax, 4);
    r = {};
    r.ax = 0x3E00;
    r.bx = h;
    int86(0x21, &r);
    EXPECT_EQ(slurp(dir_ / "PIXELS.BIN"), "\xC0\xC1\xC2\xC3\x05\x06\x07\x08");
}

// The keyboard's functions go to INT 16h, the BIOS's keyboard or whatever
// the vector leads to; without a keyboard service they return as it does,
// unserved, with its warning.
TEST_F(Services, KeyboardFunctionsGoThroughInt16) {
    // the BIOS's keyboard: nothing typed, then 'k' (scan code 25h)
    REGS r = {};
    r.ax = 0x0B00;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 0x00) << "no key waiting";
    sim::key_event(sim::pc(), 0x25, true);
    sim::key_event(sim::pc(), 0x25, false);
    delay(5);  // the keyboard's bytes reach the BIOS
    r = {};
    r.ax = 0x0B00;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 0xFF) << "a key waiting";
    r = {};
    r.ax = 0x0100;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 'k');
    EXPECT_EQ(out_, "k") << "01h echoes";
    r = {};
    r.ax = 0x0600;
    r.dx = 0x00FF;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 0x0040, 0x0040) << "06h: none waiting";
    EXPECT_TRUE(warnings_.empty()) << warnings_[0];
    out_.clear();

    // a PC whose INT 16h is the BIOS's IRET: unserved, with its warning
    sim::pc().services[0x16] = nullptr;
    sim::pc().set_vector(0x16, sim::iret_entry);
    r = {};
    r.ax = 0x0B00;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 0x00) << "no key waiting";
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("INT 16h function 01h"), std::string::npos) << warnings_[0];

    // a keyboard of the test's own at INT 16h: one key, 'k'
    int left = 1;
    sim::pc().install_service(0x16, [&left](REGS &k) {
        if ((k.ax >> 8) == 0x01) {
            if (left)
                k.flags &= static_cast<uint16_t>(~0x0040);
            else
                k.flags |= 0x0040;
            k.ax = left ? 0x256B : k.ax;
        } else if ((k.ax >> 8) == 0x00) {
            k.ax = 0x256B;
            left = 0;
        }
    });
    r = {};
    r.ax = 0x0B00;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 0xFF) << "a key waiting";
    r = {};
    r.ax = 0x0100;
    int86(0x21, &r);
    EXPECT_EQ(r.ax & 0xFF, 'k');
    EXPECT_EQ(out_, "k") << "01h echoes";
    r = {};
    r.ax = 0x0600;
    r.dx = 0x00FF;
    int86(0x21, &r);
    EXPECT_EQ(r.flags & 0x0040, 0x0040) << "06h: none waiting";
}

// The BIOS's clock at midnight: the tick count back to 0 with the flag
// set, read and cleared by function 00h; the time and date in BCD.
TEST_F(Services, Int1AAcrossMidnight) {
    int64_t start = 0;
    ASSERT_TRUE(sim::parse_calendar("1999-12-31 23:59:59", start));
    sim::set_calendar(sim::pc(), start);
    REGS r = {};
    int86(0x1A, &r);
    uint32_t ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    EXPECT_EQ(ticks, static_cast<uint32_t>(86399ull * sim::ticks_per_day / 86400));
    EXPECT_EQ(r.ax & 0xFF, 0);
    r = {};
    r.ax = 0x0200;
    int86(0x1A, &r);
    EXPECT_EQ(r.cx, 0x2359);
    EXPECT_EQ(r.dx, 0x5900);

    sim::pc().wait(2'000'000'000);
    r = {};
    int86(0x1A, &r);
    ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    EXPECT_LT(ticks, 40u) << "counting from midnight";
    EXPECT_EQ(r.ax & 0xFF, 1) << "the midnight flag";
    r = {};
    int86(0x1A, &r);
    EXPECT_EQ(r.ax & 0xFF, 0) << "cleared by the read";
    r = {};
    r.ax = 0x0400;
    int86(0x1A, &r);
    EXPECT_EQ(r.cx, 0x2000);
    EXPECT_EQ(r.dx, 0x0101);
    r = {};
    r.ax = 0x2A00;
    int86(0x21, &r);
    EXPECT_EQ(r.cx, 2000);
    EXPECT_EQ(r.dx, 0x0101);
    EXPECT_EQ(r.ax & 0xFF, 6) << "a Saturday";
    r = {};
    r.ax = 0x2C00;
    int86(0x21, &r);
    EXPECT_EQ(r.cx, 0x0000) << "00:00, from the tick count";
    EXPECT_LE(r.dx >> 8, 1);
}

// Function 01h sets the tick count from CX:DX and clears the midnight
// flag; the count goes on from there.
TEST_F(Services, Int1ASetsTheTickCount) {
    sim::pc().memory[sim::bda_midnight_flag] = 1;
    REGS r = {};
    r.ax = 0x0100;
    r.cx = 0x0012;
    r.dx = 0x3456;
    int86(0x1A, &r);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(peek(0x40, 0x6C), 0x3456);
    EXPECT_EQ(peek(0x40, 0x6E), 0x0012);
    r = {};
    int86(0x1A, &r);
    EXPECT_EQ(static_cast<uint32_t>(r.cx) << 16 | r.dx, 0x123456u);
    EXPECT_EQ(r.ax & 0xFF, 0) << "the midnight flag cleared by the set";
    sim::pc().wait(1'000'000'000);
    r = {};
    int86(0x1A, &r);
    uint32_t later = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    EXPECT_GE(later, 0x123456u + 18);
    EXPECT_LE(later, 0x123456u + 19);
    EXPECT_TRUE(warnings_.empty());
}

// The calendar read by INT 1Ah 02h and 04h (BCD: CH hours, CL minutes, DH
// seconds; CX the year, DH the month, DL the day) and by DOS's 2Ah, and
// set by DOS's 2Bh: the date changes, the time of day goes on.
TEST_F(Services, DatesReadAndSet) {
    int64_t start = 0;
    ASSERT_TRUE(sim::parse_calendar("2024-03-15 13:45:30", start));
    sim::set_calendar(sim::pc(), start);
    auto call = [](uint8_t n, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
        REGS r = {};
        r.ax = ax;
        r.cx = cx;
        r.dx = dx;
        int86(n, &r);
        return r;
    };
    REGS r = call(0x1A, 0x0400);
    EXPECT_EQ(r.cx, 0x2024);
    EXPECT_EQ(r.dx, 0x0315) << "month in DH, day in DL";
    r = call(0x21, 0x2A00);
    EXPECT_EQ(r.cx, 2024);
    EXPECT_EQ(r.dx, 0x030F);
    EXPECT_EQ(r.ax & 0xFF, 5) << "a Friday";

    r = call(0x21, 0x2B00, 2025, 0x0C1F);  // 2025-12-31
    EXPECT_EQ(r.ax & 0xFF, 0x00);
    r = call(0x1A, 0x0400);
    EXPECT_EQ(r.cx, 0x2025);
    EXPECT_EQ(r.dx, 0x1231);
    r = call(0x1A, 0x0200);
    EXPECT_EQ(r.cx, 0x1345) << "the time of day kept";
    EXPECT_EQ(r.dx >> 8, 0x30);
    r = call(0x21, 0x2A00);
    EXPECT_EQ(r.cx, 2025);
    EXPECT_EQ(r.dx, 0x0C1F);
    EXPECT_EQ(r.ax & 0xFF, 3) << "a Wednesday";
    r = call(0x21, 0x2C00);
    EXPECT_EQ(r.cx, 0x0D2D) << "13:45 from the tick count";

    r = call(0x21, 0x2B00, 2025, 0x021E);  // 30 February
    EXPECT_EQ(r.ax & 0xFF, 0xFF);
    EXPECT_EQ(call(0x1A, 0x0400).dx, 0x1231) << "the date as it was";
}

TEST(Calendar, DatesParse) {
    const struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"2024-02-29", true},       {"2024-02-29 12:30", true}, {"2024-02-29T12:30:15", true},
        {"2023-02-29", false},      {"1979-12-31", false},      {"2100-01-01", false},
        {"2024-13-01", false},      {"2024-01-01 24:00", false}, {"2024-01-01 12:00:00x", false},
        {"", false},                {"yesterday", false},
    };
    for (const auto &c : cases) {
        int64_t s = 0;
        EXPECT_EQ(sim::parse_calendar(c.text, s), c.ok) << c.text;
    }
}

// A service the machine lacks: carry set, AX as it was, one warning per
// interrupt and function naming it and the caller.
TEST_F(Services, UnknownServicesWarnOnce) {
    const struct {
        uint8_t intno;
        uint16_t ax;
        const char *named;
    } calls[] = {
        {0x10, 0x4F02, "INT 10h function 4Fh (AX=4F02)"},
        {0x21, 0x9900, "INT 21h function 99h (AX=9900)"},
        {0x1A, 0x0300, "INT 1Ah function 03h (AX=0300)"},
        {0x33, 0x0024, "INT 33h function 0024h (AX=0024)"},
        {0x60, 0x1234, "INT 60h function 12h (AX=1234)"},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.named);
        for (int twice = 0; twice < 2; twice++) {
            warnings_.clear();
            REGS r = {};
            r.ax = c.ax;
            int86(c.intno, &r);
            EXPECT_EQ(r.ax, c.ax);
            EXPECT_EQ(r.flags & 1, 1);
            if (twice) {
                EXPECT_TRUE(warnings_.empty());
            } else {
                ASSERT_EQ(warnings_.size(), 1u);
                EXPECT_NE(warnings_[0].find(c.named), std::string::npos) << warnings_[0];
                EXPECT_NE(warnings_[0].find("called in"), std::string::npos) << warnings_[0];
            }
        }
    }
}

// Functions 05h and 06h: the presses and releases of a button since the
// last call with the position of the last; 0Bh the mickeys since the last.
TEST_F(Services, MouseCounters) {
    sim::Machine &m = sim::pc();
    auto mouse = [](uint16_t ax, uint16_t bx = 0) {
        REGS r = {};
        r.ax = ax;
        r.bx = bx;
        int86(0x33, &r);
        return r;
    };
    mouse(0x0000);
    sim::mouse_event(m, 10, 0, sim::MOUSE_LEFT);
    sim::mouse_event(m, 0, 0, 0);
    sim::mouse_event(m, 6, 4, sim::MOUSE_LEFT);
    sim::mouse_event(m, 0, 0, sim::MOUSE_LEFT | sim::MOUSE_RIGHT);
    const struct {
        const char *what;
        uint16_t ax, bx;
        uint16_t want_ax, want_bx, want_cx, want_dx;
    } steps[] = {
        {"left presses", 0x0005, 0, 0x0003, 2, 336, 102},
        {"left presses again: none since", 0x0005, 0, 0x0003, 0, 336, 102},
        {"left releases", 0x0006, 0, 0x0003, 1, 330, 100},
        {"right presses", 0x0005, 1, 0x0003, 1, 336, 102},
        {"middle presses", 0x0005, 2, 0x0003, 0, 0, 0},
    };
    for (const auto &s : steps) {
        REGS r = mouse(s.ax, s.bx);
        EXPECT_EQ(r.ax, s.want_ax) << s.what;
        EXPECT_EQ(r.bx, s.want_bx) << s.what;
        EXPECT_EQ(r.cx, s.want_cx) << s.what;
        EXPECT_EQ(r.dx, s.want_dx) << s.what;
    }
    REGS r = mouse(0x000B);
    EXPECT_EQ(r.cx, 16);
    EXPECT_EQ(r.dx, 4);
    r = mouse(0x000B);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
    sim::mouse_event(m, -3, 0, 0);
    r = mouse(0x000B);
    EXPECT_EQ(r.cx, static_cast<uint16_t>(-3));
    EXPECT_TRUE(warnings_.empty());
}

// The mouse library's routines that ask the driver: the position while
// the cursor is hidden, the clicks since the last call.
TEST_F(Services, MouseLibraryAsksTheDriver) {
    sim::Machine &m = sim::pc();
    setmodex();
    ASSERT_NE(minitialize(160, 120, 15), 0);
    mhidecursor();
    sim::mouse_move_to(m, 200, 50, 0);
    for (int i = 0; i < 3; i++) {
        sim::mouse_event(m, 0, 0, sim::MOUSE_RIGHT);
        sim::mouse_event(m, 0, 0, 0);
    }
    sim::mouse_event(m, 0, 0, sim::MOUSE_LEFT);
    int16_t x = 0, y = 0;
    EXPECT_EQ(mreadpos(&x, &y), sim::MOUSE_LEFT);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(mreadpos(nullptr, nullptr), sim::MOUSE_LEFT);
    // either place may be left out
    x = y = -1;
    EXPECT_EQ(mreadpos(nullptr, &y), sim::MOUSE_LEFT);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(mreadpos(&x, nullptr), sim::MOUSE_LEFT);
    EXPECT_EQ(x, 200);
    const struct {
        const char *what;
        uint16_t (*routine)(uint16_t, int16_t *, int16_t *);
        uint16_t button, count;
    } counts[] = {
        {"right presses", mpresses, 1, 3}, {"right presses again", mpresses, 1, 0},
        {"right releases", mreleases, 1, 3}, {"left presses", mpresses, 0, 1},
        {"left releases", mreleases, 0, 0},  {"middle presses", mpresses, 2, 0},
    };
    for (const auto &c : counts) {
        x = y = -1;
        EXPECT_EQ(c.routine(c.button, &x, &y), c.count) << c.what;
        if (c.count) {
            EXPECT_EQ(x, 200) << c.what;
            EXPECT_EQ(y, 50) << c.what;
        }
    }
    muninitialize();
}

} // namespace
