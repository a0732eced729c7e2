// The trace as a file of the runner's run: written whole or not at all to
// a file, in place to a device, a FIFO or standard output.
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using test::slurp;

fs::path scratch(const std::string &name) { return test::scratch("modex-trace-output-test", name); }

// --trace by the kind of its target: a regular file or a new name is
// written as NAME.part and renamed at the end (a symbolic link stays, its
// file replaced); a device, a FIFO and "-" (standard output) are written
// in place as the run goes and stay what they were.
TEST(Trace, EachKindOfOutput) {
    struct Case {
        const char *name;
        const char *setup;  // shell commands in the work folder before the run
        const char *trace;  // --trace's value
        const char *run;    // the command's wrapping: %s is the command
        int status;
        const char *check;  // shell test after the run, true when right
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
                                       << c.setup << "\n"
                                       << command << "\necho $? > status\n"
                                       << c.check << " >/dev/null 2>&1 && echo right > checked\n";
        std::system(("bash '" + (work / "run.sh").string() + "'").c_str());
        EXPECT_EQ(slurp(work / "status"), std::to_string(c.status) + "\n") << slurp(work / "stderr");
        EXPECT_EQ(slurp(work / "checked"), "right\n") << c.check << "\n" << slurp(work / "stderr");
    }
}

} // namespace
