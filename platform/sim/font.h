// The 8x8 character set of the virtual video BIOS: the table of a VGA BIOS
// image (the IBM design, in code page 437 order), or a Linux console font
// (PSF 1 or 2) arranged in that order; either optionally gzip-compressed.
#ifndef SIM_FONT_H
#define SIM_FONT_H

#include <stdint.h>
#include <string>

namespace sim {

struct Font {
    uint8_t glyphs[256][8];  // row bytes, top row first, bit 7 leftmost
    std::string source;      // the file it came from
};

// The font used when none is named: the VGA BIOS image of QEMU's standard
// VGA, from Debian's seabios package.
extern const char *const default_font_path;
// The font path in effect: $MODEX_FONT if set, else default_font_path.
std::string configured_font_path();

// Reads a VGA BIOS image (starting 55 AA) or an 8x8 PSF font. In an image
// the table is found by its first glyphs (a blank 0x00, then the two
// faces) and must have a VGA's space, full block and 'A'. A PSF font's
// glyphs are picked through its Unicode table when it has one (codes it
// lacks stay blank); a font without a table must hold at least 256 glyphs,
// taken in order. Any failure throws std::runtime_error with a message
// naming the file.
Font load_font(const std::string &path);

// Parses font or image bytes already in memory; name is used in messages.
Font parse_font(const uint8_t *data, size_t size, const std::string &name);

} // namespace sim

#endif
