/*
 * Draws text as glyphs 8 pixels apart, each placed by the video offset of its top-left pixel.
 */
#include "graphics/modex.h"

#include "graphics/glyph.h"
#include "platform/pc.h"

const uint8_t glyphplanes[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};

void chargen(int16_t x, int16_t y, uint16_t ch, uint16_t page, uint16_t color) {
    drawglyph(ch, pixoffset(x, y, page), 1, 0, 8, static_cast<uint8_t>(color), ALL_PLANES, ALL_PLANES);
}

void textxy(int16_t x, int16_t y, const char *text, int16_t maxlen, uint16_t page, uint16_t color) {
    // The length is tested before text[i] is read, so a text of maxlen characters needs no
    // terminating zero.
    for (int16_t i = 0; static_cast<int16_t>(maxlen - i) > 0 && text[i] != 0; i++)
        chargen(static_cast<int16_t>(x + 8 * i), y, static_cast<uint8_t>(text[i]), page, color);
}
