// A program that crashes the virtual PC ends its run with the runner's
// status and the fault named, whatever the program was doing when it came:
// the run's files are whole or not there, never left half-written.
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// An interrupt led nowhere at a function entry: the entry's hook is taken
// to throw nothing, and the fault still ends the run as a fault.
TEST(MachineFault, AtAFunctionEntry) {
    fs::path work = test::scratch("modex-fault-test", "irq-at-entry");
    std::string cmd = std::string("timeout 120 ") + MODEX_IRQFAULT + " --headless --out '" + (work / "out").string() +
                      "' --trace '" + (work / "trace.txt").string() + "' >/dev/null 2>'" +
                      (work / "stderr").string() + "'";
    int s = std::system(cmd.c_str());
    std::string err = test::slurp(work / "stderr");
    ASSERT_TRUE(WIFEXITED(s)) << err;
    EXPECT_EQ(WEXITSTATUS(s), 125) << err;
    EXPECT_NE(err.find("irqfault: the program crashed the virtual PC: INT 08h through vector 284E:9F81, where the "
                       "virtual PC has no code\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::exists(work / "trace.txt"));
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(work))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}

// Run on its own by tests/support/scratch_test.sh: a failed test's
// scratch folder stays for a look.
TEST(Scratch, DISABLED_FailsAndKeepsItsFiles) {
    fs::path work = test::scratch("modex-fault-test", "kept");
    std::ofstream(work / "what-failed") << "a look\n";
    FAIL() << "failed on purpose";
}

} // namespace
