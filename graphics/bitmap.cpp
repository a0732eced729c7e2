#include "graphics/modexplus.h"

#include "platform/pc.h"

namespace {

// The part of plane block p of a bitmap at (x, y) that lies inside the
// clipping rectangle: its bytes first..last (inclusive), and the screen
// pixel column of byte first, the first drawn.
struct Span {
    uint16_t first, last;
    int16_t column;
};

// Columns of the bitmap inside the clipping rectangle, [c0, c1), and rows
// [r0, r1); false when nothing is inside.
bool clipped(int16_t x, int16_t y, const Bitmap *bm, int16_t *c0, int16_t *c1, int16_t *r0, int16_t *r1) {
    if (bm->width <= 0 || bm->height <= 0 || xclipx2 <= xclipx1 || xclipy2 <= xclipy1)
        return false;
    // in 16 bits: the distances from the bitmap's corner, where they fit
    int16_t right = static_cast<int16_t>(x + bm->width), bottom = static_cast<int16_t>(y + bm->height);
    if (right < x)
        right = INT16_MAX;  // past 32767: nothing there is inside
    if (bottom < y)
        bottom = INT16_MAX;
    int16_t left = x > xclipx1 ? x : xclipx1, top = y > xclipy1 ? y : xclipy1;
    int16_t rr = right < xclipx2 ? right : xclipx2, bb = bottom < xclipy2 ? bottom : xclipy2;
    if (rr <= left || bb <= top)
        return false;
    *c0 = static_cast<int16_t>(left - x);
    *c1 = static_cast<int16_t>(rr - x);
    *r0 = static_cast<int16_t>(top - y);
    *r1 = static_cast<int16_t>(bb - y);
    return true;
}

// Plane block p's bytes within columns [c0, c1): false when it has none.
bool span(int16_t x, uint16_t p, int16_t c0, int16_t c1, Span *s) {
    // byte j of block p is column 4j + p
    uint16_t first = c0 > static_cast<int16_t>(p) ? static_cast<uint16_t>((c0 - p + 3) >> 2) : 0;
    if (static_cast<int16_t>(4 * first + p) >= c1)
        return false;
    s->first = first;
    s->last = static_cast<uint16_t>((c1 - 1 - p) >> 2);
    s->column = static_cast<int16_t>(x + p + 4 * first);  // inside, so no wrap
    return true;
}

// Bytes j..last of a bitmap row to the screen bytes from offset on;
// colour 0 left out when transparent (a loop of its own for each).
template <bool transparent>
void putbytes(uint16_t offset, const uint8_t *src, uint16_t j, uint16_t last) {
    const uint8_t *end = src + last + 1;
    for (src += j; src != end; src++, offset++) {
        uint8_t v = *src;
        if (!transparent || v != 0)
            pokeb(VIDEO_SEG, offset, v);
    }
}

template <bool transparent>
void put(int16_t x, int16_t y, const Bitmap *bm, uint16_t page) {
    int16_t c0, c1, r0, r1;
    if (!clipped(x, y, bm, &c0, &c1, &r0, &r1))
        return;
    uint16_t bw = bitmapbytewidth(bm->width);
    uint16_t planesize = static_cast<uint16_t>(bw * bm->height);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    for (uint16_t p = 0; p < 4; p++) {
        Span s;
        if (!span(x, p, c0, c1, &s))
            continue;
        outportb(SEQ_DATA, static_cast<uint8_t>(1u << (s.column & 3)));  // the block's screen plane
        // each byte at the offset of its own column: the bytes left of
        // column 0 (a clipping rectangle that reaches past it) lie where
        // the layout puts negative columns, apart from the rest
        uint16_t neg = s.column < 0 ? static_cast<uint16_t>((3 - s.column) >> 2) : 0;
        if (neg > s.last - s.first)
            neg = static_cast<uint16_t>(s.last - s.first + 1);
        uint16_t split = static_cast<uint16_t>(s.first + neg);  // the first byte at column 0 or on
        for (int16_t r = r0; r < r1; r++) {
            int16_t row = static_cast<int16_t>(y + r);
            const uint8_t *src = bm->pixels + p * planesize + static_cast<uint16_t>(r) * bw;
            if (neg != 0)
                putbytes<transparent>(pixoffset(s.column, row, page), src, s.first, static_cast<uint16_t>(split - 1));
            if (split <= s.last)
                putbytes<transparent>(pixoffset(static_cast<int16_t>(s.column + 4 * neg), row, page), src, split,
                                      s.last);
        }
    }
}

} // namespace

void xputbitmap(int16_t x, int16_t y, const Bitmap *bitmap, uint16_t page) { put<false>(x, y, bitmap, page); }

void xputmasked(int16_t x, int16_t y, const Bitmap *bitmap, uint16_t page) { put<true>(x, y, bitmap, page); }

void xgetbitmap(int16_t x, int16_t y, Bitmap *bitmap, uint16_t page) {
    if (bitmap->width <= 0 || bitmap->height <= 0)
        return;
    uint16_t bw = bitmapbytewidth(bitmap->width);
    uint16_t planesize = static_cast<uint16_t>(bw * bitmap->height);
    for (uint16_t p = 0; p < 4 && static_cast<int16_t>(p) < bitmap->width; p++) {
        int16_t column = static_cast<int16_t>(x + p);
        uint16_t bytes = static_cast<uint16_t>((bitmap->width - p + 3) >> 2);
        outport(GC_INDEX, static_cast<uint16_t>((column & 3) << 8 | GC_READ_MAP));  // the block's screen plane
        for (int16_t r = 0; r < bitmap->height; r++) {
            uint16_t offset = pixoffset(column, static_cast<int16_t>(y + r), page);
            uint8_t *dst = bitmap->pixels + p * planesize + static_cast<uint16_t>(r) * bw;
            for (uint16_t j = 0; j < bytes; j++, offset++)
                dst[j] = peekb(VIDEO_SEG, offset);
        }
    }
}
