#include "graphics/modexplus.h"

#include "platform/pc.h"

// Reads CRT Controller register index and writes it back with the bits of
// mask replaced by those of bits.
static void crtcbits(uint8_t index, uint8_t mask, uint8_t bits) {
    outportb(CRTC_INDEX, index);
    uint8_t value = inportb(CRTC_DATA);
    outportb(CRTC_DATA, static_cast<uint8_t>((value & ~mask) | (bits & mask)));
}

void xsplitscreen(int16_t row) {
    // Line Compare counts scan lines, two a pixel row; the lines after the
    // one that matches show offset 0.
    uint16_t line = 0x3FF;
    if (row < 240)
        line = row > 0 ? static_cast<uint16_t>(2 * row - 1) : 0;
    outport(CRTC_INDEX, static_cast<uint16_t>(line << 8 | CRTC_LINE_COMPARE));
    crtcbits(CRTC_OVERFLOW, 0x10, static_cast<uint8_t>(line >> 4));      // bit 8
    crtcbits(CRTC_MAX_SCAN_LINE, 0x40, static_cast<uint8_t>(line >> 3));  // bit 9
    inportb(INPUT_STATUS_1);  // Attribute Controller flip-flop to the index
    outportb(AC_INDEX, AC_MODE_CONTROL);
    uint8_t mode = inportb(AC_DATA_READ);
    outportb(AC_INDEX, static_cast<uint8_t>(mode | 0x20));  // the lines below the split unpanned
}
