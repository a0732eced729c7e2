/*
 * Runs a program with a command line built for the test and collects its exit status, standard
 * error and output folder. Both ways of running share one builder of arguments; one calls the
 * runner in this process, the other goes through a shell. A filter then picks the warnings out of
 * the captured text.
 */
#include "runs.h"

#include <gtest/gtest.h>

#include "tests/support/machine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

namespace diag {

namespace fs = std::filesystem;

const char *const two_moves = "0.1 move 200 100\n0.2 move 100 50\n";

namespace {

// The command line of a run into a fresh folder.
std::vector<std::string> command(Outcome &r, const std::string &name, const std::vector<std::string> &args,
                                 const char *script) {
    // The counter gives each run in this process its own folder.
    static int runs = 0;
    fs::path work = test::scratch("modex-inspect-test", std::to_string(++runs));
    r.dir = work / "out";
    std::vector<std::string> all = {name, "--headless", "--out", r.dir.string()};
    if (script) {
        std::ofstream(work / "script.mouse") << script;
        all.insert(all.end(), {"--mouse", (work / "script.mouse").string(), "--timeout", "5"});
    }
    // The caller's arguments come last, so they may repeat --out; r.dir still names the default
    // folder.
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Single-quotes a word for the shell: it's becomes 'it'\''s'.
std::string quoted(const std::string &s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

Outcome run(const std::string &name, runner::ProgramEntry entry, const std::vector<std::string> &args,
            const char *script) {
    Outcome r;
    std::vector<std::string> all = command(r, name, args, script);
    test::reset_program_state();
    // These pointers lead into the strings of all, which must stay unchanged until the run
    // returns.
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    r.status = runner::run_program(name.c_str(), entry, static_cast<int>(all.size()), argv.data());
    r.err = ::testing::internal::GetCapturedStderr();
    return r;
}

Outcome run_binary(const std::string &binary, const std::vector<std::string> &args, const char *script) {
    Outcome r;
    std::vector<std::string> all = command(r, binary, args, script);
    std::string cmd = "timeout 120";
    for (const std::string &a : all)
        cmd += " " + quoted(a);
    // Kept beside the output folder, so tests that list that folder don't count it.
    fs::path err = r.dir.parent_path() / "stderr";
    cmd += " </dev/null >/dev/null 2>" + quoted(err.string());
    int s = std::system(cmd.c_str());
    // A run cut off after 120 seconds gives timeout's status 124.
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.err = slurp(err);
    return r;
}

std::vector<std::string> warnings(const std::string &err) {
    std::vector<std::string> w;
    std::stringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.find(": warning: ") != std::string::npos)
            w.push_back(line);
    return w;
}

} // namespace diag
