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
// count ticks" lines and ratios per item.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "mouse/mouse.h"

#include "platform/pc.h"
#include "tests/dos/print.h"

namespace {

constexpr uint16_t MINTICKS = 40;
constexpr uint16_t PAGEBYTES = 19200;  // one plane's bytes of a page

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

void pagebars(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xbar(0, 0, 320, 240, 0, static_cast<uint16_t>(k & 0xFF));
}

void pagestores(uint16_t count) {
    outport(SEQ_INDEX, 0x0F02);  // all four planes
    for (uint16_t k = 0; k < count; k++)
        fillb(VIDEO_SEG, 0, static_cast<uint8_t>(k), PAGEBYTES);
}

constexpr uint16_t ROWGLYPHS = 40;

// count rows of 40 glyphs, 30 rows to the page
void glyphrows(uint16_t count) {
    for (uint16_t k = 0; k < count; k++) {
        int16_t y = static_cast<int16_t>(k % 30 * 8);
        for (uint16_t g = 0; g < ROWGLYPHS; g++)
            chargen(static_cast<int16_t>(g * 8), y, static_cast<uint16_t>('A' + (k + g) % 26), 0,
                    static_cast<uint16_t>(k & 0xFF));
    }
}

void lines(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xline(0, 0, 319, 239, 0, static_cast<uint16_t>(k & 0xFF));
}

// count copies of a whole page to the next through the latches, aligned
void pagecopies(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xcopyrect(0, 0, 0, 320, 240, 0, 0, 0x4B00);
}

// A 16x16 ball, colour 0 outside its circle, and the same stored in video
// memory past the second page for the latches, at alignment 0.
uint8_t ballpixels[4 * 4 * 16];
Bitmap ball = {16, 16, ballpixels};
uint8_t ballmasks[4 * 16];
StoredBitmap storedball;

void makeball() {
    for (int16_t r = 0; r < 16; r++)
        for (int16_t c = 0; c < 16; c++) {
            int16_t dx = static_cast<int16_t>(2 * c - 15), dy = static_cast<int16_t>(2 * r - 15);
            ballpixels[(c & 3) * 64 + r * 4 + c / 4] = dx * dx + dy * dy < 225 ? static_cast<uint8_t>(40 + (c + r) % 8) : 0;
        }
    xstoremasked(&ball, 0xF000, 0, ballmasks, &storedball);
}

// count rows of 20 sprites across the page, 14 rows to the page
constexpr uint16_t ROWSPRITES = 20;

void storedsprites(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t g = 0; g < ROWSPRITES; g++)
            xputstored(static_cast<int16_t>(g * 16), static_cast<int16_t>(k % 14 * 16), &storedball, 0);
}

void maskedsprites(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t g = 0; g < ROWSPRITES; g++)
            xputmasked(static_cast<int16_t>(g * 16), static_cast<int16_t>(k % 14 * 16), &ball, 0);
}

// count runs of 19,200 writes of the Map Mask's index, eight to a loop
void portwrites(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t n = 0; n < PAGEBYTES / 8; n++) {
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
            outportb(SEQ_INDEX, SEQ_MAP_MASK);
        }
}

// count handler calls, the cursor between two places a call: erased,
// the block under it saved and the shape drawn each time
void cursormoves(uint16_t count) {
    for (uint16_t k = 0; k < count; k++) {
        if (k & 1)
            MCursorDisplay(0x01, 161, 121);
        else
            MCursorDisplay(0x01, 100, 80);
    }
}

// the demo's fade: count waits of 60 ms
void fadewaits(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        delay(60);
}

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
};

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
    Result bar = {"xbar-page", pages, timed(pagebars, pages)};
    Result stos = {"stosb-page", pages, timed(pagestores, pages)};
    uint16_t rows = calibrate(glyphrows);
    Result glyph = {"chargen", static_cast<uint32_t>(rows) * ROWGLYPHS, timed(glyphrows, rows)};
    uint16_t nlines = calibrate(lines);
    Result line = {"xline-320px", nlines, timed(lines, nlines)};
    // the handler installed and removed at once: only the calls here move
    // the cursor
    Result move = {"cursor-move", 0, 0};
    minitialize(160, 120, 15);
    muninitialize();
    if (mpresent == 1) {
        mshowcursor();
        uint16_t nmoves = calibrate(cursormoves);
        move = {"cursor-move", nmoves, timed(cursormoves, nmoves)};
        mhidecursor();
    }
    uint16_t ncopies = calibrate(pagecopies);
    Result copy = {"xcopyrect-page", ncopies, timed(pagecopies, ncopies)};
    makeball();
    uint16_t nstored = calibrate(storedsprites);
    Result stored = {"xputstored-16x16", static_cast<uint32_t>(nstored) * ROWSPRITES, timed(storedsprites, nstored)};
    uint16_t nmasked = calibrate(maskedsprites);
    Result masked = {"xputmasked-16x16", static_cast<uint32_t>(nmasked) * ROWSPRITES, timed(maskedsprites, nmasked)};
    uint16_t nouts = calibrate(portwrites);
    Result outs = {"outb-19200", nouts, timed(portwrites, nouts)};
    Result fade = {"delay60", 64, timed(fadewaits, 64)};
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
    put("ratio xbar-page/stosb-page ");
    putratio(bar.ticks, stos.ticks);
    put("\r\n");
    // per item, against one bare page store
    put("ratio chargen/stosb-page ");
    putratio(static_cast<uint32_t>(glyph.ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * glyph.count);
    put("\r\n");
    put("ratio xline-320px/stosb-page ");
    putratio(static_cast<uint32_t>(line.ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * line.count);
    put("\r\n");
    if (move.count == 0) {
        put("# cursor-move: no mouse driver\r\n");
    } else {
        put("ratio cursor-move/stosb-page ");
        putratio(static_cast<uint32_t>(move.ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * move.count);
        put("\r\n");
    }
    put("ratio outb-19200/stosb-page ");
    putratio(static_cast<uint32_t>(outs.ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * outs.count);
    put("\r\n");
    const Result *perpage[] = {&copy, &stored, &masked};
    for (const Result *r : perpage) {
        put("ratio ");
        put(r->name);
        put("/stosb-page ");
        putratio(static_cast<uint32_t>(r->ticks) * stos.count, static_cast<uint32_t>(stos.ticks) * r->count);
        put("\r\n");
    }
    put("fade 64 x 60 ms in seconds ");
    putratio(static_cast<uint32_t>(fade.ticks) * 10, 182);
    put("\r\n");
    return 0;
}
