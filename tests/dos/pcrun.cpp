// dos-pc-run: runs one of the DOS test programs on the virtual PC and writes
// what it sent to standard output into a file, the dump to compare with the
// one the same program writes in DOSBox.
//
//   dos-pc-run PROGRAM OUT [--frame PNG]
//
// --frame also writes the picture the adapter shows when the program ends,
// its DAC values widened to 8 bits as DOSBox widens them, for comparison
// with a screenshot.
#include "host/png.h"
#include "platform/sim/bus.h"
#include "platform/sim/scanout.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

int drawing_main();
int primitives_main();
int biosstate_main();
int mousedrv_main();
int cursor_main();

namespace {

struct Program {
    const char *name;
    int (*entry)();
};

const Program programs[] = {
    {"drawing", drawing_main},
    {"primitives", primitives_main},
    {"biosstate", biosstate_main},
    {"mousedrv", mousedrv_main},
    {"cursor", cursor_main},
};

// How DOSBox widens a 6-bit DAC value to the 8 bits of its window, as
// measured on its screenshots: the top bits repeated below, so that 0x3F
// is 255 and 0x2A is 170.
uint8_t dosbox_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

int usage() {
    std::fprintf(stderr, "usage: dos-pc-run PROGRAM OUT [--frame PNG]\nprograms:");
    for (const Program &p : programs)
        std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--frame") == 0))
        return usage();
    const Program *program = nullptr;
    for (const Program &p : programs)
        if (std::strcmp(p.name, argv[1]) == 0)
            program = &p;
    if (!program)
        return usage();

    try {
        sim::power_on(sim::configured_font_path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dos-pc-run: %s\n", e.what());
        return 1;
    }
    sim::Bus &bus = sim::pc();
    bus.trace.recording = false;
    std::string out;
    bus.output = [&out](const char *s, size_t n) { out.append(s, n); };

    int status;
    try {
        status = program->entry();
    } catch (const sim::ProgramExit &e) {
        status = e.status;
    }

    std::ofstream f(argv[2], std::ios::binary);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    f.close();
    if (!f) {
        std::fprintf(stderr, "dos-pc-run: cannot write %s\n", argv[2]);
        return 1;
    }

    if (argc == 5) {
        sim::Frame frame = sim::scanout(bus.vga);
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                frame.rgb[i][k] = dosbox_expand(bus.vga.dac[i][k]);
        std::string error;
        if (!host::write_png(frame, argv[4], error)) {
            std::fprintf(stderr, "dos-pc-run: %s\n", error.c_str());
            return 1;
        }
    }
    return status;
}
