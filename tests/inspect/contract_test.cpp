// The mouse library's contract checked in runs of programs that break one
// rule each, and in runs that keep it: the demo, the example, the DOS test
// programs. Runs go through the runner in this process, headless.
#include "dos_programs.h"
#include "programs.h"
#include "runs.h"
#include "tests/support/machine.h"

#include "inspect/checker.h"
#include "runner/runner.h"
#include "inspect/symbols.h"
#include "platform/sim/machine.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>


namespace {

using diag::Outcome;
using diag::run;
using diag::two_moves;
using diag::warnings;

struct Breach {
    const char *program;
    runner::ProgramEntry entry;
    std::vector<std::vector<std::string>> warned;  // the parts of each warning line, in order
};

const Breach breaches[] = {
    {"pokes", diag::pokes_while_shown,
     {{"video memory written while the mouse cursor is shown", ": main at ", " µs: write8 A000:0050 05"}}},
    {"bar", diag::bar_while_shown,
     {{"a VGA register written while the mouse cursor is shown", ": xbar (called from main) at ",
       "out8 3C4 02 (SEQ index)"},
      {"video memory written while the mouse cursor is shown", ": xbar (called from main) at ",
       "write8 A000:0322 04"}}},
    {"palette", diag::palette_while_shown,
     {{"a VGA register written while the mouse cursor is shown", ": chgcolor (called from main) at ",
       "out8 3C8 04 (DAC write index)"}}},
    {"modeset", diag::mode_set_while_shown,
     {{"a video mode set while the mouse cursor is shown", ": setmode (called from settext) at ", "int 10 0003"}}},
    {"cells", diag::scribbles_on_cells,
     {{"the mouse library's cell CURSCOLOR (A000:FF9B) written outside the library",
       ": diag::scribble (called from main) at ", "write8 A000:FF9B 2A"}}},
    {"savearea", diag::pokes_into_savearea,
     {{"the mouse library's cell SAVEAREA (A000:FF9F to A000:FFB6) written outside the library", ": main at ",
       "write8 A000:FFA0 01"}}},
    {"mapmask", diag::leaves_map_mask,
     {{"a VGA register written while the mouse cursor is shown", ": main at ", "out16 3C4 0102 (SEQ 02 Map Mask)"},
      {"the mouse handler came in with the Map Mask at 01, not all four planes (0F)",
       "it interrupted: diag::await_mouse (called from main) at ", "out16 3C4 0102 (SEQ 02 Map Mask) in main at "}}},
    {"handler", diag::leaves_handler,
     {{"the program ended with its mouse event handler still installed; on a PC the driver would go on calling "
       "into freed memory", ": call muninitialize() before the program ends"}}},
    {"vector", diag::leaves_vector,
     {{"the program ended with interrupt vector 1Ch still at its handler diag::tick (F000:C000); "
       "on a PC the next INT 1Ch would jump into freed memory"}}},
};

::testing::AssertionResult has_parts(const std::string &line, const std::vector<std::string> &parts) {
    size_t at = 0;
    for (const std::string &p : parts) {
        size_t found = line.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "'" << p << "' not in (or out of order in)\n  " << line;
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

// Each fault once, named with its function and caller, the time and the
// access; the program's own status.
TEST(Contract, EachBreachIsNamed) {
    for (const Breach &b : breaches) {
        SCOPED_TRACE(b.program);
        Outcome r = run(b.program, b.entry, {});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> w = warnings(r.err);
        ASSERT_EQ(w.size(), b.warned.size()) << r.err;
        for (size_t i = 0; i < w.size(); i++) {
            EXPECT_EQ(w[i].rfind(std::string(b.program) + ": warning: ", 0), 0u) << w[i];
            EXPECT_TRUE(has_parts(w[i], b.warned[i]));
        }
    }
}

// --strict: the first fault ends the run with 127, after its warning;
// --no-check: no warning, the program's status.
TEST(Contract, StrictStopsAtTheFirstNoCheckSaysNothing) {
    for (const Breach &b : breaches) {
        SCOPED_TRACE(b.program);
        Outcome strict = run(b.program, b.entry, {"--strict"});
        EXPECT_EQ(strict.status, runner::EXIT_STRICT) << strict.err;
        std::vector<std::string> w = warnings(strict.err);
        ASSERT_EQ(w.size(), 1u) << strict.err;
        EXPECT_TRUE(has_parts(w[0], b.warned[0]));
        Outcome unchecked = run(b.program, b.entry, {"--no-check"});
        EXPECT_EQ(unchecked.status, 0) << unchecked.err;
        EXPECT_TRUE(warnings(unchecked.err).empty()) << unchecked.err;
    }
    EXPECT_EQ(runner::EXIT_STRICT, 127);
}

// Stopped by --strict, the trace ends with the access that was the fault.
TEST(Contract, StrictTraceEndsAtTheFault) {
    Outcome first = run("pokes", diag::pokes_while_shown, {});
    std::string trace = (first.dir.parent_path() / "trace.txt").string();
    Outcome r = run("pokes", diag::pokes_while_shown, {"--strict", "--trace", trace});
    EXPECT_EQ(r.status, runner::EXIT_STRICT) << r.err;
    std::string t = diag::slurp(trace);
    ASSERT_GT(t.size(), 1u);
    std::string last = t.substr(t.rfind('\n', t.size() - 2) + 1);
    EXPECT_NE(last.find("\twrite8\tA000:0050\t05\t-\tmain\tmain\n"), std::string::npos) << last;
}

// Programs that keep the contract: no warning, also under --strict; the
// demo and the examples on the demo's own script.
TEST(Contract, KeptByTheDemoTheExamplesAndAProgramThatHides) {
    const struct {
        const char *name;
        runner::ProgramEntry entry;  // or the executable:
        const char *binary;
        const char *script;
    } programs[] = {{"keeps", diag::keeps_the_contract, nullptr, two_moves},
                    {"restores", diag::restores_vector, nullptr, nullptr},
                    {"hello", nullptr, MODEX_HELLO, nullptr},
                    {"scroller", nullptr, MODEX_SCROLLER, nullptr},
                    {"modex-demo", nullptr, MODEX_DEMO, nullptr}};
    for (const auto &p : programs)
        for (std::vector<std::string> args : {std::vector<std::string>{}, {"--strict"}}) {
            SCOPED_TRACE(std::string(p.name) + (args.empty() ? "" : " --strict"));
            Outcome r = p.entry ? run(p.name, p.entry, args, p.script) : diag::run_binary(p.binary, args, p.script);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(warnings(r.err).empty()) << r.err;
        }
}

// The DOS test programs as they run on the virtual PC, each in a process
// of its own as dos-pc-run runs it: no fault, their own status 0.
TEST(Contract, KeptByTheDosTestPrograms) {
    ASSERT_GE(dos_test_program_count, 5);
    for (int i = 0; i < dos_test_program_count; i++) {
        const DosTestProgram &p = dos_test_programs[i];
        SCOPED_TRACE(p.name);
        fflush(nullptr);
        ::testing::internal::CaptureStderr();
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(120);  // a program that never ends fails the test, it does not hang it
            test::reset_program_state();
            sim::power_on();
            sim::Machine &bus = sim::pc();
            bus.trace.recording = false;
            bus.output = [](const char *, size_t) {};
            inspect::Checker checker(bus, inspect::program_symbols(), [&p](inspect::Fault, const std::string &line) {
                std::fprintf(stderr, "%s: warning: %s\n", p.name, line.c_str());
            });
            bus.trace.observers.push_back(&checker);
            int status;
            try {
                status = p.entry();
            } catch (const sim::ProgramExit &e) {
                status = e.status;
            }
            checker.ended();
            std::fflush(stderr);
            _exit(checker.faults() ? 100 : status);
        }
        int s = 0;
        waitpid(child, &s, 0);
        std::string err = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(WIFEXITED(s)) << "ended by signal " << (WIFSIGNALED(s) ? WTERMSIG(s) : 0)
                                  << " (14: still running after 120 s)\n" << err;
        EXPECT_EQ(WEXITSTATUS(s), 0) << "100: faults\n" << err;
        // nothing but the one warning of a driver function that MOUSEDRV calls to see it unserved
        std::string expected = std::string(p.name) == "mousedrv"
                                   ? "modex: warning: INT 33h function 00F0h (AX=00F0), called in the program, is "
                                     "not served by the virtual PC: carry set, AX unchanged\n"
                                   : "";
        EXPECT_EQ(err, expected);
    }
}

} // namespace
