/*
 * Reaches a single pixel by selecting its plane first and then accessing one byte.
 */
#include "graphics/modex.h"

#include "platform/pc.h"

void xputpix(int16_t x, int16_t y, uint16_t page, uint16_t color) {
    uint16_t offset = pixoffset(x, y, page);
    // x = 6 gives 1 << 2, so the mask byte is 0x04.
    outport(SEQ_INDEX, static_cast<uint16_t>((1u << (x & 3)) << 8 | SEQ_MAP_MASK));  // the pixel's plane
    pokeb(VIDEO_SEG, offset, static_cast<uint8_t>(color));
}

uint16_t xgetpix(int16_t x, int16_t y, uint16_t page) {
    uint16_t offset = pixoffset(x, y, page);
    outport(GC_INDEX, static_cast<uint16_t>((x & 3) << 8 | GC_READ_MAP));  // read the pixel's plane
    return peekb(VIDEO_SEG, offset);
}
