// The software cursor: the screen block under the 8x8 cell is kept in
// SAVEAREA, and every copy and every drawn pixel goes through the VGA
// latches, so that one byte access moves four pixels.
#include "mouse/mouse.h"

#include "mouse/state.h"
#include "platform/pc.h"

namespace {

// Where the cell begins, as the drawing needs it after the geometry.
struct Placement {
    int16_t left;   // first screen column of the block, 0 when the cell starts left of the screen
    uint8_t shift;  // column of the cell's left edge within its byte
};

// The block under the cell at the current position and hot spot.
inline Placement geometry() {
    int16_t top = static_cast<int16_t>(mousey - hoty);
    maxrows = top > 232 ? static_cast<int16_t>(240 - top) : int16_t{8};
    if (top >= 0) {
        visrows = 8;
    } else {
        visrows = static_cast<int16_t>(8 + top);
        top = 0;
    }
    int16_t left = static_cast<int16_t>(mousex - hotx);
    uint8_t shift = static_cast<uint8_t>(left & 3);
    if (left >= 0) {
        savecols = 3;
    } else {
        // A cell that starts one to four columns left of the screen keeps
        // two bytes a row, five to seven one byte.
        savecols = static_cast<int16_t>(2 - (-1 - left) / 4);
        left = 0;
    }
    saveofs = static_cast<uint16_t>(80 * top + left / 4);
    return {left, shift};
}

inline int16_t rowstaken() { return visrows < maxrows ? visrows : maxrows; }

// Screen block to SAVEAREA (save) or back (restore), all four planes at a
// time: Bit Mask 0 makes every write store the latches the read loaded.
// A row is one block copy, byte by byte from the left, and the rows one
// run of them. Neither stops at the right edge of the screen.
inline void copyblock(bool save) {
    int16_t rows = rowstaken();
    uint16_t cols = static_cast<uint16_t>(savecols);
    if (rows <= 0)
        return;
    if (save)
        movedatarows(VIDEO_SEG, saveofs, 80, VIDEO_SEG, SAVEAREA, cols, cols, static_cast<uint16_t>(rows));
    else
        movedatarows(VIDEO_SEG, SAVEAREA, cols, VIDEO_SEG, saveofs, 80, cols, static_cast<uint16_t>(rows));
}

// The colour into the planes of one byte: the Map Mask takes the group,
// the read of CURSCOLOR loads the colour into all four latches.
inline void paint(uint16_t at, uint8_t group) {
    outportb(SEQ_DATA, group);
    pokeb(VIDEO_SEG, at, peekb(VIDEO_SEG, CURSCOLOR));
}

// The shape's rows that the block holds, on the bytes from saveofs: each
// byte's four pixels are a group of the row's bits, shifted to the cell's
// column within its first byte, the Map Mask given the group's byte and
// the colour loaded from CURSCOLOR into all four latches and written
// through the Bit Mask of 0. A block of fewer than three bytes lies at
// the left edge and leaves out the groups left of the screen; a block
// that reaches the right edge stops there.
void draw(Placement p) {
    int16_t rows = rowstaken();
    uint16_t cols = static_cast<uint16_t>(savecols);
    uint16_t edge = static_cast<uint16_t>(80 - p.left / 4);  // bytes to the end of the screen row
    uint16_t bytes = cols < edge ? cols : edge;
    uint8_t skip = static_cast<uint8_t>(4 * (3 - cols));  // the groups' bits left of the screen
    const uint8_t *shaperow = cursshape->rows + (8 - visrows);
    outportb(SEQ_INDEX, SEQ_MAP_MASK);  // for the value bytes below
    uint16_t at = saveofs;
    if (bytes == 3) {  // the whole cell on the screen: three bytes a row, each its own offset
        if (rows <= 0)
            return;
        uint16_t scale = static_cast<uint16_t>(1u << p.shift);  // the shift as a product
        uint16_t second = static_cast<uint16_t>(at + 1), third = static_cast<uint16_t>(at + 2);
        for (const uint8_t *end = shaperow + rows; shaperow != end; shaperow++) {
            uint16_t m = static_cast<uint16_t>(*shaperow * scale);
            uint8_t first = static_cast<uint8_t>(m), next = static_cast<uint8_t>(m >> 4), last = static_cast<uint8_t>(m >> 8);
            paint(at, first);
            paint(second, next);
            paint(third, last);
            at = static_cast<uint16_t>(at + 80);
            second = static_cast<uint16_t>(second + 80);
            third = static_cast<uint16_t>(third + 80);
        }
        return;
    }
    for (; rows > 0; rows--, shaperow++, at = static_cast<uint16_t>(at + 80 - bytes)) {
        // the row's groups of 4 pixels from the first byte's on
        uint16_t m = static_cast<uint16_t>(static_cast<uint16_t>(*shaperow << p.shift) >> skip);
        for (uint16_t k = bytes; k != 0; k--, at++, m = static_cast<uint16_t>(m >> 4))
            paint(at, static_cast<uint8_t>(m));
    }
}

} // namespace

void mshowcursor() {
    // Without a driver there is no position to show the cursor at: it
    // stays hidden, and nothing is written.
    if (cursshown != 0 || mpresent != 1)
        return;
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x00));   // writes store the latches
    outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0xFF));  // all four planes
    REGS pos = mousedriver(0x03);
    mousey = static_cast<int16_t>(pos.dx);
    mousex = static_cast<int16_t>(pos.cx);
    geometry();
    copyblock(true);
    cursshown = 1;
    MCursorDisplay(0, mousex, mousey);
}

void mhidecursor() {
    if (cursshown == 0)
        return;
    cursshown = 0;  // from here on the handler leaves the adapter alone
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x00));
    outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0xFF));
    copyblock(false);
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0xFF));  // CPU data to every bit
}

void MCursorDisplay(uint16_t condition, int16_t x, int16_t y) {
    disable();
    mousekey = condition & 0x2A;  // the press bits
    if (cursshown == 0)
        return;  // the driver's return from its interrupt sets the flag again
    mousex = x;
    mousey = y;
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x00));
    copyblock(false);
    Placement p = geometry();
    copyblock(true);
    draw(p);
    outportb(SEQ_DATA, ALL_PLANES);
    outport(GC_INDEX, vgaword(GC_BIT_MASK, 0xFF));
    enable();
}
