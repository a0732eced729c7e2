// BENCH.COM's items, each run count times: the same calls on the virtual
// PC give the accesses that bench/dos/accesses.cpp counts for them.
#ifndef BENCH_DOS_ITEMS_H
#define BENCH_DOS_ITEMS_H

#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

#include <stdint.h>

namespace bench {

constexpr uint16_t PAGEBYTES = 19200;  // one plane's bytes of a page

inline void pagebars(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xbar(0, 0, 320, 240, 0, static_cast<uint16_t>(k & 0xFF));
}

inline void pagestores(uint16_t count) {
    outport(SEQ_INDEX, 0x0F02);  // all four planes
    for (uint16_t k = 0; k < count; k++)
        fillb(VIDEO_SEG, 0, static_cast<uint8_t>(k), PAGEBYTES);
}

constexpr uint16_t ROWGLYPHS = 40;

// count rows of 40 glyphs, 30 rows to the page
inline void glyphrows(uint16_t count) {
    for (uint16_t k = 0; k < count; k++) {
        int16_t y = static_cast<int16_t>(k % 30 * 8);
        for (uint16_t g = 0; g < ROWGLYPHS; g++)
            chargen(static_cast<int16_t>(g * 8), y, static_cast<uint16_t>('A' + (k + g) % 26), 0,
                    static_cast<uint16_t>(k & 0xFF));
    }
}

inline void lines(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xline(0, 0, 319, 239, 0, static_cast<uint16_t>(k & 0xFF));
}

// count copies of a whole page to the next through the latches, aligned
inline void pagecopies(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        xcopyrect(0, 0, 0, 320, 240, 0, 0, 0x4B00);
}

// A 16x16 ball, colour 0 outside its circle, and the same stored in video
// memory past the second page for the latches, at alignment 0.
inline uint8_t ballpixels[4 * 4 * 16];
inline Bitmap ball = {16, 16, ballpixels};
inline uint8_t ballmasks[4 * 16];
inline StoredBitmap storedball;

inline void makeball() {
    for (int16_t r = 0; r < 16; r++)
        for (int16_t c = 0; c < 16; c++) {
            int16_t dx = static_cast<int16_t>(2 * c - 15), dy = static_cast<int16_t>(2 * r - 15);
            ballpixels[(c & 3) * 64 + r * 4 + c / 4] = dx * dx + dy * dy < 225 ? static_cast<uint8_t>(40 + (c + r) % 8) : 0;
        }
    xstoremasked(&ball, 0xF000, 0, ballmasks, &storedball);
}

// count rows of 20 sprites across the page, 14 rows to the page
constexpr uint16_t ROWSPRITES = 20;

inline void storedsprites(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t g = 0; g < ROWSPRITES; g++)
            xputstored(static_cast<int16_t>(g * 16), static_cast<int16_t>(k % 14 * 16), &storedball, 0);
}

inline void maskedsprites(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t g = 0; g < ROWSPRITES; g++)
            xputmasked(static_cast<int16_t>(g * 16), static_cast<int16_t>(k % 14 * 16), &ball, 0);
}

// count runs of 19,200 writes of the Map Mask's index, eight to a loop
inline void portwrites(uint16_t count) {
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

// count rows of 4 handler calls (a count stops at 32,768, too few ticks
// for single calls), the cursor between two places a call: erased, the
// block under it saved and the shape drawn each time
constexpr uint16_t ROWMOVES = 4;

inline void cursormoves(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        for (uint16_t m = 0; m < ROWMOVES; m += 2) {
            MCursorDisplay(0x01, 100, 80);
            MCursorDisplay(0x01, 161, 121);
        }
}

// the demo's fade: count waits of 60 ms
inline void fadewaits(uint16_t count) {
    for (uint16_t k = 0; k < count; k++)
        delay(60);
}

} // namespace bench

#endif
