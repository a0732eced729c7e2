// libFuzzer entry for the mouse script parser: any input either parses
// or is refused with "NAME:LINE: why"; anything else (a crash, a
// sanitizer report) is a finding.
#include "runner/script.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    runner::Script script;
    std::string error;
    std::string text(reinterpret_cast<const char *>(data), size);
    if (!runner::parse_script(text, "in.mouse", script, error) && error.rfind("in.mouse:", 0) != 0)
        std::abort();
    return 0;
}
