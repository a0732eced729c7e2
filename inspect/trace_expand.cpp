// modex-trace-expand: a trace file with its runs and repeats (one line for
// what the virtual PC made at once) as a line for every access, the text
// a trace of one line an access would have.
//   modex-trace-expand [FILE]     (standard input without FILE)
#include "inspect/trace_text.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    if (argc > 2 || (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))) {
        std::fputs("Usage: modex-trace-expand [FILE]\n"
                   "Writes a --trace file (FILE, or standard input) with a line for every access:\n"
                   "each 'run N STEP' or 'repeat N STEP' line as the N lines it stands for.\n",
                   argc > 2 ? stderr : stdout);
        return argc > 2 ? 2 : 0;
    }
    std::ifstream file;
    if (argc == 2) {
        file.open(argv[1]);
        if (!file) {
            std::fprintf(stderr, "modex-trace-expand: cannot read %s\n", argv[1]);
            return 1;
        }
    }
    std::istream &in = argc == 2 ? static_cast<std::istream &>(file) : std::cin;
    std::string line, out;
    for (uint64_t n = 1; std::getline(in, line); n++) {
        out.clear();
        if (!inspect::expand_trace_line(line, out)) {
            std::fprintf(stderr, "modex-trace-expand: line %llu is no trace line\n", static_cast<unsigned long long>(n));
            return 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
