// Files of the suites that run programs and read what they wrote.
#ifndef TESTS_SUPPORT_FILES_H
#define TESTS_SUPPORT_FILES_H

#include <filesystem>
#include <string>

namespace test {

// A file's bytes, empty if it cannot be read.
std::string slurp(const std::filesystem::path &p);

// An empty folder of the test process's own, made anew:
// TMPDIR/PREFIX-PID/NAME. TMPDIR/PREFIX-PID is removed when the process
// ends with every test passed, and kept, its name on standard error, when
// one failed.
std::filesystem::path scratch(const std::string &prefix, const std::string &name);

} // namespace test

#endif
