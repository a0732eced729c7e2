// The block copy (movedata, movedataback) on the virtual PC: the same
// accesses, planes and latches as the byte reads and writes it stands
// for, and interrupts at their access.
#include "tests/support/machine.h"

#include "graphics/modex.h"
#include "platform/pc.h"

#include <cstring>
#include <memory>

namespace test {
namespace {

// One copy and the byte loop it stands for.
struct CopyCase {
    uint16_t srcseg, srcoff, dstseg, dstoff, count;
    bool down;
};

void bytewise(const CopyCase &c) {
    uint16_t s = c.srcoff, d = c.dstoff, step = c.down ? 0xFFFF : 1;
    for (uint16_t i = 0; i < c.count; i++, s = static_cast<uint16_t>(s + step), d = static_cast<uint16_t>(d + step))
        pokeb(c.dstseg, d, peekb(c.srcseg, s));
}

void block(const CopyCase &c) {
    if (c.down)
        movedataback(c.srcseg, c.srcoff, c.dstseg, c.dstoff, c.count);
    else
        movedata(c.srcseg, c.srcoff, c.dstseg, c.dstoff, c.count);
}

// In every way the adapter takes reads and writes, between video memory
// and RAM both ways, up and down, overlapping and across the end of the
// segment: the block copy's trace, planes, latches and RAM are the loop's.
TEST_F(TestPc, BlockCopyEqualsByteReadsAndWrites) {
    struct Setting {
        const char *name;
        void (*set)();
    } settings[] = {
        {"planar, write mode 1: the latches", [] { setmodex(); outport(GC_INDEX, 0x4105); }},
        {"planar, write mode 1, two planes, read map 2", [] {
             setmodex();
             outport(GC_INDEX, 0x4105);
             outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0x05));
             outport(GC_INDEX, vgaword(GC_READ_MAP, 0x02));
         }},
        {"planar, two planes, read map 2", [] {
             setmodex();
             outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0x05));
             outport(GC_INDEX, vgaword(GC_READ_MAP, 0x02));
         }},
        {"planar, Bit Mask 0", [] { setmodex(); outport(GC_INDEX, vgaword(GC_BIT_MASK, 0x00)); }},
        {"mode 0x13, chain-4", [] { bios_mode(0x13); }},
    };
    const CopyCase copies[] = {
        {VIDEO_SEG, 0x4B00, VIDEO_SEG, 0, 19200, false},
        {VIDEO_SEG, 0x4B00 + 999, VIDEO_SEG, 999, 1000, true},
        {VIDEO_SEG, 100, VIDEO_SEG, 101, 300, false},  // overlapping: the bytes read are those written
        {VIDEO_SEG, 101, VIDEO_SEG, 100, 300, true},
        {VIDEO_SEG, 0xFFF0, VIDEO_SEG, 0x7FF8, 0x20, false},  // the source wraps
        {VIDEO_SEG, 0x0010, VIDEO_SEG, 0x8000, 0x20, true},
        {0x2000, 0x0100, VIDEO_SEG, 0x0200, 64, false},  // RAM to video memory and back
        {VIDEO_SEG, 0x0200, 0x2000, 0x0300, 64, false},
        {VIDEO_SEG, 0x0000, VIDEO_SEG, 0x0000, 0, false},  // nothing
    };
    auto adapter = std::make_unique<sim::Vga>();
    std::vector<uint8_t> ram(0x10000);
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.name);
        sim::power_on();
        s.set();
        scribble_planes();
        for (uint32_t i = 0; i < ram.size(); i++)
            bus().memory.write(0x20000 + i, static_cast<uint8_t>(i * 7 + 3));
        peekb(VIDEO_SEG, 0x1234);  // latches of their own
        std::memcpy(adapter.get(), &vga(), sizeof(sim::Vga));
        for (uint32_t i = 0; i < ram.size(); i++)
            ram[i] = bus().memory.read(0x20000 + i);
        for (const CopyCase &c : copies) {
            SCOPED_TRACE(testing::Message() << c.srcseg << ":" << c.srcoff << " to " << c.dstseg << ":" << c.dstoff
                                            << ", " << c.count << (c.down ? " down" : " up"));
            struct Result {
                std::vector<sim::Access> trace;
                std::vector<uint8_t> planes, latch, ram;
            } got[2];
            for (int way = 0; way < 2; way++) {
                std::memcpy(&vga(), adapter.get(), sizeof(sim::Vga));
                for (uint32_t i = 0; i < ram.size(); i++)
                    bus().memory.write(0x20000 + i, ram[i]);
                clear_trace();
                way == 0 ? bytewise(c) : block(c);
                got[way].trace = events();
                got[way].planes = planes();
                got[way].latch.assign(vga().latch, vga().latch + 4);
                for (uint32_t i = 0; i < ram.size(); i++)
                    got[way].ram.push_back(bus().memory.read(0x20000 + i));
            }
            std::vector<Expect> want;
            for (const sim::Access &a : got[0].trace)
                want.push_back({a.op, a.seg, a.addr, a.value});
            EXPECT_TRUE(accesses_are(got[1].trace, want));
            for (size_t i = 0; i < got[0].trace.size() && i < got[1].trace.size(); i++)
                ASSERT_EQ(got[1].trace[i].time - got[1].trace[0].time, got[0].trace[i].time - got[0].trace[0].time)
                    << "access " << i;
            EXPECT_TRUE(got[1].planes == got[0].planes);
            EXPECT_EQ(got[1].latch, got[0].latch);
            EXPECT_TRUE(got[1].ram == got[0].ram);
        }
    }
}

// A copy is as many accesses: an interrupt due at its k-th access, by
// count or by time, read or write, comes in just before that access.
TEST_F(TestPc, BlockCopyTakesInterruptsAtTheirAccess) {
    struct Case {
        const char *name;
        bool by_time, down;
        uint16_t k;  // the access the interrupt comes before, 1-based
    } cases[] = {
        {"first read", false, false, 1}, {"first write", false, false, 2}, {"middle read", false, false, 51},
        {"middle write", false, true, 52}, {"last write", false, false, 200}, {"by time", true, false, 37},
        {"by time, down", true, true, 120},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::Machine &m = planar_with_interrupt_before(c.k, c.by_time, c.k * sim::Clock{}.access_ns);
        uint64_t t0 = m.clock.ns, q = m.clock.access_ns;
        uint16_t s = c.down ? 0x1063 : 0x1000, d = c.down ? 0x2063 : 0x2000;
        (c.down ? movedataback : movedata)(VIDEO_SEG, s, VIDEO_SEG, d, 100);
        std::vector<Expect> want;
        for (uint16_t i = 0; i < 100; i++) {
            uint16_t at = static_cast<uint16_t>(c.down ? 0x63 - i : i);
            for (int w = 0; w < 2; w++) {
                if (want.size() + 1 == c.k)
                    want.push_back(interrupt_mark());
                want.push_back({w ? sim::Op::Write8 : sim::Op::Read8, VIDEO_SEG,
                                static_cast<uint16_t>((w ? 0x2000 : 0x1000) + at), 0, 0});
            }
        }
        ASSERT_TRUE(accesses_are(events(), want));
        for (size_t i = 0; i < events().size(); i++)
            EXPECT_EQ(events()[i].time, t0 + (i + 1 == c.k ? i + 2 : i + 1) * q) << "access " << i;
    }
}

} // namespace
} // namespace test
