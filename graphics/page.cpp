#include "graphics/modexplus.h"

#include "platform/pc.h"

// The start address, written while pixels are being shown, so that both
// bytes are in place before the retrace in which the adapter takes them.
static void setstart(uint16_t offset) {
    while (inportb(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED) {
    }
    outport(CRTC_INDEX, static_cast<uint16_t>((offset & 0xFF00) | CRTC_START_HIGH));
    outport(CRTC_INDEX, static_cast<uint16_t>(offset << 8 | CRTC_START_LOW));
}

void xshowpage(uint16_t page) {
    setstart(page);
    xwaitretrace();
}

void xsetview(uint16_t offset, uint16_t pan) {
    setstart(offset);
    xwaitretrace();  // its last read left the flip-flop at the index
    outportb(AC_INDEX, AC_PIXEL_PANNING);
    outportb(AC_INDEX, static_cast<uint8_t>((pan & 3) << 1));  // half pixels in the 256-colour mode
}
