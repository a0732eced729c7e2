// Runs of a program through the runner in this process, headless, with
// what they wrote to standard error and into their folder.
#ifndef TESTS_INSPECT_RUNS_H
#define TESTS_INSPECT_RUNS_H

#include "runner/runner.h"
#include "tests/support/files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace diag {

struct Outcome {
    int status = -1;
    std::string err;
    std::filesystem::path dir;  // --out
};

// The pointer moves at 0.1 s and 0.2 s.
extern const char *const two_moves;

// name --headless --out DIR [--mouse SCRIPT --timeout 5] ARGS...; without
// a script, the built-in one. Each run in a fresh folder of its own, the
// libraries' state as a new process has it.
Outcome run(const std::string &name, runner::ProgramEntry entry, const std::vector<std::string> &args,
            const char *script = two_moves);

// The same for a program of its own executable (the demo, the example),
// whose globals start afresh in every run as only a process gives them.
Outcome run_binary(const std::string &binary, const std::vector<std::string> &args, const char *script = two_moves);

// The lines of err that are warnings.
std::vector<std::string> warnings(const std::string &err);


using test::slurp;

} // namespace diag

#endif
