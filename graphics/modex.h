// Planar 320x240 256-colour graphics: mode set, palette, pixels, filled
// rectangles, lines and text from the BIOS 8x8 font.
//
// Pixel (x, y) of the page at video offset page lies in plane x & 3 at
// offset y * 80 + x / 4 + page, modulo 65536. Coordinates are signed
// 16-bit; rectangles exclude their right and bottom edges, lines include
// both ends. Of a colour only the low byte counts.
#ifndef GRAPHICS_MODEX_H
#define GRAPHICS_MODEX_H

#include "platform/vga.h"

#include <stdint.h>

// CRT Controller settings of the mode: index in the low byte, value in
// the high byte, each sent by one 16-bit write to the index port.
extern const uint16_t crtctab[10];
// Planes of the first byte column of a rectangle at or right of x1, by x1 & 3.
extern const uint8_t leftmask[4];
// Planes of the last byte column left of x2 (exclusive), by x2 & 3.
extern const uint8_t rightmask[4];

// xline's working values, kept between calls.
extern int16_t deltax, revx, deltay, revy, minorpos, majorpos, majorend, errmag, errneg, errinc,
    errdec, samedir;

void setmodex();
void settext();
void chgcolor(uint16_t index, uint16_t red, uint16_t green, uint16_t blue);

void xputpix(int16_t x, int16_t y, uint16_t page, uint16_t color);
uint16_t xgetpix(int16_t x, int16_t y, uint16_t page);
void xbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color);
void xline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color);

void chargen(int16_t x, int16_t y, uint16_t ch, uint16_t page, uint16_t color);
void textxy(int16_t x, int16_t y, const char *text, int16_t maxlen, uint16_t page, uint16_t color);

// Video offset of pixel (x, y) of the page at page.
inline uint16_t pixoffset(int16_t x, int16_t y, uint16_t page) {
    return static_cast<uint16_t>(static_cast<uint16_t>(y) * 80u + (static_cast<uint16_t>(x) >> 2) + page);
}

#endif
