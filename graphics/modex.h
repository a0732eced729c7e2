// Planar 320x240 256-colour graphics: mode set, palette, pixels, filled
// rectangles, lines and text from the BIOS 8x8 font.
//
// Pixel (x, y) of the page at video offset page lies in plane x & 3 at
// offset y * 80 + x / 4 + page, modulo 65536. Coordinates are signed
// 16-bit; rectangles exclude their right and bottom edges, lines include
// both ends. Of a colour only the low byte counts.
#ifndef GRAPHICS_MODEX_H
#define GRAPHICS_MODEX_H

#include <stdint.h>

// VGA ports.
constexpr uint16_t MISC_OUTPUT = 0x3C2;
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// Sequencer registers.
constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
// Graphics Controller registers.
constexpr uint8_t GC_READ_MAP = 0x04;
constexpr uint8_t GC_BIT_MASK = 0x08;
// CRT Controller registers.
constexpr uint8_t CRTC_VERTICAL_TOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_RETRACE_START = 0x10;
constexpr uint8_t CRTC_RETRACE_END = 0x11;
constexpr uint8_t CRTC_DISPLAY_END = 0x12;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_BLANK_START = 0x15;
constexpr uint8_t CRTC_BLANK_END = 0x16;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;

constexpr uint16_t VIDEO_SEG = 0xA000;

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
