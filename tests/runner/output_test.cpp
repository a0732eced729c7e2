// Standard output as the runner hands it on: --version, and output that
// cannot be written (a full disk) named and failing the run.
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Ran {
    int status = -1;
    std::string out, err;
};

// program ARGS with standard output to stdout_to (empty: a file of the
// test's own), at most 120 s of real time.
Ran run(const std::string &name, const std::string &command, const std::string &stdout_to = "") {
    fs::path work = test::scratch("modex-output-test", name);
    std::string out = stdout_to.empty() ? (work / "stdout").string() : stdout_to;
    std::string cmd = "cd '" + work.string() + "' && timeout 120 " + command + " >'" + out + "' 2>stderr";
    int s = std::system(cmd.c_str());
    Ran r;
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.err = test::slurp(work / "stderr");
    if (stdout_to.empty())
        r.out = test::slurp(work / "stdout");
    fs::remove_all(work);
    return r;
}

TEST(Output, VersionNamesTheProgramAndTheProject) {
    Ran r = run("version", MODEX_DEMO " --version");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("modex-demo (modex ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
}

// What cannot be written to standard output, the runner's own text or the
// program's bytes, is named and ends the run with status 125; a run that
// failed already keeps its status; a run that writes nothing there does
// not notice.
TEST(Output, StandardOutputThatCannotBeWritten) {
    const struct {
        const char *name;
        std::string command;
        int status;
    } cases[] = {
        {"help", MODEX_DEMO " --help", 125},
        {"version", MODEX_DEMO " --version", 125},
        {"program", MODEX_HELLO " --headless --out out", 125},  // hello prints a line
        {"hello, its words in the default folder", MODEX_HELLO " --headless", 125},
        {"the demo without a mouse, its words", MODEX_DEMO " --headless --no-mouse", 125},
        {"timeout", MODEX_DRAWTEST " --headless --out out --timeout 2", 124},
        {"nothing written", MODEX_DEMO " --headless", 0},
    };
    for (const auto &c : cases) {
        Ran r = run(c.name, c.command, "/dev/full");
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.find(": cannot write standard output: No space left on device\n") != std::string::npos,
                  c.status != 0)
            << c.name << ": " << r.err;
    }
}

} // namespace
