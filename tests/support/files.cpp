#include "tests/support/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

namespace test {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

namespace {

std::mutex made_mutex;
pid_t owner = 0;  // the process that made them, not a child forked since
std::set<fs::path> &made() {
    static std::set<fs::path> folders;  // TMPDIR/PREFIX-PID of this process
    return folders;
}

// At the process's end: the scratch folders removed when every test
// passed, kept for a look (and named) when one failed. A child forked by
// a test leaves them to its parent.
void remove_scratch() {
    std::lock_guard<std::mutex> lock(made_mutex);
    if (getpid() != owner)
        return;
    const ::testing::UnitTest *unit = ::testing::UnitTest::GetInstance();
    bool failed = unit && unit->Failed();
    for (const fs::path &d : made()) {
        if (failed) {
            std::fprintf(stderr, "a test failed: its files are kept in %s\n", d.c_str());
            continue;
        }
        std::error_code ec;
        fs::remove_all(d, ec);
    }
    made().clear();
}

} // namespace

fs::path scratch(const std::string &prefix, const std::string &name) {
    fs::path top = fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid()));
    {
        std::lock_guard<std::mutex> lock(made_mutex);
        if (owner != getpid()) {
            owner = getpid();
            made().clear();
            std::atexit(remove_scratch);
        }
        made().insert(top);
    }
    fs::path d = top / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

} // namespace test
