// font-seeds: writes the fuzzing samples (real and made PSF1 and PSF2
// fonts) into a directory, one file each, as a starting corpus.
//
//   font-seeds DIR
#include "psf_samples.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font-seeds DIR\n");
        return 2;
    }
    int written = 0;
    for (const fuzz::Sample &s : fuzz::samples()) {
        if (s.bytes.empty()) {
            std::fprintf(stderr, "font-seeds: %s: cannot read the font\n", s.name.c_str());
            return 1;
        }
        std::string file = std::string(argv[1]) + "/seed-" + std::to_string(written++) + ".psf";
        FILE *f = std::fopen(file.c_str(), "wb");
        bool ok = f && std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) == s.bytes.size();
        if (f && std::fclose(f) != 0)
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "font-seeds: cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s  %s\n", file.c_str(), s.name.c_str());
    }
    return 0;
}
