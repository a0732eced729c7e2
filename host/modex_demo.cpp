// modex-demo: runs the demonstration program on the virtual PC.
#include "platform/sim/bus.h"
#include "host/png.h"
#include "platform/sim/scanout.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

int demo_main();

namespace {

void usage(FILE *to) {
    std::fprintf(to,
                 "Usage: modex-demo --headless [--out DIR] [--font FILE]\n"
                 "Runs the demonstration program on the virtual PC.\n"
                 "\n"
                 "  --headless   run in virtual time without a window and write pictures:\n"
                 "               DIR/final.png, the last frame shown in the planar mode\n"
                 "  --out DIR    where the pictures go (default: modex-out); created if missing\n"
                 "  --font FILE  8x8 PSF console font for the video BIOS (default: $MODEX_FONT,\n"
                 "               else %s)\n"
                 "  --help       this text\n"
                 "\n"
                 "The exit status is the demonstration program's.\n",
                 sim::default_font_path);
}

} // namespace

int main(int argc, char **argv) {
    bool headless = false;
    std::string out = "modex-out";
    std::string font = sim::configured_font_path();
    static const option options[] = {
        {"headless", no_argument, nullptr, 'H'},
        {"out", required_argument, nullptr, 'o'},
        {"font", required_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    int c;
    while ((c = getopt_long(argc, argv, "", options, nullptr)) != -1) {
        switch (c) {
        case 'H': headless = true; break;
        case 'o': out = optarg; break;
        case 'f': font = optarg; break;
        case 'h': usage(stdout); return 0;
        default: usage(stderr); return 2;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "modex-demo: unexpected argument '%s'\n", argv[optind]);
        usage(stderr);
        return 2;
    }
    if (!headless) {
        std::fprintf(stderr, "modex-demo: this build has no window yet; run it with --headless\n");
        return 2;
    }

    try {
        sim::power_on(font);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "modex-demo: %s\n", e.what());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "modex-demo: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    sim::Bus &bus = sim::pc();
    bus.trace.recording = false;
    sim::Frame last;  // the last frame shown in a graphics mode
    bus.before_mode_set = [&] {
        sim::Frame f = sim::scanout(bus.vga);
        if (f.width > 0)
            last = std::move(f);
    };

    int status;
    try {
        status = demo_main();
    } catch (const sim::ProgramExit &e) {
        status = e.status;
    }

    std::string error;
    std::string path = out + "/final.png";
    if (last.width == 0) {
        std::fprintf(stderr, "modex-demo: the program never showed a graphics frame; no %s written\n",
                     path.c_str());
        return status ? status : 1;
    }
    if (!host::write_png(last, path, error)) {
        std::fprintf(stderr, "modex-demo: %s\n", error.c_str());
        return status ? status : 1;
    }
    std::fprintf(stderr, "modex-demo: wrote %s (%dx%d), virtual time %.2f s\n", path.c_str(), last.width,
                 last.height, static_cast<double>(bus.clock.ns) / 1e9);
    return status;
}
