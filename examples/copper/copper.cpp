// Raster bars: the background colour changed as the beam goes down the
// screen. Every frame, from the end of the vertical retrace on, the program
// counts the scan lines by Input Status 1's display-disabled bit (clear
// while a line's pixels are shown) and sets colour 0 anew at the beginning
// of every eighth: sixty bands a frame, three bars of red, green and blue
// light moving through them at their own speeds, behind a title drawn
// once. A monitor shows each band as the beam drew it; a picture taken of
// the whole frame at once shows a single colour, the last one set.
//
// A key or a mouse button ends it; without either, ten seconds by the
// BIOS's tick count do (a PC whose Input Status 1 does not follow a beam
// runs through its frames at another pace).
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "keyboard/keyboard.h"
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace {

constexpr int LINES = 480;       // scan lines of the planar mode's picture
constexpr int STEP = 8;          // scan lines a colour
constexpr int BANDS = LINES / STEP;
constexpr uint16_t TICKS = 182;   // ten seconds of the BIOS's 18.2 ticks a second

// A bar's light in band b: brightest at its centre, 14 bands tall.
uint8_t light(int b, int centre) {
    int d = b > centre ? b - centre : centre - b;
    return static_cast<uint8_t>(d < 7 ? 63 - 9 * d : 0);
}

// Where a bar's centre is in a frame: up and down the screen, at speed
// bands a frame, from start on.
int centre(uint16_t frame, int speed, int start) {
    int span = 2 * (BANDS + 10);
    int p = (start + frame * speed / 4) % span;
    return (p < BANDS + 10 ? p : span - p) - 5;
}

uint8_t bands[BANDS][3];  // this frame's colours, band by band

void plan(uint16_t frame) {
    int r = centre(frame, 3, 0), g = centre(frame, 5, 40), b = centre(frame, 2, 90);
    for (int i = 0; i < BANDS; i++) {
        bands[i][0] = light(i, r);
        bands[i][1] = light(i, g);
        bands[i][2] = static_cast<uint8_t>(light(i, b) > 8 ? light(i, b) : 8);  // a dark blue ground
    }
}

void background(const uint8_t rgb[3]) {
    outportb(DAC_WRITE_INDEX, 0);
    outportb(DAC_DATA, rgb[0]);
    outportb(DAC_DATA, rgb[1]);
    outportb(DAC_DATA, rgb[2]);
}

// One frame of bars: band 0 set in the vertical blank, each other band
// as the display of its first scan line begins.
void bars() {
    while (!(inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE)) {
    }
    while (inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE) {
    }
    background(bands[0]);
    bool blank = true;
    int line = -1;  // the scan line under way
    for (int band = 1; band < BANDS;) {
        bool now = inportb(INPUT_STATUS_1) & IS1_DISPLAY_DISABLED;
        if (blank && !now && ++line == band * STEP)
            background(bands[band++]);
        blank = now;
    }
}

} // namespace

int main() {
    setmodex();
    textxy(124, 100, "COPPER", 6, 0, 15);
    textxy(72, 120, "raster bars by the beam", 23, 0, 7);
    bool mouse = minitialize(160, 120, 15) != 0;
    uint16_t start = peek(0x40, 0x6C);  // the BIOS's tick count
    for (uint16_t frame = 0; static_cast<uint16_t>(peek(0x40, 0x6C) - start) < TICKS; frame++) {
        plan(frame);
        bars();
        if (kbhit() || (mouse && (mleftpressed() || mrightpressed())))
            break;
    }
    while (kbhit())
        getch();
    if (mouse)
        muninitialize();
    settext();
    return 0;
}
