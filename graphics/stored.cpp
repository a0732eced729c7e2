#include "graphics/modexplus.h"

#include "platform/pc.h"

namespace {

// Graphics Mode values: mode 0x13's 256-colour shift with write mode 1
// (latches to the planes the Map Mask enables) and with write mode 0.
constexpr uint16_t WRITE_MODE_1 = 0x4105;
constexpr uint16_t WRITE_MODE_0 = 0x4005;

} // namespace

void xstoremasked(const Bitmap *bitmap, uint16_t offset, uint16_t align, uint8_t *masks, StoredBitmap *stored) {
    align &= 3;
    int16_t w = bitmap->width > 0 ? bitmap->width : 0, h = bitmap->height > 0 ? bitmap->height : 0;
    uint16_t cols = storedcols(w, align);
    uint16_t bw = bitmapbytewidth(w);
    uint16_t planesize = static_cast<uint16_t>(bw * h);
    stored->offset = offset;
    stored->cols = cols;
    stored->height = h;
    stored->align = align;
    stored->masks = masks;
    if (w == 0 || h == 0)
        return;
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    for (uint16_t plane = 0; plane < 4; plane++) {
        // stored byte k of this plane is bitmap column 4k + plane - align
        outportb(SEQ_DATA, static_cast<uint8_t>(1u << plane));
        uint16_t p = static_cast<uint16_t>((plane - align) & 3);  // the bitmap's plane block
        int16_t shift = static_cast<int16_t>(plane - align - p);  // 0 or -4: column of byte k is 4k + p + shift
        for (int16_t r = 0; r < h; r++) {
            uint16_t row = static_cast<uint16_t>(offset + static_cast<uint16_t>(r) * cols);
            const uint8_t *src = bitmap->pixels + p * planesize + static_cast<uint16_t>(r) * bw;
            uint8_t *mrow = masks + static_cast<uint16_t>(r) * cols;
            for (uint16_t k = 0; k < cols; k++) {
                int16_t c = static_cast<int16_t>(4 * k + p + shift);
                uint8_t v = c >= 0 && c < w ? src[(c - p) >> 2] : 0;
                pokeb(VIDEO_SEG, static_cast<uint16_t>(row + k), v);
                if (plane == 0)
                    mrow[k] = 0;
                if (v != 0)  // the pixel is drawn
                    mrow[k] = static_cast<uint8_t>(mrow[k] | 1u << plane);
            }
        }
    }
}

void xputstored(int16_t x, int16_t y, const StoredBitmap *stored, uint16_t page) {
    uint16_t cols = stored->cols;
    int16_t rows = stored->height;
    if (cols == 0 || rows <= 0)
        return;
    outport(GC_INDEX, WRITE_MODE_1);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    // each byte with pixels into the latches and from them to the planes
    // of its pixels, the Map Mask written where it changes
    movedatamasked(SEQ_DATA, stored->masks, VIDEO_SEG, stored->offset, VIDEO_SEG, pixoffset(x, y, page), 80, cols,
                   static_cast<uint16_t>(rows));
    outport(GC_INDEX, WRITE_MODE_0);
}
