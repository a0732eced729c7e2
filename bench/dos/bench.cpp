// BENCH.COM: the graphics routines timed by the BIOS tick count (18.2 Hz),
// beside a bare `rep stosb` of the same bytes. Each kind runs a count of
// times that doubles until one run of the count lasts at least 40 ticks;
// the full-page fill and the bare store use the same count, that of the
// bare store. Glyphs go in rows of 40, so their count is 40 times the
// rows'. The mouse handler's work when it moves a shown cursor is timed
// by calling it directly, the driver told to call it no more, as
// tests/dos/cursor.cpp does. So are 19,200 port writes, a page store's
// count, which is what an emulator's charge for port I/O shows in, and
// the demo fade's 64 waits of 60 ms, a page copied through the latches, and
// a 16x16 sprite drawn from video memory (xputstored) and from system
// memory (xputmasked). Results go to standard output in text mode, as "name
// count ticks" lines and ratios per item, each with the item's accesses in
// one call as the virtual PC counts them and the instructions per access
// that the ticks make on Bochs (bench/dos/items.h holds the items).
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "mouse/mouse.h"

#include "bench/dos/items.h"
#include "platform/pc.h"
#include "tests/dos/print.h"

namespace {

using namespace bench;

constexpr uint16_t MINTICKS = 40;

using print::put;
using print::putnum;

// a / b with three decimals
void putratio(uint32_t a, uint32_t b) {
    while (a > 4000000 || b > 4000000) {
        a >>= 1;
        b >>= 1;
    }
    uint32_t milli = b ? (a * 1000 + b / 2) / b : 0;
    putnum(milli / 1000);
    put(".");
    char digits[3] = {static_cast<char>('0' + milli / 100 % 10), static_cast<char>('0' + milli / 10 % 10),
                      static_cast<char>('0' + milli % 10)};
    writeout(digits, 3);
}

uint16_t ticks() { return peek(0x0040, 0x006C); }

// The next tick's start, so that a measurement begins on an edge.
uint16_t tickedge() {
    uint16_t t = ticks();
    while (ticks() == t) {
    }
    return ticks();
}

typedef void (*RUN)(uint16_t count);

uint16_t timed(RUN run, uint16_t count) {
    uint16_t start = tickedge();
    run(count);
    return static_cast<uint16_t>(ticks() - start);
}

// The smallest doubling of count that lasts MINTICKS.
uint16_t calibrate(RUN run) {
    uint16_t count = 1;
    while (count < 0x8000 && timed(run, count) < MINTICKS)
        count = static_cast<uint16_t>(count * 2);
    return count;
}

struct Result {
    const char *name;
    uint32_t count;
    uint16_t ticks;
    uint32_t accesses;  // of one call on the virtual PC; 0 when not counted
};

// The host build's counts, when it made them (bench/dos/accesses.cpp).
#if __has_include("benchaccesses.h")
#include "benchaccesses.h"
#define ACCESSES(NAME) static_cast<uint32_t>(BENCH_ACCESSES_##NAME)
#else
#define ACCESSES(NAME) 0u
#endif

// Bochs's instructions in a BIOS tick at 10 million a second.
constexpr uint32_t BOCHS_TICK = 549254;

// "ratio NAME/stosb-page X": one call of r against one bare page store;
// beside it the call's accesses and what a tick's instructions on Bochs
// make of it, instructions per access (on the other PCs the same
// arithmetic, not an instruction count).
void putratioline(const Result &r, const Result &stos) {
    put("ratio ");
    put(r.name);
    put("/stosb-page ");
    putratio(static_cast<uint32_t>(r.ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * r.count);
    if (r.accesses != 0) {
        put(" accesses ");
        putnum(r.accesses);
        put(" bochs-instructions/access ");
        putratio(static_cast<uint32_t>(r.ticks) * BOCHS_TICK, r.count * r.accesses);
    }
    put("\r\n");
}

void putresult(const Result &r) {
    put(r.name);
    put(" ");
    putnum(r.count);
    put(" ");
    putnum(r.ticks);
    put("\r\n");
}

}  // namespace

int main() {
    setmodex();
    uint16_t pages = calibrate(pagestores);  // the faster of the two
    Result bar = {"xbar-page", pages, timed(pagebars, pages), ACCESSES(XBAR_PAGE)};
    Result stos = {"stosb-page", pages, timed(pagestores, pages), ACCESSES(STOSB_PAGE)};
    uint16_t rows = calibrate(glyphrows);
    Result glyph = {"chargen", static_cast<uint32_t>(rows) * ROWGLYPHS, timed(glyphrows, rows), ACCESSES(CHARGEN)};
    uint16_t nlines = calibrate(lines);
    Result line = {"xline-320px", nlines, timed(lines, nlines), ACCESSES(XLINE_320PX)};
    // the handler installed and removed at once: only the calls here move
    // the cursor
    Result move = {"cursor-move", 0, 0, 0};
    minitialize(160, 120, 15);
    muninitialize();
    if (mpresent == 1) {
        mshowcursor();
        uint16_t nmoves = calibrate(cursormoves);
        move = {"cursor-move", static_cast<uint32_t>(nmoves) * ROWMOVES, timed(cursormoves, nmoves), ACCESSES(CURSOR_MOVE)};
        mhidecursor();
    }
    uint16_t ncopies = calibrate(pagecopies);
    Result copy = {"xcopyrect-page", ncopies, timed(pagecopies, ncopies), ACCESSES(XCOPYRECT_PAGE)};
    makeball();
    uint16_t nstored = calibrate(storedsprites);
    Result stored = {"xputstored-16x16", static_cast<uint32_t>(nstored) * ROWSPRITES, timed(storedsprites, nstored),
                     ACCESSES(XPUTSTORED_16X16)};
    uint16_t nmasked = calibrate(maskedsprites);
    Result masked = {"xputmasked-16x16", static_cast<uint32_t>(nmasked) * ROWSPRITES, timed(maskedsprites, nmasked),
                     ACCESSES(XPUTMASKED_16X16)};
    uint16_t nouts = calibrate(portwrites);
    Result outs = {"outb-19200", nouts, timed(portwrites, nouts), ACCESSES(OUTB_19200)};
    Result fade = {"delay60", 64, timed(fadewaits, 64), 0};
    settext();

    put("# name count ticks (18.2 per second)\r\n");
    putresult(bar);
    putresult(stos);
    putresult(glyph);
    putresult(line);
    putresult(move);
    putresult(outs);
    putresult(fade);
    putresult(copy);
    putresult(stored);
    putresult(masked);
    // per item, against one bare page store
    putratioline(bar, stos);
    putratioline(glyph, stos);
    putratioline(line, stos);
    if (move.count == 0)
        put("# cursor-move: no mouse driver\r\n");
    else
        putratioline(move, stos);
    putratioline(outs, stos);
    putratioline(copy, stos);
    putratioline(stored, stos);
    putratioline(masked, stos);
    putratioline(stos, stos);
    put("fade 64 x 60 ms in seconds ");
    putratio(static_cast<uint32_t>(fade.ticks) * 10, 182);
    put("\r\n");
    return 0;
}
