#include "graphics/modex.h"

#include "platform/pc.h"

void chargen(int16_t x, int16_t y, uint16_t ch, uint16_t page, uint16_t color) {
    // the BIOS 8x8 table, through interrupt vector 0x43
    uint16_t fontoff = peek(0x0000, 0x010C);
    uint16_t fontseg = peek(0x0000, 0x010E);
    uint16_t glyph = static_cast<uint16_t>(fontoff + 8 * (ch & 0xFF));
    uint16_t offset = pixoffset(x, y, page);
    uint8_t c = static_cast<uint8_t>(color);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    for (uint16_t r = 0; r < 8; r++, offset = static_cast<uint16_t>(offset + 80)) {
        uint8_t b = peekb(fontseg, static_cast<uint16_t>(glyph + r));
        // font bit 7 is the leftmost pixel, plane 0: the nibbles go in mirrored
        uint8_t left = static_cast<uint8_t>((b >> 7 & 1) | (b >> 5 & 2) | (b >> 3 & 4) | (b >> 1 & 8));
        uint8_t right = static_cast<uint8_t>((b >> 3 & 1) | (b >> 1 & 2) | (b << 1 & 4) | (b << 3 & 8));
        outportb(SEQ_DATA, left);
        pokeb(VIDEO_SEG, offset, c);
        outportb(SEQ_DATA, right);
        pokeb(VIDEO_SEG, static_cast<uint16_t>(offset + 1), c);
    }
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0xFF));  // CPU data to every bit
}

void textxy(int16_t x, int16_t y, const char *text, int16_t maxlen, uint16_t page, uint16_t color) {
    for (int16_t i = 0; static_cast<int16_t>(maxlen - i) > 0 && text[i] != 0; i++)
        chargen(static_cast<int16_t>(x + 8 * i), y, static_cast<uint8_t>(text[i]), page, color);
}
