// a x b / d with its remainder in 16-bit steps, for the routines that need
// a product wider than 16 bits only to divide it again.
#ifndef GRAPHICS_MULDIV_H
#define GRAPHICS_MULDIV_H

#include <stdint.h>

// Quotient of a x b / d (d > 0, a <= d so that it fits 16 bits) and the
// remainder in rem, by shifting b's bits in from the top: every value stays
// below d, and no intermediate leaves 16 bits.
inline uint16_t muldiv(uint16_t a, uint16_t b, uint16_t d, uint16_t *rem) {
    uint16_t q = 0, r = 0;
    for (uint16_t bit = 0x8000; bit; bit = static_cast<uint16_t>(bit >> 1)) {
        // q:r doubled
        q = static_cast<uint16_t>(q << 1);
        if (r >= static_cast<uint16_t>(d - r)) {
            r = static_cast<uint16_t>(r - (d - r));
            q++;
        } else {
            r = static_cast<uint16_t>(r << 1);
        }
        if (b & bit) {  // and a added
            if (r >= static_cast<uint16_t>(d - a)) {
                r = static_cast<uint16_t>(r - (d - a));
                q++;
            } else {
                r = static_cast<uint16_t>(r + a);
            }
        }
    }
    *rem = r;
    return q;
}

#endif
