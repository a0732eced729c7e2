// Palette blocks: one DAC index write and the data, what the DAC then
// holds, the index wrapping from 255 to 0.
#include "graphics/modexplus.h"
#include "machine.h"

namespace host {
namespace {

// Writes palette blocks to the DAC and reads them back, checking both the port traffic and the
// stored entries. Each block costs one index write followed by three data accesses an entry, and
// the trace is cleared before each direction so that the two are counted apart.
TEST_F(Planar, XsetpaletteOneIndexWriteABlock) {
    struct Case {
        // 254 + 4 fills entries 254, 255, 0 and 1; 0x120 keeps its low byte and starts at 0x20; a
        // count of 0 leaves the index write alone.
        uint16_t first, count;
    } cases[] = {{0, 1}, {16, 3}, {254, 4}, {0, 256}, {0x120, 2}, {7, 0}};
    for (const Case &c : cases) {
        std::vector<uint8_t> rgb(3 * c.count);
        for (size_t i = 0; i < rgb.size(); i++)
            rgb[i] = static_cast<uint8_t>((i * 7 + c.first) & 0x3F);
        clear_trace();
        xsetpalette(c.first, c.count, rgb.data());
        std::vector<Expect> want = {out8(0x3C8, static_cast<uint8_t>(c.first))};
        for (uint8_t v : rgb)
            want.push_back(out8(0x3C9, v));
        EXPECT_TRUE(accesses_are(events(), want)) << c.first << " + " << c.count;
        for (uint16_t e = 0; e < c.count; e++)
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(vga().dac[(c.first + e) & 0xFF][k], rgb[3 * e + k]) << "entry " << ((c.first + e) & 0xFF);

        // 0xFF lies outside the 0 to 0x3F of the data, so a byte left unread shows.
        std::vector<uint8_t> back(3 * c.count, 0xFF);
        clear_trace();
        xgetpalette(c.first, c.count, back.data());
        EXPECT_EQ(back, rgb);
        ASSERT_EQ(events().size(), 1 + back.size());
        EXPECT_TRUE(accesses_are({events().front()}, {out8(0x3C7, static_cast<uint8_t>(c.first))}));
        for (size_t i = 1; i < events().size(); i++)
            ASSERT_EQ(events()[i].op, sim::Op::In8);
    }
}

} // namespace
} // namespace host
