#include "graphics/modex.h"

#include "platform/pc.h"

const uint16_t crtctab[10] = {
    vgaword(CRTC_VERTICAL_TOTAL, 0x0D),
    vgaword(CRTC_OVERFLOW, 0x3E),
    vgaword(CRTC_MAX_SCAN_LINE, 0x41),  // two scan lines per pixel row
    vgaword(CRTC_RETRACE_START, 0xEA),
    vgaword(CRTC_RETRACE_END, 0xAC),    // registers 0-7 protected again
    vgaword(CRTC_DISPLAY_END, 0xDF),    // 480 lines
    vgaword(CRTC_UNDERLINE, 0x00),      // doubleword addressing off
    vgaword(CRTC_BLANK_START, 0xE7),
    vgaword(CRTC_BLANK_END, 0x06),
    vgaword(CRTC_MODE_CONTROL, 0xE3),   // byte addressing
};

static void setmode(uint8_t mode) {
    REGS regs = {};
    regs.ax = mode;  // function 0x00: set video mode
    int86(0x10, &regs);
}

void setmodex() {
    setmode(0x13);
    outport(SEQ_INDEX, vgaword(SEQ_MEMORY_MODE, 0x06));  // chain-4 off: every plane addressed on its own
    outport(SEQ_INDEX, vgaword(SEQ_RESET, 0x01));        // sequencer held in reset
    outportb(MISC_OUTPUT, 0xE3);                         // 480-line sync, 25 MHz dot clock
    outport(SEQ_INDEX, vgaword(SEQ_RESET, 0x03));        // sequencer running again
    outportb(CRTC_INDEX, CRTC_RETRACE_END);
    uint8_t retrace_end = inportb(CRTC_DATA);
    outportb(CRTC_DATA, retrace_end & 0x7F);  // unprotect registers 0-7
    for (uint16_t setting : crtctab)
        outport(CRTC_INDEX, setting);
    outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, ALL_PLANES));
    fillw(VIDEO_SEG, 0, 0, 32768);                       // all of video memory to 0
}

void settext() { setmode(0x03); }

void chgcolor(uint16_t index, uint16_t red, uint16_t green, uint16_t blue) {
    outportb(DAC_WRITE_INDEX, static_cast<uint8_t>(index));
    outportb(DAC_DATA, static_cast<uint8_t>(red));
    outportb(DAC_DATA, static_cast<uint8_t>(green));
    outportb(DAC_DATA, static_cast<uint8_t>(blue));
}
