// A tile landscape three pages high scrolled smoothly upward under four
// transparent sprites, with page flipping at the frame rate, a split-screen
// status line and a palette fade in and out; a mouse button (or half a
// minute) ends it.
//
// The mouse cursor is not shown: it draws into the page at offset 0 as the
// display shows it from its top, and here the display shows other pages
// above a split. Only the button state (mousekey) is used.
//
// Video memory, offsets of every plane:
//   0      the status line, 16 rows, shown below the split at row 224
//   1280   buffer 0, 384 rows of the landscape
//   32000  buffer 1, the same
//   62720  the tile images, 80-byte rows, 16 rows high
//   64000  the sprites stored for the latches, at every alignment
// Each buffer holds the landscape's rows from a base on, 160 rows more than
// the 224 shown: the view moves down it a row a frame, and when it would
// pass the end the buffer's lower part is copied up to its top (one
// overlapping copy through the latches) and the base moves on. That copy,
// 224 rows every 160 frames of each buffer, takes about a frame itself, so
// the picture then stays a frame longer once.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

namespace {

constexpr int16_t VIEWROWS = 224;  // landscape rows shown, the status line below them
constexpr int16_t BUFROWS = 384;
constexpr int16_t SLACK = BUFROWS - VIEWROWS;
constexpr uint16_t STATUS = 0;
constexpr uint16_t BUFFERS[2] = {1280, 32000};
constexpr uint16_t TILES = 62720;
constexpr uint16_t STORED = 64000;
constexpr int16_t MAPROWS = 45;      // tile rows of the landscape: 720 pixel rows, three pages
constexpr uint16_t FRAMES = 1800;    // half a minute at 60 frames a second
constexpr uint16_t FADESTEPS = 40;

// Tile kinds and their colours in the default palette.
enum { GRASS, FLOWERS, SAND, WATER, DEEP, STONE, TREE, KINDS };

void drawtiles() {
    for (int16_t t = 0; t < KINDS; t++) {
        int16_t x = static_cast<int16_t>(16 * t);
        static const uint8_t base[KINDS] = {120, 120, 67, 104, 176, 24, 120};
        xbar(x, 0, static_cast<int16_t>(x + 16), 16, TILES, base[t]);
        switch (t) {
        case GRASS:
            for (int16_t k = 0; k < 6; k++)
                xputpix(static_cast<int16_t>(x + (k * 7) % 16), static_cast<int16_t>((k * 11) % 16), TILES, 2);
            break;
        case FLOWERS:
            for (int16_t k = 0; k < 5; k++)
                xputpix(static_cast<int16_t>(x + 2 + (k * 5) % 12), static_cast<int16_t>(2 + (k * 9) % 12), TILES,
                        static_cast<uint16_t>(k & 1 ? 44 : 37));
            break;
        case SAND:
            for (int16_t k = 0; k < 8; k++)
                xputpix(static_cast<int16_t>(x + (k * 5) % 16), static_cast<int16_t>((k * 3) % 16), TILES, 43);
            break;
        case WATER:
        case DEEP:
            for (int16_t y = 3; y < 16; y += 6) {
                xline(x, y, static_cast<int16_t>(x + 7), static_cast<int16_t>(y + 2), TILES, 54);
                xline(static_cast<int16_t>(x + 8), static_cast<int16_t>(y + 2), static_cast<int16_t>(x + 15), y,
                      TILES, 54);
            }
            break;
        case STONE:
            xbar(x, 7, static_cast<int16_t>(x + 16), 8, TILES, 20);
            xbar(static_cast<int16_t>(x + 7), 0, static_cast<int16_t>(x + 8), 7, TILES, 20);
            xbar(static_cast<int16_t>(x + 12), 8, static_cast<int16_t>(x + 13), 16, TILES, 20);
            break;
        case TREE:
            xbar(static_cast<int16_t>(x + 7), 10, static_cast<int16_t>(x + 9), 15, TILES, 6);
            for (int16_t r = 0; r < 5; r++)
                xbar(static_cast<int16_t>(x + 6 - r), static_cast<int16_t>(1 + r),
                     static_cast<int16_t>(x + 10 + r), static_cast<int16_t>(2 + r), TILES, 2);
            xbar(static_cast<int16_t>(x + 2), 6, static_cast<int16_t>(x + 14), 10, TILES, 2);
            break;
        }
    }
}

// The landscape: a river that winds down it with sand on its banks, stone
// and trees on the sides, meadows between.
uint16_t tilekind(int16_t col, int16_t maprow) {
    int16_t phase = static_cast<int16_t>(maprow % 30);
    int16_t centre = static_cast<int16_t>(phase < 15 ? 4 + phase : 34 - phase);  // 4..18 and back
    int16_t d = static_cast<int16_t>(col > centre ? col - centre : centre - col);
    uint16_t h = static_cast<uint16_t>(col * 7919u + maprow * 104729u);
    h = static_cast<uint16_t>(h ^ (h >> 5));
    if (d == 0)
        return DEEP;
    if (d == 1)
        return WATER;
    if (d == 2)
        return SAND;
    if (h % 11 == 0)
        return STONE;
    if (h % 7 == 0)
        return TREE;
    return h % 5 == 0 ? FLOWERS : GRASS;
}

struct Buffer {
    uint16_t offset;
    int16_t base;    // landscape row at the buffer's top (a multiple of 16)
    int16_t filled;  // rows drawn from the top
};

// Tile (col, row of the buffer) from the tile images.
void drawtile(const Buffer &b, int16_t col, int16_t row) {
    int16_t maprow = static_cast<int16_t>((b.base / 16 + row) % MAPROWS);
    int16_t t = static_cast<int16_t>(tilekind(col, maprow));
    xcopyrect(static_cast<int16_t>(16 * t), 0, TILES, 16, 16, static_cast<int16_t>(16 * col),
              static_cast<int16_t>(16 * row), b.offset);
}

// The sprites: two stored in video memory and drawn through the latches,
// bouncing; two drawn from system memory with xputmasked, clipped at the
// sides as they pass them.
struct Sprite {
    int16_t x, y, dx, dy;
    bool stored;
};

uint8_t ballpixels[4 * 4 * 16], starpixels[4 * 4 * 16];
Bitmap ball = {16, 16, ballpixels}, star = {16, 16, starpixels};
uint8_t ballmasks[4][5 * 16];
StoredBitmap storedball[4];

void makesprites() {
    uint16_t bw = bitmapbytewidth(16);
    for (int16_t r = 0; r < 16; r++)
        for (int16_t c = 0; c < 16; c++) {
            int16_t dx = static_cast<int16_t>(2 * c - 15), dy = static_cast<int16_t>(2 * r - 15);
            int16_t d2 = static_cast<int16_t>(dx * dx + dy * dy);  // up to 450
            // a shaded ball, lit from the upper left
            int16_t lx = static_cast<int16_t>(dx + 6), ly = static_cast<int16_t>(dy + 6);
            int16_t light = static_cast<int16_t>((lx * lx + ly * ly) / 40);
            uint8_t b = d2 < 225 ? static_cast<uint8_t>(light < 9 ? 40 + light / 2 : 112 + (light - 9) / 4) : 0;
            ballpixels[(c & 3) * bw * 16 + r * bw + c / 4] = b;
            // a four-pointed star
            int16_t ax = static_cast<int16_t>(dx < 0 ? -dx : dx), ay = static_cast<int16_t>(dy < 0 ? -dy : dy);
            uint8_t s = ax * ay < 12 || ax + ay < 9 ? static_cast<uint8_t>(ax + ay < 6 ? 15 : 44) : 0;
            starpixels[(c & 3) * bw * 16 + r * bw + c / 4] = s;
        }
    for (uint16_t a = 0; a < 4; a++)
        xstoremasked(&ball, static_cast<uint16_t>(STORED + 80 * a), a, ballmasks[a], &storedball[a]);
}

Sprite sprites[4] = {{40, 30, 2, 1, true}, {250, 150, -1, -2, true}, {0, 60, 3, 0, false}, {200, 120, -2, 1, false}};
constexpr int SPRITES = 4;

void move(Sprite &s) {
    s.x = static_cast<int16_t>(s.x + s.dx);
    s.y = static_cast<int16_t>(s.y + s.dy);
    if (s.stored) {
        if (s.x < 0 || s.x > 320 - 16) {
            s.dx = static_cast<int16_t>(-s.dx);
            s.x = static_cast<int16_t>(s.x + 2 * s.dx);
        }
    } else if (s.x > 320) {
        s.x = -16;  // round again from the left
    } else if (s.x < -16) {
        s.x = 320;
    }
    if (s.y < 0 || s.y > VIEWROWS - 16) {
        s.dy = static_cast<int16_t>(-s.dy);
        s.y = static_cast<int16_t>(s.y + 2 * s.dy);
    }
}

// Where each sprite was drawn into each buffer, in buffer rows, to be
// covered with its tiles again.
struct Drawn {
    int16_t x, y;
    bool valid;
};
Drawn drawn[2][SPRITES];

void erase(const Buffer &b, const Drawn &d) {
    if (!d.valid)
        return;
    int16_t x1 = d.x < 0 ? 0 : d.x, x2 = static_cast<int16_t>(d.x + 15 > 319 ? 319 : d.x + 15);
    if (x2 < x1)
        return;
    for (int16_t row = static_cast<int16_t>(d.y / 16); row <= (d.y + 15) / 16; row++)
        for (int16_t col = static_cast<int16_t>(x1 / 16); col <= x2 / 16; col++)
            drawtile(b, col, row);
}

void status(uint16_t frame) {
    static const char digits[] = "0123456789";
    char line[] = "row 000 of 720    page-flipped, split";
    uint16_t row = static_cast<uint16_t>(frame % 720);
    line[4] = digits[row / 100];
    line[5] = digits[row / 10 % 10];
    line[6] = digits[row % 10];
    xbar(0, 0, 320, 16, STATUS, 17);
    xbar(0, 0, 320, 1, STATUS, 31);
    textxy(12, 5, line, 40, STATUS, 15);
}

} // namespace

int main() {
    setmodex();
    uint8_t palette[768], black[768];
    xgetpalette(0, 256, palette);
    for (uint8_t &c : black)
        c = 0;
    xsetpalette(0, 256, black);

    drawtiles();
    makesprites();
    status(0);
    Buffer buffers[2] = {{BUFFERS[0], 0, 0}, {BUFFERS[1], 0, 0}};
    for (Buffer &b : buffers)
        for (; b.filled < VIEWROWS + 16; b.filled = static_cast<int16_t>(b.filled + 16))
            for (int16_t col = 0; col < 20; col++)
                drawtile(b, col, static_cast<int16_t>(b.filled / 16));

    bool mouse = minitialize(160, 120, 15) != 0;
    xsplitscreen(VIEWROWS);
    xshowpage(buffers[1].offset);

    for (uint16_t frame = 0; frame < FRAMES; frame++) {
        Buffer &b = buffers[frame & 1];
        Drawn *was = drawn[frame & 1];
        for (int i = 0; i < SPRITES; i++)
            erase(b, was[i]);
        int16_t v = static_cast<int16_t>(frame - b.base);  // the view's first row in the buffer
        if (v > SLACK) {
            int16_t d = static_cast<int16_t>(v & ~15);
            xcopyrect(0, d, b.offset, 320, static_cast<int16_t>(b.filled - d), 0, 0, b.offset);
            b.base = static_cast<int16_t>(b.base + d);
            b.filled = static_cast<int16_t>(b.filled - d);
            v = static_cast<int16_t>(v - d);
        }
        for (; b.filled < v + VIEWROWS; b.filled = static_cast<int16_t>(b.filled + 16))
            for (int16_t col = 0; col < 20; col++)
                drawtile(b, col, static_cast<int16_t>(b.filled / 16));

        xsetclip(0, v, 320, static_cast<int16_t>(v + VIEWROWS));
        for (int i = 0; i < SPRITES; i++) {
            Sprite &s = sprites[i];
            int16_t y = static_cast<int16_t>(s.y + v);
            if (s.stored)
                xputstored(s.x, y, &storedball[s.x & 3], b.offset);
            else
                xputmasked(s.x, y, &star, b.offset);
            was[i] = {s.x, y, true};
        }
        if (frame % 8 == 0)
            status(frame);
        xshowpage(static_cast<uint16_t>(b.offset + 80 * v));
        if (frame == 0)
            xfadepalette(black, palette, 0, 256, FADESTEPS);
        for (Sprite &s : sprites)
            move(s);
        if (mouse && mousekey != 0)
            break;
    }

    xfadepalette(palette, black, 0, 256, FADESTEPS);
    xsplitscreen(240);
    xsetclip(0, 0, 320, 240);
    if (mouse)
        muninitialize();
    settext();
    return 0;
}
