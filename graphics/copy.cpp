#include "graphics/modexplus.h"

#include "platform/pc.h"

namespace {

// Graphics Mode values: mode 0x13's 256-colour shift with write mode 1
// (latches to the planes the Map Mask enables) and with write mode 0.
constexpr uint16_t WRITE_MODE_1 = 0x4105;
constexpr uint16_t WRITE_MODE_0 = 0x4005;

// Pixels a run of the copy between differently aligned columns holds.
constexpr uint16_t RUN = 64;

// Whether the destination lies after the source in video memory (pixel
// order: offset, then plane), so that the copy must run backwards.
bool backwards(uint16_t soff, uint16_t sx, uint16_t doff, uint16_t dx) {
    int16_t d = static_cast<int16_t>(doff - soff);
    return d > 0 || (d == 0 && (dx & 3) > (sx & 3));
}

// Same alignment: each byte column through the latches, the Map Mask
// written where it changes. A row is up to three runs of one mask each
// (the first byte column, the middle ones, the last), neighbours of the
// same mask joined; each run is one block copy. Rows of the full width in
// one mask lie end to end: the rectangle is then one run.
void latchcopy(int16_t sx, int16_t sy, uint16_t spage, int16_t width, int16_t height, int16_t dx, int16_t dy,
               uint16_t dpage) {
    uint16_t src = pixoffset(sx, sy, spage), dst = pixoffset(dx, dy, dpage);
    int16_t x2 = static_cast<int16_t>(sx + width);
    uint16_t n = static_cast<uint16_t>(static_cast<uint16_t>((x2 - 1) - (sx & ~3)) >> 2);  // byte columns after the first
    uint8_t lm = leftmask[sx & 3], rm = rightmask[x2 & 3];
    if (n == 0)
        lm &= rm;
    bool back = backwards(src, static_cast<uint16_t>(sx), dst, static_cast<uint16_t>(dx));
    uint8_t masks[3];
    uint16_t lens[3];
    uint16_t runs = 0;
    auto add = [&](uint8_t m, uint16_t len) {
        if (runs > 0 && masks[runs - 1] == m) {
            lens[runs - 1] = static_cast<uint16_t>(lens[runs - 1] + len);
        } else {
            masks[runs] = m;
            lens[runs] = len;
            runs++;
        }
    };
    add(lm, 1);
    if (n >= 2)
        add(ALL_PLANES, static_cast<uint16_t>(n - 1));
    if (n >= 1)
        add(rm, 1);
    uint16_t rows = static_cast<uint16_t>(height);
    if (runs == 1 && n == 79 && rows <= 0xFFFF / 80) {
        lens[0] = static_cast<uint16_t>(80 * rows);
        rows = 1;
    }
    outport(GC_INDEX, WRITE_MODE_1);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    uint16_t mask = 0x100;  // none written yet
    if (back) {
        // from the last byte of the last row, each row from its right end
        src = static_cast<uint16_t>(src + (height - 1) * 80 + n);
        dst = static_cast<uint16_t>(dst + (height - 1) * 80 + n);
        for (; rows; rows--, src = static_cast<uint16_t>(src - 80), dst = static_cast<uint16_t>(dst - 80)) {
            uint16_t s = src, d = dst;
            for (uint16_t i = runs; i-- > 0;) {
                if (masks[i] != mask) {
                    outportb(SEQ_DATA, masks[i]);
                    mask = masks[i];
                }
                movedataback(VIDEO_SEG, s, VIDEO_SEG, d, lens[i]);
                s = static_cast<uint16_t>(s - lens[i]);
                d = static_cast<uint16_t>(d - lens[i]);
            }
        }
    } else {
        for (; rows; rows--, src = static_cast<uint16_t>(src + 80), dst = static_cast<uint16_t>(dst + 80)) {
            uint16_t s = src, d = dst;
            for (uint16_t i = 0; i < runs; i++) {
                if (masks[i] != mask) {
                    outportb(SEQ_DATA, masks[i]);
                    mask = masks[i];
                }
                movedata(VIDEO_SEG, s, VIDEO_SEG, d, lens[i]);
                s = static_cast<uint16_t>(s + lens[i]);
                d = static_cast<uint16_t>(d + lens[i]);
            }
        }
    }
    outport(GC_INDEX, WRITE_MODE_0);
}

// Different alignment: the planes cannot move through the latches; runs of
// up to RUN pixels of a row are read plane by plane into a buffer and
// written plane by plane, rows and runs in the order that leaves every
// source pixel unwritten until it has been read.
void planecopy(int16_t sx, int16_t sy, uint16_t spage, int16_t width, int16_t height, int16_t dx, int16_t dy,
               uint16_t dpage) {
    bool back = backwards(pixoffset(sx, sy, spage), static_cast<uint16_t>(sx), pixoffset(dx, dy, dpage),
                          static_cast<uint16_t>(dx));
    uint8_t run[RUN];
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    for (int16_t i = 0; i < height; i++) {
        int16_t r = back ? static_cast<int16_t>(height - 1 - i) : i;
        uint16_t srow = pixoffset(sx, static_cast<int16_t>(sy + r), spage);
        uint16_t drow = pixoffset(dx, static_cast<int16_t>(dy + r), dpage);
        uint16_t runs = static_cast<uint16_t>((static_cast<uint16_t>(width) + RUN - 1) / RUN);
        for (uint16_t u = 0; u < runs; u++) {
            uint16_t c0 = static_cast<uint16_t>((back ? runs - 1 - u : u) * RUN);  // first column of the run
            uint16_t len = static_cast<uint16_t>(width - c0 < RUN ? width - c0 : RUN);
            for (uint16_t p = 0; p < 4 && p < len; p++) {  // column c0 + p, c0 + p + 4, ...
                uint16_t c = static_cast<uint16_t>(c0 + p);
                uint16_t sc = static_cast<uint16_t>((sx & 3) + c);
                outport(GC_INDEX, static_cast<uint16_t>((sc & 3) << 8 | GC_READ_MAP));
                uint16_t s = static_cast<uint16_t>(srow + (sc >> 2));
                for (uint16_t k = p; k < len; k = static_cast<uint16_t>(k + 4), s++)
                    run[k] = peekb(VIDEO_SEG, s);
            }
            for (uint16_t p = 0; p < 4 && p < len; p++) {
                uint16_t c = static_cast<uint16_t>(c0 + p);
                uint16_t dc = static_cast<uint16_t>((dx & 3) + c);
                outportb(SEQ_DATA, static_cast<uint8_t>(1u << (dc & 3)));
                uint16_t d = static_cast<uint16_t>(drow + (dc >> 2));
                for (uint16_t k = p; k < len; k = static_cast<uint16_t>(k + 4), d++)
                    pokeb(VIDEO_SEG, d, run[k]);
            }
        }
    }
}

} // namespace

void xcopyrect(int16_t sx, int16_t sy, uint16_t spage, int16_t width, int16_t height, int16_t dx, int16_t dy,
               uint16_t dpage) {
    if (width <= 0 || height <= 0)
        return;
    if ((sx & 3) == (dx & 3))
        latchcopy(sx, sy, spage, width, height, dx, dy, dpage);
    else
        planecopy(sx, sy, spage, width, height, dx, dy, dpage);
}
