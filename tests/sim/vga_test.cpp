// The VGA adapter of the virtual PC: the effects of CPU accesses on the
// planes and latches, chained and unchained addressing, CRT Controller
// write protection and the DAC.
#include "tests/support/machine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace test {
namespace {

constexpr uint8_t plane_bytes[4] = {0x11, 0x22, 0x33, 0x44};

// Mode 0x13 with chain-4 turned off: one CPU offset, one byte in each plane.
class Unchained : public TestPc {
  protected:
    void SetUp() override {
        TestPc::SetUp();
        bios_mode(0x13);
        outport(0x3C4, 0x0604);  // chain-4 off
        clear_trace();
    }
    static void put_plane_bytes(uint16_t off) {
        for (int p = 0; p < 4; p++)
            vga().planes[p][off] = plane_bytes[p];
    }
};

// A byte write with Bit Mask 0xFF stores into the planes Map Mask enables,
// and only bits 3..0 of Map Mask count.
TEST_F(Unchained, ByteWriteStoresIntoEnabledPlanesOnly) {
    struct Case {
        uint8_t map_mask;
        uint8_t planes_written;  // bit n: plane n takes the byte
    } cases[] = {
        {0x00, 0x0}, {0x01, 0x1}, {0x02, 0x2}, {0x04, 0x4}, {0x08, 0x8}, {0x05, 0x5},
        {0x0F, 0xF}, {0xFF, 0xF}, {0xF0, 0x0}, {0x13, 0x3}, {0xA8, 0x8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "Map Mask " << std::hex << int(c.map_mask));
        put_plane_bytes(0x1234);
        outport(0x3C4, static_cast<uint16_t>(c.map_mask << 8 | 0x02));
        pokeb(0xA000, 0x1234, 0xC7);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(plane(p, 0x1234), (c.planes_written >> p & 1) ? 0xC7 : plane_bytes[p]) << "plane " << p;
        EXPECT_EQ(plane(0, 0x1233), 0) << "neighbour byte";
        EXPECT_EQ(plane(0, 0x1235), 0) << "neighbour byte";
    }
}

// A read loads all four latches and returns the plane Read Map Select picks.
TEST_F(Unchained, ReadLoadsLatchesAndReturnsSelectedPlane) {
    put_plane_bytes(0xFFFF);
    for (uint8_t select = 0; select < 4; select++) {
        std::fill(std::begin(vga().latch), std::end(vga().latch), 0);
        outport(0x3CE, static_cast<uint16_t>(select << 8 | 0x04));
        EXPECT_EQ(peekb(0xA000, 0xFFFF), plane_bytes[select]) << "Read Map Select " << int(select);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(vga().latch[p], plane_bytes[p]) << "latch " << p;
    }
}

// With Bit Mask 0x00 a write stores the latches into the enabled planes,
// whatever the CPU byte.
TEST_F(Unchained, WriteWithBitMaskZeroStoresLatches) {
    struct Case {
        uint8_t cpu_byte;
        uint8_t map_mask;
    } cases[] = {{0x00, 0x0F}, {0xFF, 0x0F}, {0x5A, 0x0B}, {0xFF, 0x04}, {0x00, 0x00}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "CPU byte " << int(c.cpu_byte) << ", Map Mask " << int(c.map_mask));
        put_plane_bytes(0x0100);
        for (int p = 0; p < 4; p++)
            vga().planes[p][0x0200] = 0xEE;
        peekb(0xA000, 0x0100);  // latches from 0x0100
        outport(0x3C4, static_cast<uint16_t>(c.map_mask << 8 | 0x02));
        outport(0x3CE, 0x0008);
        pokeb(0xA000, 0x0200, c.cpu_byte);
        outport(0x3CE, 0xFF08);
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(plane(p, 0x0200), (c.map_mask >> p & 1) ? plane_bytes[p] : 0xEE) << "plane " << p;
    }
}

// Unchained: CPU offset o is byte o of every plane, over the whole 64 KiB.
TEST_F(Unchained, EveryOffsetReachesTheSameOffsetInEachPlane) {
    outport(0x3C4, 0x0F02);
    for (uint16_t off : {0x0000, 0x0001, 0x0002, 0x0003, 0x4AFF, 0xFF9B, 0xFFFF}) {
        pokeb(0xA000, off, static_cast<uint8_t>(off | 1));
        for (int p = 0; p < 4; p++)
            EXPECT_EQ(plane(p, off), static_cast<uint8_t>(off | 1)) << "offset " << off << " plane " << p;
    }
}

// Chained (mode 0x13 as the BIOS sets it): the two low offset bits pick the
// plane, and a read returns that plane whatever Read Map Select says.
TEST_F(TestPc, ChainedOffsetPicksPlaneByItsLowBits) {
    bios_mode(0x13);
    struct Case {
        uint16_t cpu;
        int plane;
        uint16_t plane_offset;
    } cases[] = {{0x0000, 0, 0x0000}, {0x0001, 1, 0x0000}, {0x0002, 2, 0x0000}, {0x0003, 3, 0x0000},
                 {0x0004, 0, 0x0004}, {0x1235, 1, 0x1234}, {0xFFFF, 3, 0xFFFC}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "CPU offset " << c.cpu);
        pokeb(0xA000, c.cpu, 0x9D);
        EXPECT_EQ(plane(c.plane, c.plane_offset), 0x9D);
        for (int p = 0; p < 4; p++) {
            if (p != c.plane) {
                EXPECT_EQ(plane(p, c.plane_offset), 0) << "plane " << p;
            }
        }
        outport(0x3CE, 0x0304);  // Read Map Select 3 plays no part
        EXPECT_EQ(peekb(0xA000, c.cpu), 0x9D);
        vga().planes[c.plane][c.plane_offset] = 0;
    }
}

// 0x3D5 reads the selected CRT Controller register: after mode 0x13, the
// standard IBM values.
TEST_F(TestPc, CrtcDataPortReadsSelectedRegister) {
    bios_mode(0x13);
    constexpr uint8_t mode13_crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                         0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                         0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    for (uint8_t i = 0; i < 25; i++) {
        outportb(0x3D4, i);
        EXPECT_EQ(inportb(0x3D5), mode13_crtc[i]) << "CRTC register " << int(i);
    }
    outport(0x3D4, 0x5513);
    outportb(0x3D4, 0x13);
    EXPECT_EQ(inportb(0x3D5), 0x55) << "a value just written";
}

// Bit 7 of register 0x11 protects registers 0..7, except the line compare
// bit (bit 4) of the Overflow register.
TEST_F(TestPc, CrtcProtectionBlocksRegistersZeroToSeven) {
    bios_mode(0x13);  // 0x11 is 0x8E: protected
    struct Case {
        uint8_t index;
        uint8_t write;
        uint8_t protected_result;  // what the register holds after the write
    } cases[] = {
        {0x00, 0x12, 0x5F}, {0x01, 0x12, 0x4F}, {0x04, 0x12, 0x54}, {0x06, 0x0D, 0xBF},
        {0x07, 0x3E, 0x1F}, {0x07, 0x00, 0x0F}, {0x07, 0xFF, 0x1F}, {0x08, 0x12, 0x12},
        {0x09, 0x40, 0x40}, {0x12, 0xDF, 0xDF}, {0x18, 0x00, 0x00},
    };
    for (const Case &c : cases) {
        bios_mode(0x13);
        outport(0x3D4, static_cast<uint16_t>(c.write << 8 | c.index));
        EXPECT_EQ(vga().crtc[c.index], c.protected_result) << "protected, register " << int(c.index);

        bios_mode(0x13);
        outport(0x3D4, 0x0E11);  // protection off
        outport(0x3D4, static_cast<uint16_t>(c.write << 8 | c.index));
        EXPECT_EQ(vga().crtc[c.index], c.write) << "unprotected, register " << int(c.index);
    }
    // The index/data form is protected alike.
    bios_mode(0x13);
    outportb(0x3D4, 0x06);
    outportb(0x3D5, 0x0D);
    EXPECT_EQ(vga().crtc[0x06], 0xBF);
}

// Bit 0 of Miscellaneous Output puts the CRT Controller at 0x3D4/0x3D5
// (set) or at 0x3B4/0x3B5 (clear); the other pair then reaches nothing.
TEST_F(TestPc, MiscOutputSelectsCrtcPorts) {
    bios_mode(0x13);
    struct Case {
        uint8_t misc;
        uint16_t live, dead;  // index port that reaches the CRTC, and one that does not
    } cases[] = {{0xE3, 0x3D4, 0x3B4}, {0xE2, 0x3B4, 0x3D4}};
    for (const Case &c : cases) {
        outportb(0x3C2, c.misc);
        outport(c.dead, 0x5513);
        EXPECT_EQ(vga().crtc[0x13], 0x28) << std::hex << "misc " << int(c.misc) << ", port " << c.dead;
        outport(c.live, 0x5513);
        EXPECT_EQ(vga().crtc[0x13], 0x55) << std::hex << "misc " << int(c.misc) << ", port " << c.live;
        outportb(static_cast<uint16_t>(c.live + 1), 0x28);
        outportb(c.dead, 0x13);
        EXPECT_EQ(inportb(static_cast<uint16_t>(c.live + 1)), 0x28);
    }
}

// DAC: the write index takes red, green, blue and moves on to the next
// entry; the read index likewise; intensities are six bits.
TEST_F(TestPc, DacIndexesAutoIncrement) {
    outportb(0x3C8, 0xFE);
    const uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xFF};  // entries 0xFE, 0xFF, then 0x00
    for (uint8_t v : values)
        outportb(0x3C9, v);
    EXPECT_EQ(vga().dac[0xFE][0], 1);
    EXPECT_EQ(vga().dac[0xFE][2], 3);
    EXPECT_EQ(vga().dac[0xFF][0], 4);
    EXPECT_EQ(vga().dac[0xFF][2], 6);
    EXPECT_EQ(vga().dac[0x00][0], 7);
    EXPECT_EQ(vga().dac[0x00][1], 8);
    EXPECT_EQ(vga().dac[0x00][2], 0x3F) << "intensities are six bits";

    outportb(0x3C7, 0xFF);
    const uint8_t expected[] = {4, 5, 6, 7, 8, 0x3F};
    for (uint8_t e : expected)
        EXPECT_EQ(inportb(0x3C9), e);
}

// An entry takes effect when its third value arrives; a new write index
// starts a new entry.
TEST_F(TestPc, DacEntryCompletesOnItsThirdValue) {
    uint8_t before[3] = {vga().dac[9][0], vga().dac[9][1], vga().dac[9][2]};
    outportb(0x3C8, 9);
    outportb(0x3C9, 0x30);
    outportb(0x3C9, 0x31);
    EXPECT_EQ(0, std::memcmp(vga().dac[9], before, 3)) << "two values of three";
    outportb(0x3C8, 10);
    outportb(0x3C9, 0x01);
    outportb(0x3C9, 0x02);
    outportb(0x3C9, 0x03);
    EXPECT_EQ(vga().dac[10][0], 0x01);
    EXPECT_EQ(vga().dac[10][2], 0x03);
    EXPECT_EQ(0, std::memcmp(vga().dac[9], before, 3));
}

// A block store leaves the planes and latches as the same byte writes
// made one by one, in every way the adapter can take them.
TEST_F(TestPc, BlockStoreEqualsByteWrites) {
    struct Case {
        const char *name;
        void (*set)();
    } cases[] = {
        {"planar, all planes", [] { setmodex(); }},
        {"planar, two planes", [] { setmodex(); outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0x05)); }},
        {"planar, Bit Mask 0x3C", [] { setmodex(); outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x3C)); }},
        {"planar, Bit Mask 0: the latches", [] {
             setmodex();
             peekb(VIDEO_SEG, 0x1234);
             outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x00));
         }},
        {"planar, set/reset", [] {
             setmodex();
             outport(GC_INDEX, vgaword(GC_SET_RESET, 0x0A));
             outport(GC_INDEX, vgaword(GC_ENABLE_SET_RESET, 0x03));
         }},
        {"planar, XOR with rotation", [] { setmodex(); outport(GC_INDEX, vgaword(GC_DATA_ROTATE, 0x1B)); }},
        {"planar, write mode 2", [] { setmodex(); outport(GC_INDEX, vgaword(GC_MODE, 0x42)); }},
        {"mode 0x13, chain-4", [] { bios_mode(0x13); }},
        {"mode 0x03, odd/even", [] { bios_mode(0x03); }},
    };
    auto adapter = std::make_unique<sim::Vga>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        c.set();
        scribble_planes();
        std::memcpy(adapter.get(), &vga(), sizeof(sim::Vga));
        struct Store {
            uint16_t off, count;
        } stores[] = {{0, 1000}, {0xFF00, 0x200}, {0x7FF0, 0x20}};
        for (const Store &s : stores) {
            std::memcpy(&vga(), adapter.get(), sizeof(sim::Vga));
            fillb(VIDEO_SEG, s.off, 0x96, s.count);
            std::vector<uint8_t> block = planes();
            std::vector<uint8_t> latch(vga().latch, vga().latch + 4);
            std::memcpy(&vga(), adapter.get(), sizeof(sim::Vga));
            for (uint16_t i = 0; i < s.count; i++)
                pokeb(VIDEO_SEG, static_cast<uint16_t>(s.off + i), 0x96);
            EXPECT_TRUE(planes() == block) << "from " << s.off << ", " << s.count << " bytes";
            EXPECT_EQ(std::vector<uint8_t>(vga().latch, vga().latch + 4), latch);
        }
    }
}

} // namespace
} // namespace test
