// The display routines shown in turn, each held for four seconds to be
// photographed: a flipped page, a view moved into it and panned, then the
// split screen below it. Then the bitmap, copy, stored-sprite and palette
// routines over a known fill, and all four planes and the DAC.
#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

const uint8_t simfont[2048] = {
#include "simfont.inc"
};

constexpr uint16_t PAGE1 = 0x4B00, PAGE2 = 0x9600;

void hold(uint16_t ticks) {
    uint16_t start = peek(0x0040, 0x006C);
    while (static_cast<uint16_t>(peek(0x0040, 0x006C) - start) < ticks) {
    }
}

// Holds the picture just set for 73 ticks (four seconds), saying half a
// second into it which one it is (an empty section "showing NAME"), so
// that a PC run instruction by instruction can be photographed then.
void show(const char *name) {
    hold(9);
    dump::begin("showing", name);
    dump::end();
    hold(64);
}

// Page 0: bands of eight rows and a text in each; page 1: one-pixel
// stripes across and a line every ten rows, so that a pixel's place shows;
// page 2: a grid.
void drawpages() {
    for (int16_t y = 0; y < 240; y += 8)
        xbar(0, y, 320, static_cast<int16_t>(y + 8), 0, static_cast<uint16_t>(64 + y / 8));
    for (int16_t y = 0; y < 240; y += 40)
        textxy(8, static_cast<int16_t>(y + 16), "page 0 from its top", 19, 0, 15);
    for (int16_t x = 0; x < 320; x++)
        xbar(x, 0, static_cast<int16_t>(x + 1), 240, PAGE1, static_cast<uint16_t>(16 + x % 48));
    for (int16_t y = 0; y < 240; y += 10)
        xbar(0, y, 320, static_cast<int16_t>(y + 1), PAGE1, static_cast<uint16_t>(100 + y / 10));
    textxy(100, 100, "page 1", 6, PAGE1, 15);
    xbar(0, 0, 320, 240, PAGE2, 120);
    for (int16_t x = 0; x < 320; x += 16)
        xline(x, 0, x, 239, PAGE2, 121);
    for (int16_t y = 0; y < 240; y += 16)
        xline(0, y, 319, y, PAGE2, 122);
}

// A 13x9 sprite with a transparent border and hole.
uint8_t spritepixels[4 * 4 * 9];
Bitmap sprite = {13, 9, spritepixels};

void makesprite() {
    uint16_t bw = bitmapbytewidth(13);
    for (int16_t r = 0; r < 9; r++)
        for (int16_t c = 0; c < 13; c++) {
            bool clear = r == 0 || c == 0 || (r == 4 && c == 6);
            spritepixels[(c & 3) * bw * 9 + r * bw + c / 4] = clear ? 0 : static_cast<uint8_t>(160 + r * 13 + c);
        }
}

} // namespace

int main() {
    setmodex();
    dump::usefont(simfont);
    drawpages();

    xshowpage(PAGE1);
    show("flipped");
    xsetview(static_cast<uint16_t>(PAGE1 + 37 * 80 + 5), 2);
    show("panned");
    xsplitscreen(160);
    show("split");
    xsplitscreen(240);
    xsetview(0, 0);

    // the bitmap and copy routines over a fill of every plane
    for (uint16_t p = 0; p < 4; p++) {
        outport(SEQ_INDEX, static_cast<uint16_t>((1u << p) << 8 | SEQ_MAP_MASK));
        uint16_t off = 0;
        do
            pokeb(VIDEO_SEG, off, static_cast<uint8_t>((off * 3 + (off >> 7) + p * 50) & 0x7F));
        while (++off != 0);
    }
    makesprite();
    xsetclip(10, 20, 300, 200);
    for (int16_t k = 0; k < 4; k++) {
        xputbitmap(static_cast<int16_t>(4 + k), static_cast<int16_t>(15 + 20 * k), &sprite, 0);      // left edge
        xputmasked(static_cast<int16_t>(293 + k), static_cast<int16_t>(195 - 20 * k), &sprite, 0);  // right edge
        xputmasked(static_cast<int16_t>(100 + 20 * k), 50, &sprite, 0);
    }
    xcliptext(4, 16, "clipped", 7, 0, 15);
    xclipline(0, 0, 319, 239, 0, 14);
    xclipbar(290, 190, 330, 250, 0, 13);
    xsetclip(0, 0, 320, 240);

    uint8_t back[4 * 4 * 9] = {};
    Bitmap readback = {13, 9, back};
    xgetbitmap(102, 50, &readback, 0);

    xcopyrect(0, 40, 0, 320, 40, 0, 10, PAGE1);    // aligned, between pages
    xcopyrect(3, 60, 0, 101, 30, 10, 20, PAGE2);   // unaligned
    xcopyrect(40, 100, 0, 90, 30, 42, 101, 0);     // overlapping, unaligned
    xcopyrect(40, 150, 0, 90, 30, 36, 148, 0);     // overlapping, aligned

    uint8_t masks[4][4 * 9];
    StoredBitmap stored[4];
    for (uint16_t a = 0; a < 4; a++)
        xstoremasked(&sprite, static_cast<uint16_t>(0xE100 + 64 * a), a, masks[a], &stored[a]);
    for (int16_t k = 0; k < 8; k++)
        xputstored(static_cast<int16_t>(150 + 9 * k), static_cast<int16_t>(120 + k), &stored[k & 3], 0);

    uint8_t dark[3 * 32], grey[3 * 32], got[3 * 20] = {};
    for (uint16_t i = 0; i < 3 * 32; i++) {
        dark[i] = static_cast<uint8_t>(i & 7);
        grey[i] = static_cast<uint8_t>(20 + i % 40);
    }
    xsetpalette(240, 16, dark);
    xfadepalette(dark, grey, 224, 32, 5);
    xgetpalette(230, 20, got);

    dump::begin("readback");
    for (uint8_t b : back)
        dump::byte(b);
    dump::end();
    dump::begin("masks");
    for (auto &m : masks)
        for (uint8_t b : m)
            dump::byte(b);
    dump::end();
    dump::begin("palette");
    for (uint8_t b : got)
        dump::byte(b);
    dump::end();
    dump::planes();
    dump::dac("dac");
    return 0;
}
