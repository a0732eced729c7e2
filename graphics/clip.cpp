#include "graphics/modexplus.h"

#include "platform/pc.h"

int16_t xclipx1 = 0, xclipy1 = 0, xclipx2 = 320, xclipy2 = 240;

void xsetclip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    xclipx1 = x1;
    xclipy1 = y1;
    xclipx2 = x2;
    xclipy2 = y2;
}

void xclippix(int16_t x, int16_t y, uint16_t page, uint16_t color) {
    if (x >= xclipx1 && x < xclipx2 && y >= xclipy1 && y < xclipy2)
        xputpix(x, y, page, color);
}

void xclipbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color) {
    if (x1 < xclipx1)
        x1 = xclipx1;
    if (y1 < xclipy1)
        y1 = xclipy1;
    if (x2 > xclipx2)
        x2 = xclipx2;
    if (y2 > xclipy2)
        y2 = xclipy2;
    if (x2 > x1 && y2 > y1)
        xbar(x1, y1, x2, y2, page, color);
}

// Planes of the glyph column byte that begins first pixels right of left
// (0 or 4) that lie inside the clipping rectangle's columns; a column past
// 32767 is outside.
static uint8_t clipplanes(int16_t left, uint16_t first) {
    uint8_t planes = 0;
    for (uint16_t p = 0; p < 4; p++) {
        int16_t px = static_cast<int16_t>(left + first + p);
        if (px >= xclipx1 && px < xclipx2 && px >= left)
            planes = static_cast<uint8_t>(planes | 1u << p);
    }
    return planes;
}

// Whether glyph row r of a glyph at row y lies inside the clipping
// rectangle's rows; a row past 32767 is outside.
static bool cliprow(int16_t y, uint16_t r) {
    int16_t row = static_cast<int16_t>(y + r);
    return row >= xclipy1 && row < xclipy2 && row >= y;
}

// A glyph that lies partly inside: chargen's writes limited to the rows
// and planes inside, each half-row byte at the offset of its pixels.
static void clipglyph(int16_t left, int16_t y, uint16_t ch, uint16_t page, uint16_t color, uint8_t leftplanes,
                      uint8_t rightplanes) {
    uint16_t fontoff = peek(0x0000, 0x010C);
    uint16_t fontseg = peek(0x0000, 0x010E);
    uint16_t glyph = static_cast<uint16_t>(fontoff + 8 * (ch & 0xFF));
    // each half at the byte of its own columns: a half left of column 0
    // lies where the layout puts negative columns, not next to the other
    uint16_t loff = pixoffset(left, y, page);
    uint16_t roff = pixoffset(static_cast<int16_t>(left + 4), y, page);
    uint8_t c = static_cast<uint8_t>(color);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    for (uint16_t r = 0; r < 8;
         r++, loff = static_cast<uint16_t>(loff + 80), roff = static_cast<uint16_t>(roff + 80)) {
        if (!cliprow(y, r))
            continue;
        uint8_t b = peekb(fontseg, static_cast<uint16_t>(glyph + r));
        uint8_t lmask = static_cast<uint8_t>((b >> 7 & 1) | (b >> 5 & 2) | (b >> 3 & 4) | (b >> 1 & 8));
        uint8_t rmask = static_cast<uint8_t>((b >> 3 & 1) | (b >> 1 & 2) | (b << 1 & 4) | (b << 3 & 8));
        if (leftplanes) {
            outportb(SEQ_DATA, static_cast<uint8_t>(lmask & leftplanes));
            pokeb(VIDEO_SEG, loff, c);
        }
        if (rightplanes) {
            outportb(SEQ_DATA, static_cast<uint8_t>(rmask & rightplanes));
            pokeb(VIDEO_SEG, roff, c);
        }
    }
    outport(GC_INDEX, 0xFF08);  // Bit Mask: CPU data to every bit
}

void xcliptext(int16_t x, int16_t y, const char *text, int16_t maxlen, uint16_t page, uint16_t color) {
    for (int16_t i = 0; static_cast<int16_t>(maxlen - i) > 0 && text[i] != 0; i++) {
        int16_t gx = static_cast<int16_t>(x + 8 * i);
        int16_t left = static_cast<int16_t>(gx & ~3);  // chargen ignores the two low bits
        uint8_t ch = static_cast<uint8_t>(text[i]);
        uint8_t leftplanes = clipplanes(left, 0), rightplanes = clipplanes(left, 4);
        uint16_t rows = 0;
        for (uint16_t r = 0; r < 8; r++)
            rows = static_cast<uint16_t>(rows + cliprow(y, r));
        if (rows == 8 && leftplanes == 0x0F && rightplanes == 0x0F)
            chargen(gx, y, ch, page, color);
        else if (rows != 0 && (leftplanes | rightplanes) != 0)
            clipglyph(left, y, ch, page, color, leftplanes, rightplanes);
    }
}
