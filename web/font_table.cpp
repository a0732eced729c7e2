// At the page build: the 8x8 glyphs of a font file, as the virtual PC
// reads them (sim::load_font), written as a PSF 1 font of 256 glyphs in
// code page 437 order without a Unicode table, which the same loader reads
// back as the same glyphs. The pages carry this 2 KB font in place of the
// 40 KB VGA BIOS image it comes from (web/web.cmake).
//
//   node font_table.js FONT OUT
//
// OUT is written through OUT.new, renamed over it: never half-written.
#include "platform/sim/font.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_table FONT OUT\n");
        return 2;
    }
    const std::string out = argv[2], part = out + ".new";
    try {
        sim::Font font = sim::load_font(argv[1]);
        // PSF 1: magic 36 04, mode 0 (256 glyphs, no table), 8 bytes a glyph
        const unsigned char header[4] = {0x36, 0x04, 0x00, 0x08};
        std::FILE *f = std::fopen(part.c_str(), "wb");
        if (!f) {
            std::perror(part.c_str());
            return 1;
        }
        bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
                  std::fwrite(font.glyphs, 1, sizeof font.glyphs, f) == sizeof font.glyphs;
        ok = std::fclose(f) == 0 && ok;
        if (!ok || std::rename(part.c_str(), out.c_str()) != 0) {
            std::perror(out.c_str());
            std::remove(part.c_str());
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "font_table: %s\n", e.what());
        return 1;
    }
    return 0;
}
