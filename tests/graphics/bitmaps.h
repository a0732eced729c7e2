// Bitmaps in planar order for the tests, with storage of their own.
#ifndef TESTS_GRAPHICS_BITMAPS_H
#define TESTS_GRAPHICS_BITMAPS_H

#include "graphics/modexplus.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace test {

// A bitmap of its own storage, pixel (c, r) set by value(c, r), padding
// bytes 0xEE.
struct TestBitmap {
    std::vector<uint8_t> store;
    Bitmap bm;
    template <typename F> TestBitmap(int16_t w, int16_t h, F value) : store(4u * bitmapbytewidth(w) * h, 0xEE) {
        bm = {w, h, store.data()};
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                at(c, r) = value(c, r);
    }
    TestBitmap(const TestBitmap &o) : store(o.store), bm{o.bm.width, o.bm.height, store.data()} {}
    TestBitmap &operator=(const TestBitmap &) = delete;
    uint8_t &at(int c, int r) {
        uint16_t bw = bitmapbytewidth(bm.width);
        return store[static_cast<size_t>(c & 3) * bw * bm.height + static_cast<size_t>(r) * bw + c / 4];
    }
};

} // namespace test

#endif
