// The BIOS's and DOS's services that programs call on the virtual PC:
// DOS's files in the run's folder (and nowhere else), the clock of INT
// 0x1A and of DOS, INT 0x21's other functions, the mouse driver's
// counters, and the warning for a service the machine lacks.
#include "tests/support/files.h"
#include "tests/support/machine.h"

#include "platform/sim/calendar.h"
#include "platform/sim/calls.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/timer_bios.h"
#include "mouse/mouse.h"
#include "platform/sim/mouse_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // Warnings add up over a test, so a test that counts them for one call clears the list first.
    std::vector<std::string> warnings_;
    std::string out_;
};

// INT 0x21 through int86() with these registers, the others zero.
REGS int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t ds = 0) {
    REGS r = {};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.ds = ds;
    int86(0x21, &r);
    return r;
}

// INT 0x21 through int86() with the name at DS:DX in far memory.
REGS dos_named(uint16_t ax, const char *name, uint16_t cx = 0) {
    for (size_t i = 0; i <= std::strlen(name); i++)
        sim::pc().poke_physical(0x30000 + static_cast<uint32_t>(i), static_cast<uint8_t>(name[i]));
    return int21(ax, 0, cx, 0x0000, 0x3000);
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
    // before the start: allowed, the position negative, and the next read fails
    EXPECT_EQ(dosseek(h, -20, 1, &at), 0) << "before the start";
    EXPECT_EQ(at, 0xFFFFFFF4u) << "8 - 20";
    EXPECT_EQ(dosread(h, buffer, 4, &done), 5) << "a read before the start";
    EXPECT_EQ(dosseek(h, 13, 1, &at), 0) << "from there back into the file";
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(dosread(h, buffer, 4, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "23");
    EXPECT_EQ(dosseek(h, -4, 2, &at), 0) << "before the start from the end";
    EXPECT_EQ(at, 0xFFFFFFFFu);
    EXPECT_EQ(dosseek(h, 0, 1, &at), 0);
    EXPECT_EQ(at, 0xFFFFFFFFu) << "the pointer stays there";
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
    // The host's folder is in lower case and the program asks for SUB: the existing folder is
    // found whatever its case, while the new file takes the name as the program gave it.
    fs::create_directories(dir_ / "sub");
    uint16_t h = 0, done = 0;
    EXPECT_EQ(doscreate("SUB\\A.TXT", 0, &h), 0);
    EXPECT_EQ(doswrite(h, "a", 1, &done), 0);
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(slurp(dir_ / "sub" / "A.TXT"), "a");
    // Handle 1 is standard output, which needs no open and goes to the machine's output instead of
    // a file.
    EXPECT_EQ(doswrite(1, "out", 3, &done), 0);
    EXPECT_EQ(out_, "out");
}

TEST_F(Services, TooManyOpenFiles) {
    uint16_t h = 0;
    ASSERT_EQ(doscreate("F.TXT", 0, &h), 0);
    std::vector<uint16_t> open = {h};
    // One create and 14 opens make 15 files, which with the five standard handles fill DOS's usual
    // table of 20. The next open or create gets error 4, too many open files.
    for (int i = 0; i < 14; i++) {
        ASSERT_EQ(dosopen("F.TXT", 0, &h), 0) << i;
        open.push_back(h);
    }
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 4);
    EXPECT_EQ(doscreate("G.TXT", 0, &h), 4);
    // The create has to fail before it touches the folder, or an empty file would be left behind.
    EXPECT_FALSE(fs::exists(dir_ / "G.TXT"));
    EXPECT_EQ(dosclose(open.back()), 0);
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 0) << "a handle free again";
    // The handle just closed is the only free one, so it must be the one given out again.
    EXPECT_EQ(h, open.back());
}

TEST_F(Services, ReadOnlyFiles) {
    uint16_t h = 0, done = 0;
    // Attribute bit 0 marks the file read-only. It binds later opens, not the handle that the
    // create returns.
    ASSERT_EQ(doscreate("RO.TXT", 0x01, &h), 0);
    EXPECT_EQ(doswrite(h, "x", 1, &done), 0) << "the creating handle writes";
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(dosopen("RO.TXT", 1, &h), 5);
    EXPECT_EQ(dosopen("RO.TXT", 2, &h), 5);
    // Creating over an existing file would empty it, so this is refused as well; the contents
    // checked below show that nothing was cut.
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
    REGS r = int21(0x4000, h, 0, 0, 0x3000);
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
        r = int21(0x4200, h, static_cast<uint16_t>(to >> 16), static_cast<uint16_t>(to));
        EXPECT_EQ(r.flags & 1, 0);
        EXPECT_EQ(r.dx, to >> 16);
        EXPECT_EQ(r.ax, to & 0xFFFF);
        r = int21(0x4201, h);  // from here: where it is
        EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, to);
    }
    uint16_t done = 0;
    EXPECT_EQ(doswrite(h, "x", 1, &done), 0);
    r = int21(0x4202, h);  // from the end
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
        ASSERT_EQ(warnings_.size(), 1u) << "one warning for the name, not one for each call";
        for (const std::string &w : warnings_) {
            EXPECT_NE(w.find("access denied"), std::string::npos) << w;
            EXPECT_NE(w.find(n.why), std::string::npos) << w;
        }
        (void)done;
    }
    warnings_.clear();
    for (const auto &n : names) {
        uint16_t h = 0;
        EXPECT_EQ(dosopen(n.name, 0, &h), 5) << n.name;
    }
    EXPECT_TRUE(warnings_.empty()) << "each name warned about once: " << warnings_[0];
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
        uint16_t h = 0xBEEF;
        EXPECT_EQ(c.call("A.TXT", &h), 5);
        EXPECT_EQ(h, 0xBEEF) << "no handle given";
        EXPECT_EQ(swaps, 1);
        sim::pc().files.before_open = nullptr;
        fs::remove(dir_ / "A.TXT");
    }
    // the name refused three times, warned about once
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("symbolic link"), std::string::npos) << warnings_[0];
    EXPECT_EQ(slurp(top_ / "OUTSIDE.TXT"), "keep");
}

// DOS's device names, in any folder and under any extension: NUL takes
// writes and reads nothing, CON writes to standard output; the devices
// this PC lacks are refused with one warning each. None becomes a file.
TEST_F(Services, DeviceNamesAreDevicesNotFiles) {
    fs::create_directories(dir_ / "sub");
    const char *const nul[] = {"NUL", "nul", "NUL.DAT", "C:\\NUL", "\\nul.txt", "SUB\\NUL", "sub\\Nul.X"};
    for (const char *name : nul) {
        SCOPED_TRACE(name);
        uint16_t h = 0, done = 0;
        char buffer[8] = {};
        ASSERT_EQ(doscreate(name, 0, &h), 0);
        EXPECT_EQ(doswrite(h, "swallowed", 9, &done), 0);
        EXPECT_EQ(done, 9);
        EXPECT_EQ(dosread(h, buffer, sizeof buffer, &done), 0);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(dosclose(h), 0);
        ASSERT_EQ(dosopen(name, 2, &h), 0);
        EXPECT_EQ(doswrite(h, "x", 1, &done), 0);
        EXPECT_EQ(dosclose(h), 0);
        EXPECT_EQ(dosdelete(name), 5) << "a device is no file to delete";
    }
    const char *const con[] = {"CON", "CON.TXT", "C:\\con"};
    for (const char *name : con) {
        SCOPED_TRACE(name);
        uint16_t h = 0, done = 0;
        ASSERT_EQ(dosopen(name, 1, &h), 0);
        EXPECT_EQ(doswrite(h, "[", 1, &done), 0);
        EXPECT_EQ(dosclose(h), 0);
        ASSERT_EQ(doscreate(name, 0, &h), 0);
        EXPECT_EQ(doswrite(h, "]", 1, &done), 0);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(dosclose(h), 0);
    }
    EXPECT_EQ(out_, "[][][]") << "CON is standard output";
    EXPECT_TRUE(warnings_.empty());
    const char *const absent[] = {"PRN",  "AUX",  "CLOCK$", "COM1", "COM2", "COM3",
                                  "COM4", "LPT1", "LPT2",   "LPT3", "lpt1.dat", "SUB\\PRN.TXT"};
    for (const char *name : absent) {
        SCOPED_TRACE(name);
        uint16_t h = 0xBEEF;
        warnings_.clear();
        EXPECT_EQ(doscreate(name, 0, &h), 5);
        EXPECT_EQ(dosopen(name, 0, &h), 5);
        EXPECT_EQ(h, 0xBEEF);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find("a DOS device this PC does not have"), std::string::npos) << warnings_[0];
    }
    uint16_t h = 0;
    EXPECT_EQ(dosopen("NODIR\\NUL", 0, &h), 3) << "a device in a folder that is not there";
    std::vector<std::string> made;
    for (const auto &e : fs::recursive_directory_iterator(dir_))
        made.push_back(e.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string>{"sub"}) << "no file made";
}

// Runs call in a child process and gives its exit status, or -1 when it
// has not ended within 20 s (then killed): for calls that might block.
int bounded(const std::function<int()> &call) {
    pid_t child = fork();
    if (child == 0)
        _exit(call());
    for (int i = 0; i < 2000; i++) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// What is not a regular file in the folder, a FIFO and a socket, is
// refused with access denied before anything opens it, so that a FIFO
// without a writer does not block the open.
TEST_F(Services, FifosAndSocketsAreRefused) {
    ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0666), 0) << std::strerror(errno);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string path = (dir_ / "SOCK").string();
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0) << std::strerror(errno);
    for (const char *name : {"PIPE", "pipe", "SOCK"}) {
        SCOPED_TRACE(name);
        for (uint8_t mode : {0, 1, 2}) {
            int got = bounded([name, mode] {
                uint16_t h = 0;
                return dosopen(name, mode, &h);
            });
            EXPECT_EQ(got, 5) << "open with mode " << int(mode) << (got < 0 ? ": blocked for 20 s" : "");
        }
        EXPECT_EQ(bounded([name] {
                      uint16_t h = 0;
                      return doscreate(name, 0, &h);
                  }),
                  5);
        EXPECT_EQ(dosdelete(name), 5);
    }
    close(sock);
    EXPECT_TRUE(fs::is_fifo(dir_ / "PIPE"));
    EXPECT_TRUE(fs::is_socket(dir_ / "SOCK"));
}

// A device node in the folder is refused too (where the machine lets the
// test make one: mknod needs a privilege most users lack).
TEST_F(Services, DeviceNodesAreRefused) {
    if (mknod((dir_ / "DEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here (mknod: " << std::strerror(errno) << ")";
    uint16_t h = 0;
    EXPECT_EQ(dosopen("DEV", 0, &h), 5);
    EXPECT_EQ(dosopen("DEV", 2, &h), 5);
    EXPECT_EQ(doscreate("DEV", 0, &h), 5);
    EXPECT_EQ(dosdelete("DEV"), 5);
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("not a regular file"), std::string::npos) << warnings_[0];
}

// A file with other hard links shares its data with a name that may lie
// outside the folder: it is read-only. It reads; it is not opened for
// writing, made anew or deleted, and the file outside keeps its bytes.
TEST_F(Services, FilesWithOtherHardLinksAreReadOnly) {
    std::ofstream(top_ / "secret.txt") << "SECRET";
    if (link((top_ / "secret.txt").c_str(), (dir_ / "HARD").c_str()) != 0)
        GTEST_SKIP() << "cannot make a hard link here (link: " << std::strerror(errno) << ")";
    uint16_t h = 0, done = 0;
    char buffer[16] = {};
    ASSERT_EQ(dosopen("hard", 0, &h), 0);
    EXPECT_EQ(dosread(h, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "SECRET");
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(dosopen("HARD", 1, &h), 5);
    EXPECT_EQ(dosopen("HARD", 2, &h), 5);
    EXPECT_EQ(doscreate("HARD", 0, &h), 5);
    EXPECT_EQ(dosdelete("HARD"), 5);
    EXPECT_EQ(slurp(top_ / "secret.txt"), "SECRET");
    EXPECT_TRUE(fs::exists(dir_ / "HARD"));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("other hard links"), std::string::npos) << warnings_[0];
}

// The pointer is DOS's 32 bits: a file ends at 4 GiB - 1, a write there
// writes what fits and a seek past it fails, the pointer where it was.
TEST_F(Services, FilesEndBelowFourGiB) {
    uint16_t h = 0, done = 0;
    uint32_t at = 0;
    ASSERT_EQ(doscreate("BIG.BIN", 0, &h), 0);
    ASSERT_EQ(dosseek(h, static_cast<int32_t>(0xFFFFFFF0u), 0, &at), 0);
    EXPECT_EQ(at, 0xFFFFFFF0u);
    EXPECT_EQ(doswrite(h, "abcdefghijklmnopqrstuvwxyz", 26, &done), 0);
    EXPECT_EQ(done, 15) << "up to 4 GiB - 1";
    EXPECT_EQ(dosseek(h, 0, 1, &at), 0);
    EXPECT_EQ(at, 0xFFFFFFFFu);
    EXPECT_EQ(doswrite(h, "z", 1, &done), 0);
    EXPECT_EQ(done, 0) << "nothing fits";
    EXPECT_EQ(fs::file_size(dir_ / "BIG.BIN"), 0xFFFFFFFFull);
    EXPECT_EQ(dosseek(h, 0x19, 0, &at), 0);
    EXPECT_EQ(dosseek(h, 0x7FFFFFFF, 1, &at), 0);
    EXPECT_EQ(at, 0x80000018u);
    EXPECT_EQ(dosseek(h, 0x7FFFFFFF, 1, &at), 1) << "past 4 GiB - 1";
    EXPECT_EQ(dosseek(h, 1, 2, &at), 1) << "past the end of a file of 4 GiB - 1";
    EXPECT_EQ(dosseek(h, 0, 1, &at), 0);
    EXPECT_EQ(at, 0x80000018u) << "the pointer where it was";
    EXPECT_EQ(dosclose(h), 0);
}

// Under the host's file size limit (ulimit -f) a write stops at the limit
// with the count it managed, as on a full disk, and the run goes on: the
// kernel's SIGXFSZ would end the process.
TEST_F(Services, WritesStopAtTheHostsFileSizeLimit) {
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    if (was.rlim_max != RLIM_INFINITY && was.rlim_max < 1000)
        GTEST_SKIP() << "the file size limit is below the test's already";
    struct Restore {
        struct rlimit l;
        ~Restore() { setrlimit(RLIMIT_FSIZE, &l); }
    } restore{was};
    struct rlimit small = was;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    uint16_t h = 0, done = 0;
    uint32_t at = 0;
    std::string data(600, 'd');
    ASSERT_EQ(doscreate("LIMIT.BIN", 0, &h), 0);
    EXPECT_EQ(doswrite(h, data.data(), 600, &done), 0);
    EXPECT_EQ(done, 600);
    EXPECT_EQ(doswrite(h, data.data(), 600, &done), 0);
    EXPECT_EQ(done, 400) << "up to the limit";
    EXPECT_EQ(doswrite(h, data.data(), 1, &done), 0);
    EXPECT_EQ(done, 0) << "at the limit";
    EXPECT_EQ(doswrite(h, data.data(), 0, &done), 0) << "a write of nothing at the limit truncates there";
    EXPECT_EQ(dosseek(h, 2000, 0, &at), 0);
    EXPECT_EQ(doswrite(h, data.data(), 0, &done), 5) << "a write of nothing cannot extend past the limit";
    EXPECT_EQ(dosclose(h), 0);
    EXPECT_EQ(fs::file_size(dir_ / "LIMIT.BIN"), 1000u);
}

// With the process's descriptors exhausted, opening and creating answer
// too many open files (4), wherever on the way a descriptor was wanted.
TEST_F(Services, DescriptorsExhaustedAreTooManyOpenFiles) {
    uint16_t h = 0;
    ASSERT_EQ(doscreate("F.TXT", 0, &h), 0);  // the folder is open from now on
    ASSERT_EQ(dosclose(h), 0);
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    std::vector<int> taken;
    struct Restore {
        struct rlimit l;
        std::vector<int> &fds;
        ~Restore() {
            for (int fd : fds)
                close(fd);
            setrlimit(RLIMIT_NOFILE, &l);
        }
    } restore{was, taken};
    struct rlimit few = was;
    few.rlim_cur = std::min<rlim_t>(was.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
    for (;;) {
        int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        taken.push_back(fd);
    }
    ASSERT_EQ(errno, EMFILE);
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 4) << "none left";
    EXPECT_EQ(doscreate("G.TXT", 0, &h), 4);
    EXPECT_EQ(dosopen("SUB\\F.TXT", 0, &h), 4);
    close(taken.back());
    taken.pop_back();
    EXPECT_EQ(dosopen("F.TXT", 0, &h), 4) << "one left, taken by the folder's look-up";
    EXPECT_EQ(doscreate("G.TXT", 0, &h), 4);
    EXPECT_FALSE(fs::exists(dir_ / "G.TXT"));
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
    r = int21(0x4000, h, 3, 0x0100, 0x3000);
    EXPECT_EQ(r.flags & 1, 0);
    EXPECT_EQ(r.ax, 3);
    r = int21(0x4200, h, 0, 1);
    EXPECT_EQ(static_cast<uint32_t>(r.dx) << 16 | r.ax, 1u);
    r = int21(0x3F00, h, 8, 0x0200, 0x3000);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(sim::pc().memory[0x30200], 'b');
    EXPECT_EQ(sim::pc().memory[0x30201], 'c');
    r = int21(0x3E00, h);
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
        r = int21(c.ax, 0, 0, c.dx);
        EXPECT_EQ(r.ax, c.want_ax) << c.what;
        EXPECT_EQ(r.bx, c.want_bx) << c.what;
        EXPECT_EQ(r.cx, c.want_cx) << c.what;
        EXPECT_EQ(r.flags & 1, 0) << c.what;
    }
    EXPECT_EQ(out_, "A");
    r = int21(0x3510);
    EXPECT_EQ(r.es, sim::service_entry(0x10).seg);
    EXPECT_EQ(r.bx, sim::service_entry(0x10).off);
    try {
        int21(0x4C07);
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
    REGS r = int21(0x3F00, other, 0xF000, 0x0000, 0x3000);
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
    r = int21(0x3F00, h, 8, 0x0010, 0xA000);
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
    r = int21(0x4200, h);
    r = int21(0x4000, h, 4, 0x0020, 0xA000);
    EXPECT_EQ(r.ax, 4);
    r = int21(0x3E00, h);
    EXPECT_EQ(slurp(dir_ / "PIXELS.BIN"), "\xC0\xC1\xC2\xC3\x05\x06\x07\x08");
}

// The keyboard's functions go to INT 16h, the BIOS's keyboard or whatever
// the vector leads to; without a keyboard service they return as it does,
// unserved, with its warning.
TEST_F(Services, KeyboardFunctionsGoThroughInt16) {
    // the BIOS's keyboard: nothing typed, then 'k' (scan code 25h)
    REGS r = int21(0x0B00);
    EXPECT_EQ(r.ax & 0xFF, 0x00) << "no key waiting";
    sim::key_event(sim::pc(), 0x25, true);
    sim::key_event(sim::pc(), 0x25, false);
    delay(5);  // the keyboard's bytes reach the BIOS
    r = int21(0x0B00);
    EXPECT_EQ(r.ax & 0xFF, 0xFF) << "a key waiting";
    r = int21(0x0100);
    EXPECT_EQ(r.ax & 0xFF, 'k');
    EXPECT_EQ(out_, "k") << "01h echoes";
    r = int21(0x0600, 0, 0, 0x00FF);
    EXPECT_EQ(r.flags & 0x0040, 0x0040) << "06h: none waiting";
    EXPECT_TRUE(warnings_.empty()) << warnings_[0];
    out_.clear();

    // a PC whose INT 16h is the BIOS's IRET: unserved, with its warning
    sim::pc().services[0x16] = nullptr;
    sim::pc().set_vector(0x16, sim::iret_entry);
    r = int21(0x0B00);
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
    r = int21(0x0B00);
    EXPECT_EQ(r.ax & 0xFF, 0xFF) << "a key waiting";
    r = int21(0x0100);
    EXPECT_EQ(r.ax & 0xFF, 'k');
    EXPECT_EQ(out_, "k") << "01h echoes";
    r = int21(0x0600, 0, 0, 0x00FF);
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
    r = int21(0x2A00);
    EXPECT_EQ(r.cx, 2000);
    EXPECT_EQ(r.dx, 0x0101);
    EXPECT_EQ(r.ax & 0xFF, 6) << "a Saturday";
    r = int21(0x2C00);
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
    // The accepted years are those of DOS's calendar: the last day of 1979 and the first of 2100
    // lie just outside. Only 2024 of the two Februaries has a 29th. The time may be left out or
    // stop at the minutes, but hour 24 or text after the seconds fails the whole string.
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
    // The reset puts the pointer at 320,100 and clears the counters, the start for all the
    // positions below.
    mouse(0x0000);
    // Each event gives a movement and then the state of all buttons, not a change. Left goes down
    // at 330,100, up there, and down again at 336,102, since vertically two mickeys make one
    // pixel. The last event keeps left down and adds right, so it counts as a press of right
    // alone.
    sim::mouse_event(m, 10, 0, sim::MOUSE_LEFT);
    sim::mouse_event(m, 0, 0, 0);
    sim::mouse_event(m, 6, 4, sim::MOUSE_LEFT);
    sim::mouse_event(m, 0, 0, sim::MOUSE_LEFT | sim::MOUSE_RIGHT);
    // AX is the buttons down now, 3 for left and right. Asking for a button's presses clears that
    // count but keeps the position, and leaves its releases alone. A button not pressed since the
    // reset answers with position 0,0.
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
    // The mickeys are the raw movement, 10 + 6 across and 4 down, not the pixels moved.
    EXPECT_EQ(r.cx, 16);
    EXPECT_EQ(r.dx, 4);
    r = mouse(0x000B);
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.dx, 0);
    sim::mouse_event(m, -3, 0, 0);
    r = mouse(0x000B);
    // The counts are signed 16-bit numbers, so a move of 3 to the left reads as 0xFFFD.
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
