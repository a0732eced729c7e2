// dos-pc-run: runs one of the DOS test programs on the virtual PC and writes
// what it sent to standard output into a file, the dump to compare with the
// one the same program writes in DOSBox or on QEMU.
//
//   dos-pc-run PROGRAM OUT [--frame PNG] [--frame-at SEC:PNG]... [--dac dosbox|qemu|bochs] [--unpanned]
//              [--no-mouse] [--clicks LEFT,RIGHT]
//
// --frame also writes the picture the adapter shows when the program ends,
// --frame-at the one it shows SEC seconds of virtual time after the start,
// --unpanned as an adapter shows them that ignores the Attribute
// Controller's pixel panning (QEMU's standard VGA in the 256-colour mode),
// its DAC values widened to 8 bits as DOSBox widens them (or, with --dac
// qemu or bochs, as QEMU's or Bochs's VGA does), for comparison with a
// screenshot. --no-mouse runs the program without a mouse driver, vector
// 0x33 at an IRET, as on a PC whose BIOS sets every vector and no driver
// is loaded. --clicks makes LEFT left clicks and then RIGHT right clicks
// from 1 s of virtual time on, each a press and 0.1 s later a release,
// 0.2 s apart, the pointer still.
#include "hostio/png.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "platform/sim/scanout.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#define DOS_TEST_PROGRAM(name) int name##_main();
#include "programs.inc"
#undef DOS_TEST_PROGRAM

namespace {

struct Program {
    const char *name;
    int (*entry)();
};

// The programs of tests/dos/list.cmake.
const Program programs[] = {
#define DOS_TEST_PROGRAM(name) {#name, name##_main},
#include "programs.inc"
#undef DOS_TEST_PROGRAM
};

// How DOSBox widens a 6-bit DAC value to the 8 bits of its window, as
// measured on its screenshots: the top bits repeated below, so that 0x3F
// is 255 and 0x2A is 170.
uint8_t dosbox_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

// How QEMU's standard VGA widens it, as measured with DACPROBE.COM: the
// lowest bit repeated below, so that 0x3F is 255, 0x2A is 168 and 0x01 is 7.
uint8_t qemu_expand(uint8_t v) { return static_cast<uint8_t>(v << 2 | (v & 1) * 3); }

// How Bochs widens it: shifted up, the low two bits clear (0x3F is 252).
uint8_t bochs_expand(uint8_t v) { return static_cast<uint8_t>(v << 2); }

int usage() {
    std::fprintf(stderr,
                 "usage: dos-pc-run PROGRAM OUT [--frame PNG] [--frame-at SEC:PNG]... [--dac dosbox|qemu|bochs] "
                 "[--unpanned] [--no-mouse] [--clicks LEFT,RIGHT]\nprograms:");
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
    bool no_mouse = false, unpanned = false;
    int left_clicks = 0, right_clicks = 0;
    struct Moment {
        uint64_t ns;
        std::string path;
    };
    std::vector<Moment> moments;
    for (int i = 3; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--frame" && i + 1 < argc) {
            frame_path = argv[++i];
        } else if (option == "--frame-at" && i + 1 < argc) {
            std::string arg = argv[++i];
            size_t colon = arg.find(':');
            char *end = nullptr;
            double sec = colon == std::string::npos ? -1 : std::strtod(arg.c_str(), &end);
            if (colon == std::string::npos || end != arg.c_str() + colon || !(sec >= 0) || colon + 1 == arg.size())
                return usage();
            moments.push_back({static_cast<uint64_t>(sec * 1e9), arg.substr(colon + 1)});
        } else if (option == "--dac" && i + 1 < argc) {
            std::string machine = argv[++i];
            if (machine == "dosbox")
                expand = dosbox_expand;
            else if (machine == "qemu")
                expand = qemu_expand;
            else if (machine == "bochs")
                expand = bochs_expand;
            else
                return usage();
        } else if (option == "--unpanned") {
            unpanned = true;
        } else if (option == "--no-mouse") {
            no_mouse = true;
        } else if (option == "--clicks" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%d,%d", &left_clicks, &right_clicks) != 2 || left_clicks < 0 ||
                right_clicks < 0 || left_clicks + right_clicks > 100)
                return usage();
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
    sim::Machine &bus = sim::pc();
    if (no_mouse)
        sim::install_mouse_driver(bus, sim::MouseDriverKind::IretVector);
    bus.trace.recording = false;
    // the program's DOS files beside the dump, as DOSBox's C: holds them beside its own
    std::string dump_path = argv[2];
    size_t slash = dump_path.rfind('/');
    bus.files.set_folder(slash == std::string::npos ? "." : dump_path.substr(0, slash + 1), false);
    std::string out;
    bus.output = [&out](const char *s, size_t n) { out.append(s, n); };

    // the pictures at moments of virtual time, written at the end
    auto picture = [&bus, unpanned] {
        if (!unpanned)
            return sim::scanout(bus.vga);
        static sim::Vga vga;
        vga = bus.vga;
        vga.ac[0x13] = 0;
        return sim::scanout(vga);
    };
    for (int k = 0; k < left_clicks + right_clicks; k++) {
        uint16_t button = k < left_clicks ? sim::MOUSE_LEFT : sim::MOUSE_RIGHT;
        uint64_t at = 1'000'000'000ull + static_cast<uint64_t>(k) * 200'000'000ull;
        bus.interrupt_at(at, [&bus, button] { sim::mouse_event(bus, 0, 0, button); });
        bus.interrupt_at(at + 100'000'000ull, [&bus] { sim::mouse_event(bus, 0, 0, 0); });
    }
    std::vector<sim::Frame> shots(moments.size());
    for (size_t i = 0; i < moments.size(); i++)
        bus.at_time(moments[i].ns, [&shots, &picture, i] { shots[i] = picture(); });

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

    // the frame's colours (the 6-bit DAC values in their top bits) widened
    // as the other PC widens them
    auto write = [&](sim::Frame frame, const std::string &path) {
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                frame.rgb[i][k] = expand(static_cast<uint8_t>(frame.rgb[i][k] >> 2));
        std::string error;
        if (!hostio::write_png(frame, path, error)) {
            std::fprintf(stderr, "dos-pc-run: %s\n", error.c_str());
            return false;
        }
        return true;
    };
    if (frame_path && !write(picture(), frame_path))
        return 1;
    for (size_t i = 0; i < moments.size(); i++) {
        if (shots[i].width == 0) {
            std::fprintf(stderr, "dos-pc-run: the program ended before %s\n", moments[i].path.c_str());
            return 1;
        }
        if (!write(shots[i], moments[i].path))
            return 1;
    }
    return status;
}
