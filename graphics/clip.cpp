#include "graphics/modexplus.h"

#include "graphics/glyph.h"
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
// (one run of them: the rectangle's rows are) and planes inside, each
// half-row byte at the offset of its pixels.
static void clipglyph(int16_t left, int16_t y, uint16_t ch, uint16_t page, uint16_t color, uint8_t leftplanes,
                      uint8_t rightplanes) {
    uint16_t first = 0;
    while (!cliprow(y, first))
        first++;
    uint16_t end = first;
    while (end < 8 && cliprow(y, end))
        end++;
    // each half at the byte of its own columns: a half left of column 0
    // lies where the layout puts negative columns, not next to the other
    uint16_t loff = pixoffset(left, y, page);
    uint16_t roff = pixoffset(static_cast<int16_t>(left + 4), y, page);
    drawglyph(ch, loff, static_cast<uint16_t>(roff - loff), first, end, static_cast<uint8_t>(color), leftplanes,
              rightplanes);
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
