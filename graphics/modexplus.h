// Beyond drawing into page 0: the retrace, the page shown, the view and its
// pan, the split screen, clipped drawing, bitmaps in planar order, copies
// through the latches, palette blocks and fades.
//
// The vocabulary is modex.h's: a page is a video offset, coordinates are
// signed 16-bit pixels, rectangles exclude their right and bottom edges,
// colours are palette indices of which the low byte counts, and all
// arithmetic is 16-bit modulo 65536. Routines that write video memory set
// the Map Mask themselves; every routine that changes the Graphics Mode
// register's write mode sets write mode 0 again before it returns.
//
// The mouse cursor draws into the page at offset 0 as the display shows it
// from its top: a program that shows another page, moves the view or splits
// the screen does so with the cursor hidden.
#ifndef GRAPHICS_MODEXPLUS_H
#define GRAPHICS_MODEXPLUS_H

#include "graphics/modex.h"

#include <stdint.h>

// Attribute Controller registers, as written to its index port with the
// palette address source bit (0x20) set, so that the display stays on.
constexpr uint8_t AC_MODE_CONTROL = 0x30;
constexpr uint8_t AC_PIXEL_PANNING = 0x33;

// --- the retrace, the page shown, the view and the split screen ---

// Returns when the next vertical retrace begins: Input Status 1 bit 3 from
// clear to set (a retrace under way when it is called is waited out
// first). Writes nothing; its reads of 0x3DA leave the Attribute
// Controller's flip-flop at the index.
void xwaitretrace();

// Shows the page at video offset page: waits for the display to be active,
// writes the start address (CRT Controller 0x0C, 0x0D), then waits for the
// next retrace, at whose beginning the adapter takes the new start. When it
// returns the page shown before is no longer shown and may be drawn into.
// Leaves CRT Controller index 0x0D.
void xshowpage(uint16_t page);

// Shows the picture from byte offset offset with a horizontal pan of pan
// pixels (0 to 3, of which the two low bits count): start address as
// xshowpage sets it, then, in the retrace, the Attribute Controller's pixel
// panning (0x13, in units of half pixels in the 256-colour mode). In
// effect from the frame after the retrace it waits for. Leaves CRT
// Controller index 0x0D, Attribute Controller index 0x33 (display on) and
// the flip-flop at the index.
void xsetview(uint16_t offset, uint16_t pan);

// From screen row row down, the display shows video memory from offset 0,
// unpanned: Line Compare (CRT Controller 0x18 and its bits 8 and 9 in
// Overflow bit 4 and Maximum Scan Line bit 6, both read and written back
// with only that bit changed) and the Attribute Controller's pixel panning
// mode (0x10 bit 5). A row of 240 or more ends the split; a row of 0 or
// less splits below the first scan line, which the start address still
// shows. Leaves CRT Controller index 0x09, Attribute Controller index 0x30
// (display on) and the flip-flop at the index.
void xsplitscreen(int16_t row);

// --- clipping ---

// The clipping rectangle: xclipx1 <= x < xclipx2, xclipy1 <= y < xclipy2.
// The whole page until xsetclip changes it.
extern int16_t xclipx1, xclipy1, xclipx2, xclipy2;

// Sets the clipping rectangle, left and top inclusive, right and bottom
// exclusive. No access; a rectangle with x2 <= x1 or y2 <= y1 clips
// everything away.
void xsetclip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// xputpix if (x, y) lies in the clipping rectangle, else nothing at all.
void xclippix(int16_t x, int16_t y, uint16_t page, uint16_t color);

// xbar of the part of the rectangle inside the clipping rectangle, with
// xbar's accesses for that part; nothing at all when no part is inside.
void xclipbar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color);

// Exactly the pixels of xline(x1, y1, x2, y2, page, color) that lie in the
// clipping rectangle, in the same order, each by xputpix. The first visible
// pixel is computed, not walked to; the walk stops at the last. Lines
// xline does not draw (a larger major coordinate of 32767) draw nothing.
// Leaves what the last xputpix left, or nothing when no pixel is visible.
void xclipline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint16_t page, uint16_t color);

// textxy clipped: a glyph wholly inside is drawn by chargen with its
// accesses; one wholly outside writes nothing; one in part is written row
// by row, only its rows inside, each half-row byte once with the font's
// mask limited to the planes inside (a byte with no plane inside is not
// written) at the offset of its own screen columns (as xputpix puts them),
// Sequencer index once, Bit Mask 0xFF at the end.
void xcliptext(int16_t x, int16_t y, const char *text, int16_t maxlen, uint16_t page, uint16_t color);

// --- bitmaps in planar order ---

// A bitmap of width x height pixels, plane by plane: the bytes of columns
// 0, 4, 8, ... row by row, then those of columns 1, 5, 9, ..., then 2, then
// 3. Each plane block has bytewidth(width) bytes a row (the last may be
// padding), so pixel (c, r) is pixels[(c & 3) * bytewidth * height +
// r * bytewidth + c / 4].
struct Bitmap {
    int16_t width, height;
    uint8_t *pixels;
};

// Bytes a row of one plane block of a bitmap of width pixels.
inline uint16_t bitmapbytewidth(int16_t width) { return static_cast<uint16_t>(static_cast<uint16_t>(width + 3) >> 2); }

// Draws the bitmap with its top-left pixel at (x, y), clipped: per plane
// block with a visible part one Map Mask write (Sequencer index once
// before), then its visible bytes row by row, every pixel written, colour
// 0 too, each at the offset of its own screen column (as xputpix puts it).
// Leaves Sequencer index 0x02 and the Map Mask of the last plane block with
// a visible part.
void xputbitmap(int16_t x, int16_t y, const Bitmap *bitmap, uint16_t page);

// As xputbitmap, with the same Map Mask writes, but pixels of colour 0 are
// not written (transparent): a block whose visible pixels are all 0 still
// has its Map Mask write, and may be the one whose Map Mask is left.
void xputmasked(int16_t x, int16_t y, const Bitmap *bitmap, uint16_t page);

// Reads the bitmap's width x height pixels from (x, y) into its pixels,
// unclipped: per plane block one Read Map Select write, then its bytes row
// by row (padding bytes are left as they are). Leaves Graphics Controller
// index 0x04 and the Read Map Select of the last plane block.
void xgetbitmap(int16_t x, int16_t y, Bitmap *bitmap, uint16_t page);

// --- copies through the latches ---

// Copies width x height pixels from (sx, sy) of the page at spage to (dx,
// dy) of the page at dpage. Where sx & 3 == dx & 3, through the latches in
// write mode 1 (Graphics Mode 0x41 as mode 0x13 sets it, 0x40 again at the
// end): four pixels a read and a write, the Map Mask written only where it
// changes (edge columns). Where they differ, plane by plane in runs of up
// to 64 pixels, through the CPU (Read Map Select, Map Mask). Overlapping
// rectangles (up to 320 pixels wide, so that their rows do not interleave)
// are copied as if through a buffer: the order of the bytes follows the
// direction of the move. Leaves Sequencer index 0x02 and the
// last Map Mask; the unaligned copy also Graphics Controller index 0x04,
// the aligned one index 0x05 with write mode 0.
void xcopyrect(int16_t sx, int16_t sy, uint16_t spage, int16_t width, int16_t height, int16_t dx, int16_t dy,
               uint16_t dpage);

// A bitmap stored in video memory for drawing through the latches: its
// bytes at offset, cols bytes a row in every plane, as drawn at a pixel
// column with x & 3 == align; masks[r * cols + k] is the planes of byte k
// of row r whose pixels are not colour 0.
struct StoredBitmap {
    uint16_t offset;
    uint16_t cols;
    int16_t height;
    uint16_t align;
    uint8_t *masks;
};

// Video bytes a row of a bitmap stored for alignment align.
inline uint16_t storedcols(int16_t width, uint16_t align) {
    return static_cast<uint16_t>(static_cast<uint16_t>(width + (align & 3) + 3) >> 2);
}

// Stores the bitmap at video offset offset for drawing at pixel columns
// with x & 3 == align (storedcols(width, align) bytes a row, height rows,
// packed) and fills masks (storedcols x height bytes, the caller's) and
// stored. Per plane block one Map Mask write, then its bytes; the padding
// pixels of the edge bytes are written as 0 (transparent). Leaves Sequencer
// index 0x02 and the Map Mask of the last plane block.
void xstoremasked(const Bitmap *bitmap, uint16_t offset, uint16_t align, uint8_t *masks, StoredBitmap *stored);

// Draws a stored bitmap with its left byte at the byte column of x, row y,
// of the page at page, unclipped, colour 0 transparent: write mode 1, then
// for every byte with a mask other than 0 the Map Mask (only where it
// changes), a read of the stored byte (latches) and a write to the screen
// byte. Write mode 0 again at the end. Leaves Sequencer index 0x02 and the
// last Map Mask, Graphics Controller index 0x05.
void xputstored(int16_t x, int16_t y, const StoredBitmap *stored, uint16_t page);

// --- palette blocks ---

// Sets count palette entries from first on from rgb (three 6-bit values an
// entry): one write of first to the DAC write index, then 3 x count data
// writes. The index wraps from 255 to 0.
void xsetpalette(uint16_t first, uint16_t count, const uint8_t *rgb);

// Reads count entries from first on into rgb: one write of first to the
// DAC read index, then 3 x count data reads.
void xgetpalette(uint16_t first, uint16_t count, uint8_t *rgb);

// Fades the count entries from first on from the palette from to the
// palette to in steps steps (0 counts as 1), one a retrace: step s sets
// from + (to - from) x s / steps (rounded toward from), computed before the
// retrace and written by xsetpalette at its beginning. The last step is to.
// count is at most 256.
void xfadepalette(const uint8_t *from, const uint8_t *to, uint16_t first, uint16_t count, uint16_t steps);

#endif
