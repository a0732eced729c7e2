// The glyph loop of chargen and xcliptext: rows of a glyph of the BIOS 8x8
// table (interrupt vector 0x43), each half-row through the Map Mask as the
// planes of its set pixels and one write of the colour.
#ifndef GRAPHICS_GLYPH_H
#define GRAPHICS_GLYPH_H

#include "graphics/modex.h"
#include "platform/pc.h"

#include <stdint.h>

// The planes of a half-row's pixels by its four font bits: font bit 3 of
// the nibble is the leftmost pixel, plane 0, so each nibble goes in
// mirrored.
extern const uint8_t glyphplanes[16];

inline void finishglyph() { outport(GC_INDEX, vgaword(GC_BIT_MASK, 0xFF)); }  // CPU data to every bit

// Rows first..end - 1 of glyph ch: the table's address from the vector,
// the Sequencer index, then for each row its font byte and, for each half
// that has planes allowed, the Map Mask (the half's planes within
// leftplanes or rightplanes) and colour c at loff (left half) or at
// rdelta bytes from it (right half), both 80 bytes on a row; the Bit Mask
// back to every bit at the end.
inline void drawglyph(uint16_t ch, uint16_t loff, uint16_t rdelta, uint16_t first, uint16_t end, uint8_t c,
                      uint8_t leftplanes, uint8_t rightplanes) {
    uint16_t fontoff = peek(0x0000, 0x010C);
    uint16_t fontseg = peek(0x0000, 0x010E);
    uint16_t glyph = static_cast<uint16_t>(fontoff + 8 * (ch & 0xFF) + first);
    loff = static_cast<uint16_t>(loff + 80 * first);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    uint16_t rows = static_cast<uint16_t>(end - first);
    if (rows == 0)
        return finishglyph();
    do {
        uint8_t b = peekb(fontseg, glyph);
        glyph++;
        if (leftplanes) {
            uint8_t planes = glyphplanes[b >> 4];
            outportb(SEQ_DATA, leftplanes == ALL_PLANES ? planes : static_cast<uint8_t>(planes & leftplanes));
            pokeb(VIDEO_SEG, loff, c);
        }
        loff = static_cast<uint16_t>(loff + rdelta);
        if (rightplanes) {
            uint8_t planes = glyphplanes[b & 0x0F];
            outportb(SEQ_DATA, rightplanes == ALL_PLANES ? planes : static_cast<uint8_t>(planes & rightplanes));
            pokeb(VIDEO_SEG, loff, c);
        }
        loff = static_cast<uint16_t>(loff + 80 - rdelta);
    } while (--rows != 0);
    finishglyph();
}

#endif
