/*
 * Fills a rectangle, right and bottom edges excluded, up to four pixels per byte written, the Map
 * Mask limiting the edge bytes to the planes inside.
 */
#include "graphics/modex.h"

#include "platform/pc.h"

const uint8_t leftmask[4] = {0x0F, 0x0E, 0x0C, 0x08};
// Indexed by the exclusive right edge: x2 & 3 == 0 means the last byte column is whole, hence 0x0F
// first.
const uint8_t rightmask[4] = {0x0F, 0x01, 0x03, 0x07};

void xbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color) {
    uint16_t start = pixoffset(x1, y1, page);
    uint8_t c = static_cast<uint8_t>(color);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);
    uint8_t lm = leftmask[x1 & 3];
    uint8_t rm = rightmask[x2 & 3];
    if (x2 > x1 && y2 > y1) {
        // byte columns after the first
        uint16_t n = static_cast<uint16_t>(static_cast<uint16_t>((x2 - 1) - (x1 & ~3)) >> 2);
        // Both edges share one byte: x1 = 5, x2 = 7 gives 0x0E & 0x07 = 0x06, pixels 5 and 6.
        if (n == 0)
            lm &= rm;
        uint16_t rows = static_cast<uint16_t>(y2 - y1);
        if (n >= 2) {  // the left byte, the middle run under all planes, the right byte
            const uint8_t masks[3] = {lm, ALL_PLANES, rm};
            fillbrows(SEQ_DATA, masks, VIDEO_SEG, start, c, static_cast<uint16_t>(n - 1), rows, 80);
        } else {
            for (uint16_t row = start; rows; rows--, row = static_cast<uint16_t>(row + 80)) {
                outportb(SEQ_DATA, lm);
                pokeb(VIDEO_SEG, row, c);
                if (n == 0)
                    continue;
                outportb(SEQ_DATA, rm);
                pokeb(VIDEO_SEG, static_cast<uint16_t>(row + n), c);
            }
        }
    }
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0xFF));  // CPU data to every bit
}
