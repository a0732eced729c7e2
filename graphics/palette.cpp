/*
 * Moves palette entries through the DAC, whose index is written once and then advances by itself
 * after every third data byte. The fade mixes each step into a local buffer and sends it through
 * xsetpalette.
 */
#include "graphics/modexplus.h"
#include "graphics/muldiv.h"

#include "platform/pc.h"

void xsetpalette(uint16_t first, uint16_t count, const uint8_t *rgb) {
    outportb(DAC_WRITE_INDEX, static_cast<uint8_t>(first));
    uint16_t n = static_cast<uint16_t>(3 * count);
    for (uint16_t i = 0; i < n; i++)
        outportb(DAC_DATA, rgb[i]);
}

void xgetpalette(uint16_t first, uint16_t count, uint8_t *rgb) {
    outportb(DAC_READ_INDEX, static_cast<uint8_t>(first));
    uint16_t n = static_cast<uint16_t>(3 * count);
    for (uint16_t i = 0; i < n; i++)
        rgb[i] = inportb(DAC_DATA);
}

void xfadepalette(const uint8_t *from, const uint8_t *to, uint16_t first, uint16_t count, uint16_t steps) {
    if (steps == 0)
        steps = 1;
    if (count > 256)
        count = 256;
    uint8_t step[3 * 256];
    uint16_t n = static_cast<uint16_t>(3 * count);
    // With steps at 65535 the 16-bit s wraps to 0 after the last step, and s <= steps alone would
    // never end the loop.
    for (uint16_t s = 1; s <= steps && s != 0; s++) {
        for (uint16_t i = 0; i < n; i++) {
            uint8_t a = from[i] & 0x3F, b = to[i] & 0x3F;
            uint16_t diff = static_cast<uint16_t>(a < b ? b - a : a - b);
            uint16_t rem;
            // From 10 to 63 in 4 steps, s = 1 gives 53 x 1 / 4 = 13, so 23.
            uint16_t part = muldiv(s, diff, steps, &rem);  // diff x s / steps, toward a
            step[i] = static_cast<uint8_t>(a < b ? a + part : a - part);
        }
        xwaitretrace();
        xsetpalette(first, count, step);
    }
}
