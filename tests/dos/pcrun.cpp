// dos-pc-run: runs one of the DOS test programs on the virtual PC and writes
// what it sent to standard output into a file, the dump to compare with the
// one the same program writes in DOSBox or on QEMU.
//
//   dos-pc-run PROGRAM OUT [--frame PNG] [--dac dosbox|qemu] [--no-mouse]
//
// --frame also writes the picture the adapter shows when the program ends,
// its DAC values widened to 8 bits as DOSBox widens them (or, with --dac
// qemu, as QEMU's VGA does), for comparison with a screenshot. --no-mouse
// runs the program without a mouse driver, vector 0x33 at an IRET, as on a
// PC whose BIOS sets every vector and no driver is loaded.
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
int retrace_main();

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
    {"retrace", retrace_main},
};

// How DOSBox widens a 6-bit DAC value to the 8 bits of its window, as
// measured on its screenshots: the top bits repeated below, so that 0x3F
// is 255 and 0x2A is 170.
uint8_t dosbox_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// How QEMU's standard VGA widens it, as measured with DACPROBE.COM: the
// lowest bit repeated below, so that 0x3F is 255, 0x2A is 168 and 0x01 is 7.
uint8_t qemu_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | (v & 1) * 3); }

int usage() {
    std::fprintf(stderr, "usage: dos-pc-run PROGRAM OUT [--frame PNG] [--dac dosbox|qemu] [--no-mouse]\nprograms:");
    for (const Program &p : programs)
        std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return usage();
    const char *frame_path = nullptr;
    uint8_t (*expand)(uint8_t) = dosbox_expand;
    bool no_mouse = false;
    for (int i = 3; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--frame" && i + 1 < argc) {
            frame_path = argv[++i];
        } else if (option == "--dac" && i + 1 < argc) {
            std::string machine = argv[++i];
            if (machine == "dosbox")
                expand = dosbox_expand;
            else if (machine == "qemu")
                expand = qemu_expand;
            else
                return usage();
        } else if (option == "--no-mouse") {
            no_mouse = true;
        } else {
            return usage();
        }
    }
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
    if (no_mouse)
        sim::install_mouse_driver(bus, sim::MouseDriverKind::IretVector);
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

    if (frame_path) {
        sim::Frame frame = sim::scanout(bus.vga);
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                frame.rgb[i][k] = expand(bus.vga.dac[i][k]);
        std::string error;
        if (!host::write_png(frame, frame_path, error)) {
            std::fprintf(stderr, "dos-pc-run: %s\n", error.c_str());
            return 1;
        }
    }
    return status;
}
