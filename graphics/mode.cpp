#include "graphics/modex.h"

#include "platform/pc.h"

const uint16_t crtctab[10] = {
    0x0D06,  // vertical total
    0x3E07,  // overflow
    0x4109,  // two scan lines per pixel row
    0xEA10,  // vertical retrace start
    0xAC11,  // vertical retrace end, registers 0-7 protected again
    0xDF12,  // vertical display end: 480 lines
    0x0014,  // doubleword addressing off
    0xE715,  // vertical blanking start
    0x0616,  // vertical blanking end
    0xE317,  // byte addressing
};

static void setmode(uint8_t mode) {
    REGS regs = {};
    regs.ax = mode;  // function 0x00: set video mode
    int86(0x10, &regs);
}

void setmodex() {
    setmode(0x13);
    outport(SEQ_INDEX, 0x0604);    // chain-4 off: every plane addressed on its own
    outport(SEQ_INDEX, 0x0100);    // sequencer held in reset
    outportb(MISC_OUTPUT, 0xE3);   // 480-line sync, 25 MHz dot clock
    outport(SEQ_INDEX, 0x0300);    // sequencer running again
    outportb(CRTC_INDEX, CRTC_RETRACE_END);
    uint8_t retrace_end = inportb(CRTC_DATA);
    outportb(CRTC_DATA, retrace_end & 0x7F);  // unprotect registers 0-7
    for (uint16_t setting : crtctab)
        outport(CRTC_INDEX, setting);
    outport(SEQ_INDEX, 0x0F02);    // all four planes
    fillw(VIDEO_SEG, 0, 0, 32768); // all of video memory to 0
}

void settext() { setmode(0x03); }

void chgcolor(uint16_t index, uint16_t red, uint16_t green, uint16_t blue) {
    outportb(DAC_WRITE_INDEX, static_cast<uint8_t>(index));
    outportb(DAC_DATA, static_cast<uint8_t>(red));
    outportb(DAC_DATA, static_cast<uint8_t>(green));
    outportb(DAC_DATA, static_cast<uint8_t>(blue));
}
