// The adapter state each graphics routine leaves: Sequencer index, Map
// Mask, Graphics Controller index, Bit Mask, Read Map Select.
#include "tests/support/machine.h"

#include <functional>

namespace test {
namespace {

// What the adapter holds before each call; a routine that does not touch a
// register leaves these values.
constexpr int seq_before = 0x01, mask_before = 0x05, gc_before = 0x05, readmap_before = 0x03;
// Compared as an int, so -1 cannot equal a register byte; check skips a column holding it. Only
// the setmodex case uses it, for the Graphics Controller index.
constexpr int any = -1;

// The cases share one machine, and only four registers are set again before each. Bit Mask is not,
// so a routine that left it other than 0xFF would also fail the later cases that do not write it.
TEST_F(Planar, RoutinesLeaveRegisterState) {
    struct Case {
        const char *call;
        std::function<void()> run;
        // After a pixel, bar or line, map_mask is that of the last byte written. xbar(1, 2, 14, 4)
        // covers x 1..13 and ends in the byte of pixels 12 and 13, planes 0 and 1, so 0x03. The
        // empty bar sets both indexes but leaves the mask alone.
        int seq_index, map_mask, gc_index, bit_mask, read_map;
    } cases[] = {
        {"setmodex", [] { setmodex(); }, 0x02, 0x0F, any, 0xFF, 0x00},
        {"chgcolor", [] { chgcolor(145, 1, 2, 3); }, seq_before, mask_before, gc_before, 0xFF, readmap_before},
        {"xputpix(5, 1)", [] { xputpix(5, 1, 0, 9); }, 0x02, 0x02, gc_before, 0xFF, readmap_before},
        {"xputpix(319, 239)", [] { xputpix(319, 239, 0, 9); }, 0x02, 0x08, gc_before, 0xFF, readmap_before},
        {"xgetpix(6, 1)", [] { xgetpix(6, 1, 0); }, seq_before, mask_before, 0x04, 0xFF, 0x02},
        {"xgetpix(4, 1)", [] { xgetpix(4, 1, 0); }, seq_before, mask_before, 0x04, 0xFF, 0x00},
        {"xbar(3, 0, 5, 1)", [] { xbar(3, 0, 5, 1, 0, 9); }, 0x02, 0x01, 0x08, 0xFF, readmap_before},
        {"xbar(2, 0, 3, 1)", [] { xbar(2, 0, 3, 1, 0, 9); }, 0x02, 0x04, 0x08, 0xFF, readmap_before},
        {"xbar(1, 2, 14, 4)", [] { xbar(1, 2, 14, 4, 0, 9); }, 0x02, 0x03, 0x08, 0xFF, readmap_before},
        {"xbar(5, 5, 5, 9)", [] { xbar(5, 5, 5, 9, 0, 9); }, 0x02, mask_before, 0x08, 0xFF, readmap_before},
        {"xline(0, 0, 6, 2)", [] { xline(0, 0, 6, 2, 0, 9); }, 0x02, 0x04, gc_before, 0xFF, readmap_before},
        {"xline(7, 9, 7, 1)", [] { xline(7, 9, 7, 1, 0, 9); }, 0x02, 0x08, gc_before, 0xFF, readmap_before},
        {"chargen(full block)", [] { chargen(0, 0, 0xDB, 0, 9); }, 0x02, 0x0F, 0x08, 0xFF, readmap_before},
        {"chargen(space)", [] { chargen(0, 0, ' ', 0, 9); }, 0x02, 0x00, 0x08, 0xFF, readmap_before},
        {"textxy(full block, space)", [] { textxy(0, 0, "\xDB ", 9, 0, 9); }, 0x02, 0x00, 0x08, 0xFF,
         readmap_before},
        {"textxy(maxlen 0)", [] { textxy(0, 0, "\xDB", 0, 0, 9); }, seq_before, mask_before, gc_before, 0xFF,
         readmap_before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // Set directly, not through the ports, so that loading one register does not disturb an
        // index. The values differ from those the drawing calls write, so an untouched register
        // can be told from a written one.
        vga().seq_index = seq_before;
        vga().seq[0x02] = mask_before;
        vga().gc_index = gc_before;
        vga().gc[0x04] = readmap_before;
        c.run();
        auto check = [](const char *what, int want, int got) {
            if (want != any) {
                EXPECT_EQ(got, want) << what;
            }
        };
        check("Sequencer index", c.seq_index, vga().seq_index);
        // Only the low four bits select planes, so the upper ones are left out of the comparison.
        check("Map Mask planes", c.map_mask, vga().seq[0x02] & 0x0F);
        check("Graphics Controller index", c.gc_index, vga().gc_index);
        check("Bit Mask", c.bit_mask, vga().gc[0x08]);
        check("Read Map Select", c.read_map, vga().gc[0x04]);
    }
}

} // namespace
} // namespace test
