// libFuzzer entry for the console font parser: any input either parses or
// is rejected with a std::runtime_error that names the font; anything
// else (another exception, a crash, a sanitizer report) is a finding.
#include "platform/sim/font.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string name = "fuzz-input.psf";
    try {
        sim::Font font = sim::parse_font(data, size, name);
        if (font.source != name)
            std::abort();
    } catch (const std::runtime_error &e) {
        if (std::strncmp(e.what(), "font fuzz-input.psf: ", 21) != 0)
            std::abort();
    }
    return 0;
}
