// The Scanner's frames, fetched again only where writes reached, against
// scanout() of the whole picture after each of a run of changes: pixels,
// block stores, latch copies, off-screen writes, the palette, the start
// address, pixel panning, the split, scan doubling, mode sets (one that clears the planes), text mode.
#include "graphics/modex.h"
#include "platform/pc.h"
#include "platform/sim/scanout.h"
#include "tests/support/machine.h"

#include <functional>
#include <string>
#include <vector>

namespace test {
namespace {

void crtc(uint8_t index, uint8_t value) { outport(0x3D4, static_cast<uint16_t>(value << 8 | index)); }

// bits of a CRT Controller register cleared, others set
void crtc_bits(uint8_t index, uint8_t clear, uint8_t set) {
    outportb(0x3D4, index);
    crtc(index, static_cast<uint8_t>((inportb(0x3D5) & ~clear) | set));
}

// mode 13h's planes one after another, a byte a pixel of each
void unchain() {
    outport(0x3C4, 0x0604);  // chain-4 off
    crtc(0x14, 0x00);        // no doubleword addressing
    crtc(0x17, 0xE3);        // byte addressing
}

// the four planes' bytes at from to to, through the latches
void latch_copy(uint16_t from, uint16_t to) {
    outport(0x3C4, 0x0F02);  // all planes
    outport(0x3CE, 0x4105);  // write mode 1
    peekb(0xA000, from);
    pokeb(0xA000, to, 0);
    outport(0x3CE, 0x4005);
}

void attribute(uint8_t index, uint8_t value) {
    inportb(0x3DA);  // the flip-flop to the index
    outportb(0x3C0, static_cast<uint8_t>(0x20 | index));
    outportb(0x3C0, value);
}

TEST_F(Planar, ScannerFramesEqualWholeScanouts) {
    struct Change {
        const char *what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"nothing", [] {}},
        {"one pixel", [] { xputpix(100, 50, 0, 7); }},
        {"a bar over many rows", [] { xbar(10, 20, 300, 200, 0, 33); }},
        {"a block store of a row", [] { fillb(0xA000, pixoffset(0, 120, 0), 0x44, 80); }},
        {"pixels of the last row and the first", [] { xputpix(319, 239, 0, 9), xputpix(0, 0, 0, 10); }},
        {"a write off the screen", [] { pokeb(0xA000, 0xFF00, 0x55); }},
        {"a colour", [] { chgcolor(33, 63, 0, 0); }},
        {"the start address a row on", [] { crtc(0x0C, 0x00), crtc(0x0D, 80); }},
        {"a pixel the new start shows", [] { xputpix(5, 239, 0, 12); }},
        {"pixel panning", [] { attribute(0x13, 2); }},
        {"a pixel while panned", [] { xputpix(40, 60, 0, 13); }},
        {"a latch copy onto the screen", [] { latch_copy(pixoffset(100, 50, 0), pixoffset(200, 150, 0)); }},
        {"the split at line 100", [] { crtc(0x18, 100), crtc_bits(0x07, 0x10, 0), crtc_bits(0x09, 0x40, 0); }},
        {"a pixel below the split", [] { pokeb(0xA000, 10, 0x77); }},
        {"no scan doubling", [] { crtc(0x09, 0x40); }},
        {"a pixel undoubled", [] { xputpix(200, 100, 0, 14); }},
        {"the mode set again", [] { setmodex(); }},
        {"a pixel after it", [] { xputpix(1, 1, 0, 15); }},
        {"mode 13h unchained", [] { TestPc::bios_mode(0x13), unchain(); }},
        {"a byte in it", [] { pokeb(0xA000, 1000, 0x21); }},
        {"the same again, which clears the planes", [] { TestPc::bios_mode(0x13), unchain(); }},
        {"text mode", [] { settext(); }},
        {"a character's byte", [] { pokeb(0xB800, 0, 'A'); }},
        {"the planar mode", [] { setmodex(); }},
    };
    sim::Scanner scanner;
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        const sim::Frame &mine = scanner.scan(vga());
        sim::Frame whole = sim::scanout(vga());
        ASSERT_EQ(mine.width, whole.width);
        ASSERT_EQ(mine.height, whole.height);
        EXPECT_EQ(mine.scan_lines, whole.scan_lines);
        EXPECT_EQ(mine.in_sync, whole.in_sync);
        EXPECT_TRUE(mine.index == whole.index);
        EXPECT_EQ(mine.hash(), whole.hash());
    }
}

} // namespace
} // namespace test
