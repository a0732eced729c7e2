// The runner's messages: one bounded, printable line each, bad input
// quoted, a font's or a disk's fault and a dangling output folder named
// with the reason.
#include "tests/runner/runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace runs;
using runs::demo;  // the function, not the demo's namespace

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
