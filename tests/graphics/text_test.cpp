// chargen and textxy: glyph masks, placement on byte columns, the calls
// textxy makes and what it leaves alone.
#include "tests/support/machine.h"

#include <string>

namespace test {
namespace {

// A font table of the test's own at 2000:0000, vector 0x43 pointed at it.
// Code 0x41 has rows that exercise the masks; every other code is blank.
constexpr uint16_t test_font_seg = 0x2000;
constexpr uint8_t test_glyph[8] = {0x81, 0xF0, 0x0F, 0x00, 0xC0, 0x03, 0xAA, 0x55};
// (left mask, right mask) of each row: the nibbles mirrored, bit 7 leftmost.
constexpr uint8_t test_masks[8][2] = {{0x01, 0x08}, {0x0F, 0x00}, {0x00, 0x0F}, {0x00, 0x00},
                                      {0x03, 0x00}, {0x00, 0x0C}, {0x05, 0x05}, {0x0A, 0x0A}};

class TestFont : public Planar {
  protected:
    void SetUp() override {
        Planar::SetUp();
        uint32_t base = test_font_seg << 4;
        for (uint32_t i = 0; i < 2048; i++)
            bus().poke_physical(base + i, 0);
        for (uint32_t r = 0; r < 8; r++)
            bus().poke_physical(base + 0x41 * 8 + r, test_glyph[r]);
        bus().poke_physical(0x10C, 0x00);
        bus().poke_physical(0x10D, 0x00);
        bus().poke_physical(0x10E, static_cast<uint8_t>(test_font_seg));
        bus().poke_physical(0x10F, static_cast<uint8_t>(test_font_seg >> 8));
    }
};

// chargen's accesses for a glyph of the test font whose top-left byte is at
// offset: vector 0x43, the Sequencer index once, per row the font byte and
// two Map Mask and video writes, Bit Mask 0xFF at the end.
std::vector<Expect> chargen_accesses(uint16_t offset, uint8_t ch, uint8_t colour) {
    std::vector<Expect> want = {rd16(0x0000, 0x010C, 0x0000), rd16(0x0000, 0x010E, test_font_seg),
                                out8(0x3C4, 0x02)};
    for (uint16_t r = 0; r < 8; r++) {
        uint16_t off = static_cast<uint16_t>(offset + 80 * r);
        bool a = ch == 0x41;
        want.insert(want.end(), {rd8(test_font_seg, static_cast<uint16_t>(ch * 8 + r), a ? test_glyph[r] : 0),
                                 mapmask(a ? test_masks[r][0] : 0), mov8(off, colour),
                                 mapmask(a ? test_masks[r][1] : 0), mov8(static_cast<uint16_t>(off + 1), colour)});
    }
    want.push_back(out16(0x3CE, 0xFF08));
    return want;
}

TEST_F(TestFont, ChargenAccessSequence) {
    chargen(8, 2, 0x0141, 0, 0x0304);  // high bytes of ch and color ignored
    EXPECT_TRUE(accesses_are(events(), chargen_accesses(2 * 80 + 2, 0x41, 0x04)));
}

TEST_F(TestFont, TextxyAccessSequence) {
    textxy(8, 2, "AB", 5, 0, 0x0304);
    std::vector<Expect> want = chargen_accesses(2 * 80 + 2, 0x41, 0x04);
    std::vector<Expect> second = chargen_accesses(2 * 80 + 4, 0x42, 0x04);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_TRUE(accesses_are(events(), want));
}

// Drawn over a filled area, a glyph changes its foreground pixels only.
TEST_F(TestFont, ChargenChangesOnlyForegroundPixels) {
    xbar(0, 0, 320, 240, 0, 7);
    std::vector<uint8_t> before = planes();
    chargen(21, 30, 0x41, 0, 12);  // columns 20..27
    for (int r = 0; r < 8; r++)
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(pixel(static_cast<int16_t>(20 + k), static_cast<int16_t>(30 + r)),
                      (test_glyph[r] >> (7 - k) & 1) ? 12 : 7)
                << "glyph row " << r << " column " << k;
    std::vector<uint8_t> after = planes();
    int outside = 0;
    for (int p = 0; p < 4; p++)
        for (uint32_t o = 0; o < 0x10000; o++) {
            bool glyph_byte = o >= 30 * 80 + 5 && o < 38 * 80 && (o - 5) % 80 < 2;
            outside += !glyph_byte && after[p * 65536 + o] != before[p * 65536 + o];
        }
    EXPECT_EQ(outside, 0);
}

// Where chargen puts the glyph: byte column x / 4, so x 8..11 are one
// place; a left half in byte column 79 puts the right half into column 0
// of the next row; offsets wrap modulo 65536.
TEST_F(TestFont, ChargenPlacement) {
    struct Case {
        int16_t x, y;
        uint16_t page;
        uint16_t left, right;  // offsets of row 0's two bytes
    } cases[] = {
        {8, 0, 0, 2, 3},     {9, 0, 0, 2, 3},         {10, 0, 0, 2, 3},          {11, 0, 0, 2, 3},
        {12, 0, 0, 3, 4},    {10, 20, 0, 1602, 1603}, {316, 0, 0, 79, 80},       {319, 5, 0, 479, 480},
        {0, 0, 0xFFFF, 0xFFFF, 0x0000},               {0, 10, 0x4B00, 0x4B00 + 800, 0x4B00 + 801},
    };
    for (const Case &c : cases) {
        clear_trace();
        chargen(c.x, c.y, 0x41, c.page, 1);
        std::vector<uint16_t> writes;
        for (const sim::Access &a : events())
            if (a.op == sim::Op::Write8)
                writes.push_back(a.addr);
        ASSERT_EQ(writes.size(), 16u);
        for (uint16_t r = 0; r < 8; r++) {
            EXPECT_EQ(writes[2 * r], static_cast<uint16_t>(c.left + 80 * r)) << "x " << c.x << " row " << r;
            EXPECT_EQ(writes[2 * r + 1], static_cast<uint16_t>(c.right + 80 * r)) << "x " << c.x << " row " << r;
        }
    }
}

// Nothing is cached: each call reads vector 0x43 and the table it names.
TEST_F(Planar, ChargenFollowsVector43OnEveryCall) {
    chargen(0, 0, 0xDB, 0, 1);  // the BIOS font's full block
    EXPECT_EQ(pixel(0, 0), 1);
    poke(0x0000, 0x010E, 0x3000);  // a table of zeros
    chargen(0, 0, 0xDB, 0, 2);
    EXPECT_EQ(pixel(0, 0), 1);
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(pixel(static_cast<int16_t>(k), 7), 1);
}

// The chargen calls textxy made, as (byte offset of the glyph's top left,
// character code), read back from the trace.
struct Call {
    uint16_t offset;
    uint8_t ch;
    bool operator==(const Call &) const = default;
};
void PrintTo(const Call &c, std::ostream *os) { *os << "{" << c.offset << ", " << int(c.ch) << "}"; }

std::vector<Call> chargen_calls(const std::vector<sim::Access> &events) {
    std::vector<Call> calls;
    uint16_t table = 0;
    bool have_ch = false, have_offset = false;
    for (const sim::Access &a : events) {
        if (a.op == sim::Op::Read16 && a.seg == 0 && a.addr == 0x010C) {  // a call begins
            table = a.value;
            calls.push_back({0, 0});
            have_ch = have_offset = false;
        } else if (calls.empty()) {
            continue;
        } else if (a.op == sim::Op::Read8 && !have_ch) {
            calls.back().ch = static_cast<uint8_t>((a.addr - table) / 8);
            have_ch = true;
        } else if (a.op == sim::Op::Write8 && !have_offset) {
            calls.back().offset = a.addr;
            have_offset = true;
        }
    }
    return calls;
}

TEST_F(Planar, TextxyCallsChargenPerCharacter) {
    struct Case {
        int16_t x, y;
        std::string text;
        int16_t maxlen;
        uint16_t page;
        std::vector<Call> calls;
    } cases[] = {
        {18, 0, "his", 50, 0, {{4, 'h'}, {6, 'i'}, {8, 's'}}},  // columns 16, 24, 32
        {0, 0, "ABCDE", 3, 0, {{0, 'A'}, {2, 'B'}, {4, 'C'}}},
        {0, 0, "ABCDE", 5, 0, {{0, 'A'}, {2, 'B'}, {4, 'C'}, {6, 'D'}, {8, 'E'}}},
        {0, 0, "ABCDE", 32767, 0, {{0, 'A'}, {2, 'B'}, {4, 'C'}, {6, 'D'}, {8, 'E'}}},
        {-8, 0, "AB", 2, 0, {{0x3FFE, 'A'}, {0, 'B'}}},  // x 0xFFF8, then 0
        {0, 0, "A\nB", 9, 0, {{0, 'A'}, {2, '\n'}, {4, 'B'}}},  // no control characters
        {4, 1, "\xC4\xFF", 9, 0x0100, {{0x0100 + 81, 0xC4}, {0x0100 + 83, 0xFF}}},
        {312, 0, "AB", 2, 0, {{78, 'A'}, {80, 'B'}}},  // no wrap at the right edge: on into row 1
    };
    for (const Case &c : cases) {
        clear_trace();
        textxy(c.x, c.y, c.text.c_str(), c.maxlen, c.page, 4);
        EXPECT_EQ(chargen_calls(events()), c.calls) << "textxy at x " << c.x << " of \"" << c.text << "\", "
                                                    << c.maxlen;
    }
}

// Nothing to draw: no register is written and no video byte changes.
TEST_F(Planar, TextxyWithNothingToDrawWritesNothing) {
    struct Case {
        const char *text;
        int16_t maxlen;
    } cases[] = {{"", 50}, {"ABC", 0}, {"ABC", -1}, {"ABC", -32768}, {"", 0}};
    for (const Case &c : cases) {
        vga().seq_index = 0x04;
        vga().gc_index = 0x05;
        clear_trace();
        textxy(10, 10, c.text, c.maxlen, 0, 4);
        int writes = 0;
        for (const sim::Access &a : events())
            writes += a.op == sim::Op::Out8 || a.op == sim::Op::Out16 || a.op == sim::Op::Write8 ||
                      a.op == sim::Op::Write16;
        EXPECT_EQ(writes, 0) << "\"" << c.text << "\", " << c.maxlen;
        EXPECT_EQ(vga().seq_index, 0x04);
        EXPECT_EQ(vga().gc_index, 0x05);
    }
}

} // namespace
} // namespace test
