// The 8x8 character set of the virtual video BIOS, read from a Linux
// console font (PSF 1 or 2, optionally gzip-compressed) and arranged in
// code page 437 order.
#ifndef SIM_FONT_H
#define SIM_FONT_H

#include <stdint.h>
#include <string>

namespace sim {

struct Font {
    uint8_t glyphs[256][8];  // row bytes, top row first, bit 7 leftmost
    std::string source;      // the file it came from
};

// The font used when none is named: Debian's console-setup-linux package.
extern const char *const default_font_path;
// The font path in effect: $MODEX_FONT if set, else default_font_path.
std::string configured_font_path();

// Reads an 8x8 PSF font. Glyphs are picked through the font's Unicode
// table when it has one (codes it lacks stay blank); a font without a
// table must hold at least 256 glyphs, taken in order. Any failure
// throws std::runtime_error with a message naming the file.
Font load_font(const std::string &path);

// Parses font bytes already in memory; name is used in messages.
Font parse_font(const uint8_t *data, size_t size, const std::string &name);

} // namespace sim

#endif
