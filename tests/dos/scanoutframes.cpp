// dos-scanout-frames: the frames SCANOUT.COM shows in each of its
// addressing modes, made on the virtual PC from the same registers, for
// comparison with a PC's screen.
//
//   dos-scanout-frames DIR
//
// Writes DIR/NAME.png for each mode of addressing.h: 320 pixels wide, as
// many rows as lie below 64 KiB of fetches in that mode (the rest is left
// out: Bochs does not wrap a doubleword fetch there), with the DAC widened
// as Bochs shows it, v << 2.
#include "hostio/png.h"
#include "platform/sim/machine.h"
#include "platform/sim/scanout.h"
#include "tests/dos/addressing.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dos-scanout-frames DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    try {
        sim::power_on(sim::configured_font_path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dos-scanout-frames: %s\n", e.what());
        return 1;
    }
    sim::Machine &bus = sim::pc();
    bus.trace.recording = false;
    addressing::picture();
    for (const addressing::Mode &m : addressing::modes) {
        addressing::hold(m);
        sim::Frame frame = sim::scanout(bus.vga);
        if (frame.width != 320 || frame.height != 240) {
            std::fprintf(stderr, "dos-scanout-frames: %s: the frame is %dx%d, not 320x240\n", m.name, frame.width,
                         frame.height);
            return 1;
        }
        frame.height = m.rows;
        frame.index.resize(static_cast<size_t>(frame.width) * frame.height);
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++)
                frame.rgb[i][k] = static_cast<uint8_t>(bus.vga.dac[i][k] << 2);
        std::string path = dir + "/" + m.name + ".png", error;
        if (!hostio::write_png(frame, path, error)) {
            std::fprintf(stderr, "dos-scanout-frames: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
