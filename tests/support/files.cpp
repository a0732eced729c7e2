/*
 * Reads whole files as raw bytes and hands out per-process folders under the system's temporary
 * directory.
 */
#include "tests/support/files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace test {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

fs::path scratch(const std::string &prefix, const std::string &name) {
    fs::path d = fs::temp_directory_path() / (prefix + "-" + std::to_string(getpid())) / name;
    // Leftovers of an earlier call with this name would otherwise remain.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

} // namespace test
