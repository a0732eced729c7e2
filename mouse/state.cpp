// Mouse state, the shape table and the driver set-up.
#include "mouse/mouse.h"

#include "mouse/state.h"
#include "platform/pc.h"

CursShape cursshapes[12] = {
    {{0x3F, 0x1F, 0x0F, 0x1F, 0x3B, 0x71, 0xE0, 0xC0}, 0, 0},  // arrow pointing up and left
    {{0x08, 0x1C, 0x3E, 0x7F, 0x08, 0x08, 0x08, 0x08}, 3, 0},  // arrow pointing up
    {{0x08, 0x0C, 0x0E, 0xFF, 0x0E, 0x0C, 0x08, 0x00}, 0, 3},  // arrow pointing left
    {{0x00, 0x80, 0xC0, 0x60, 0x33, 0x1E, 0x0C, 0x00}, 2, 6},  // check mark
    {{0x0C, 0x0C, 0x0C, 0xAC, 0xFD, 0xFF, 0xFF, 0x7E}, 2, 0},  // hand with pointing finger
    {{0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3, 0x00}, 3, 3},  // diagonal cross
    {{0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18}, 3, 3},  // upright cross
    {{0xFF, 0x42, 0x24, 0x18, 0x18, 0x24, 0x5A, 0xFF}, 3, 3},  // hourglass
    {},  // UserDefCurs1..UserDefCurs4
    {},
    {},
    {},
};

volatile int16_t mousex, mousey;
volatile uint16_t mousekey;
uint16_t mpresent;

const CursShape *volatile cursshape;
volatile uint16_t hotx, hoty;
volatile uint16_t cursshown;
volatile uint16_t saveofs;
volatile int16_t visrows, maxrows, savecols;

namespace {

constexpr uint16_t EVENT_MASK = 0x2B;  // moved; left, right, middle pressed

// The driver calls this with its registers: condition in AX, column in
// CX, row in DX.
void eventhandler(const REGS *regs) {
    MCursorDisplay(regs->ax, static_cast<int16_t>(regs->cx), static_cast<int16_t>(regs->dx));
}

} // namespace

REGS mousedriver(uint16_t ax, uint16_t cx, uint16_t dx) {
    REGS regs = {};
    regs.ax = ax;
    regs.cx = cx;
    regs.dx = dx;
    int86(0x33, &regs);
    return regs;
}

void selectshape(uint16_t n) {
    cursshape = &cursshapes[n];
    hotx = cursshapes[n].hotx > 7 ? 7 : cursshapes[n].hotx;
    hoty = cursshapes[n].hoty > 7 ? 7 : cursshapes[n].hoty;
}

uint16_t minitialize(int16_t x, int16_t y, uint16_t color) {
    mpresent = 0;
    cursshown = 0;
    // A PC without a driver may have no vector 0x33 at all; an INT through
    // it would jump to 0000:0000.
    if (peek(0x0000, 0x33 * 4) == 0 && peek(0x0000, 0x33 * 4 + 2) == 0)
        return 0;
    uint16_t found = mousedriver(0x00).ax;  // reset: 0 when no driver answers
    if (found == 0)
        return 0;
    mousedriver(0x0F, 8, 8);  // one mickey a pixel on both axes
    mpresent = 1;
    mousedriver(0x07, 0, 319);
    mousedriver(0x08, 0, 239);
    selectshape(0);
    mousex = x;
    mousey = y;
    mousedriver(0x04, static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, ALL_PLANES));
    pokeb(VIDEO_SEG, CURSCOLOR, static_cast<uint8_t>(color));
    FARADDR handler = farhandler(eventhandler);
    REGS regs = {};
    regs.ax = 0x0C;
    regs.cx = EVENT_MASK;
    regs.dx = handler.off;
    regs.es = handler.seg;
    int86(0x33, &regs);
    // The handler is installed whatever 0x0C leaves in AX; a driver that
    // clears it must not make the program think there is no mouse (and
    // leave without muninitialize(), the driver calling into freed memory).
    return regs.ax ? regs.ax : found;
}

void muninitialize() {
    if (mpresent != 1)
        return;
    REGS regs = {};
    regs.ax = 0x0C;  // mask 0, handler 0000:0000: no more calls
    int86(0x33, &regs);
}

void setmpos(int16_t x, int16_t y) { mousedriver(0x04, static_cast<uint16_t>(x), static_cast<uint16_t>(y)); }

void setmlimits(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
    if (xmin < 0)
        xmin = 0;
    if (xmax > 319)
        xmax = 319;
    mousedriver(0x07, static_cast<uint16_t>(xmin), static_cast<uint16_t>(xmax));
    if (ymin < 0)
        ymin = 0;
    if (ymax > 239)
        ymax = 239;
    mousedriver(0x08, static_cast<uint16_t>(ymin), static_cast<uint16_t>(ymax));
}
