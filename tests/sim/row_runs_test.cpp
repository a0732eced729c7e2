// The runs over rows (movedatarows, fillbrows, movedatamasked) on the
// virtual PC: each is the loop of single services it stands for, access
// for access (with the block flag and the time between accesses), in the
// planes, the latches and RAM, in every way the adapter takes them; and
// an interrupt due at one of its accesses comes in just before it.
#include "tests/support/machine.h"

#include "graphics/modex.h"
#include "platform/pc.h"

#include <cstring>
#include <functional>
#include <memory>

namespace test {
namespace {

using M = TestPc;

// Offsets wrap inside their 64 KB segment as a 16-bit register would: 0xFFC0 + 80 is 0x10010,
// which becomes 0x0010.
uint16_t add(uint16_t a, uint32_t b) { return static_cast<uint16_t>(a + b); }

// The loops the services stand for, as platform/pc.h gives them.
void rowcopies(uint16_t srcseg, uint16_t srcoff, uint16_t srcstride, uint16_t dstseg, uint16_t dstoff,
               uint16_t dststride, uint16_t count, uint16_t rows) {
    // Rows go strictly in order, each start counted from the first row's offset. The order shows
    // when rows overlap, since a later row then reads bytes an earlier one has stored.
    for (uint32_t r = 0; r < rows; r++)
        movedata(srcseg, add(srcoff, r * srcstride), dstseg, add(dstoff, r * dststride), count);
}

// A row is count + 2 bytes: an edge byte, count bytes between, another edge byte, with
// portbytes[0], [1] and [2] written to the port before each part. A count of 78 thus fills the 80
// bytes of a full row.
void rowfills(uint16_t port, const uint8_t *portbytes, uint16_t seg, uint16_t off, uint8_t value, uint16_t count,
              uint16_t rows, uint16_t stride) {
    for (uint32_t r = 0; r < rows; r++) {
        uint16_t o = add(off, r * stride);
        outportb(port, portbytes[0]);
        pokeb(seg, o, value);
        outportb(port, portbytes[1]);
        // With count 0 this stores nothing, yet the port write before it is still made, and the
        // right edge lands directly after the left one.
        fillb(seg, add(o, 1), value, count);
        outportb(port, portbytes[2]);
        pokeb(seg, add(o, 1u + count), value);
    }
}

// There is one mask per byte, row after row, so masks needs count * rows entries. The source is
// packed the same way, its rows count bytes apart, while the destination's are dststride apart.
void maskedcopies(uint16_t port, const uint8_t *masks, uint16_t srcseg, uint16_t srcoff, uint16_t dstseg,
                  uint16_t dstoff, uint16_t dststride, uint16_t count, uint16_t rows) {
    bool written = false;
    uint8_t last = 0;
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t k = 0; k < count; k++) {
            uint8_t mask = masks[r * count + k];
            // A byte with mask 0 is passed over without any access and leaves last as it was.
            // Masks 0x0F, 0, 0, 0x0F therefore write the port once, also when the zeros lie at the
            // end of a row.
            if (mask == 0)
                continue;
            if (!written || mask != last)
                outportb(port, mask);
            written = true;
            last = mask;
            // The value read is dropped and 0 is stored. In write mode 1 the adapter ignores the
            // processor's byte and stores the latches that a read of video memory has just filled;
            // elsewhere the 0 itself is what the processor sends.
            peekb(srcseg, add(srcoff, r * count + k));
            pokeb(dstseg, add(dstoff, r * dststride + k), 0);
        }
}

// The adapter states that every case is run in. They differ in whether a store takes the latches
// or the processor's byte, which planes it reaches and which plane a read returns.
struct Setting {
    const char *name;
    void (*set)();
} const settings[] = {
    {"planar, write mode 1: the latches", [] { setmodex(); outport(GC_INDEX, 0x4105); }},
    {"planar, write mode 1, two planes, read map 2", [] {
         setmodex();
         outport(GC_INDEX, 0x4105);
         outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0x05));
         outport(GC_INDEX, vgaword(GC_READ_MAP, 0x02));
     }},
    {"planar, two planes, read map 2", [] {
         setmodex();
         // Map mask 0x05 enables planes 0 and 2, and reads come from plane 2. Without write mode 1
         // a copy carries the byte read from that one plane into both enabled planes.
         outport(SEQ_INDEX, vgaword(SEQ_MAP_MASK, 0x05));
         outport(GC_INDEX, vgaword(GC_READ_MAP, 0x02));
     }},
    {"mode 0x13, chain-4", [] { M::bios_mode(0x13); }},
};

// loop makes the single services and gives the expected result; run makes the one call that has to
// match it.
struct Case {
    const char *name;
    std::function<void()> loop, run;
};

// Each case's loop and service from the same state of the machine in
// every setting: the same trace (times counted from the first access),
// planes, latches and RAM at 2000:0000.
void expect_same(const std::vector<Case> &cases) {
    // Snapshots of the adapter and of the 64 KB at 2000:0000, put back before each run. The
    // adapter is copied with memcpy, so sim::Vga has to stay trivially copyable: a member owning
    // memory would break this.
    auto adapter = std::make_unique<sim::Vga>();
    std::vector<uint8_t> ram(0x10000);
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.name);
        sim::power_on();
        s.set();
        // The cases write bytes to SEQ_DATA without choosing a register, so the index has to be
        // left at the map mask here.
        outportb(SEQ_INDEX, SEQ_MAP_MASK);
        M::scribble_planes();
        // As 7 is odd, 256 neighbouring bytes all differ (3, 10, 17 and so on), so a copy that is
        // off by a few bytes shows.
        for (uint32_t i = 0; i < ram.size(); i++)
            M::bus().memory.write(0x20000 + i, static_cast<uint8_t>(i * 7 + 3));
        peekb(VIDEO_SEG, 0x1234);  // latches of their own
        std::memcpy(adapter.get(), &M::vga(), sizeof(sim::Vga));
        for (uint32_t i = 0; i < ram.size(); i++)
            ram[i] = M::bus().memory.read(0x20000 + i);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            struct Result {
                std::vector<sim::Access> trace;
                std::vector<uint8_t> planes, latch, ram;
            } got[2];
            // Way 0 is the loop, way 1 the service. Restoring the whole adapter, registers
            // included, keeps the last mask of one run from leaking into the next.
            for (int way = 0; way < 2; way++) {
                std::memcpy(&M::vga(), adapter.get(), sizeof(sim::Vga));
                for (uint32_t i = 0; i < ram.size(); i++)
                    M::bus().memory.write(0x20000 + i, ram[i]);
                M::clear_trace();
                way == 0 ? c.loop() : c.run();
                got[way].trace = M::events();
                got[way].planes = M::planes();
                got[way].latch.assign(M::vga().latch, M::vga().latch + 4);
                for (uint32_t i = 0; i < ram.size(); i++)
                    got[way].ram.push_back(M::bus().memory.read(0x20000 + i));
            }
            // The loop's trace becomes the expectation for the service's. Time and reg are not
            // carried in it, so they are compared one by one below.
            std::vector<Expect> want;
            for (const sim::Access &a : got[0].trace)
                want.push_back({a.op, a.seg, a.addr, a.value, 0xFFFF, a.block});
            EXPECT_TRUE(accesses_are(got[1].trace, want));
            // Stopping at the shorter trace keeps the indexing in bounds, and cases without
            // accesses, such as those with no rows, never touch trace[0].
            for (size_t i = 0; i < got[0].trace.size() && i < got[1].trace.size(); i++) {
                // The clock is not part of the snapshot and runs on between the two ways, so times
                // are taken relative to each trace's first access.
                ASSERT_EQ(got[1].trace[i].time - got[1].trace[0].time, got[0].trace[i].time - got[0].trace[0].time)
                    << "access " << i;
                ASSERT_EQ(got[1].trace[i].reg, got[0].trace[i].reg) << "access " << i;
            }
            EXPECT_TRUE(got[1].planes == got[0].planes);
            EXPECT_EQ(got[1].latch, got[0].latch);
            EXPECT_TRUE(got[1].ram == got[0].ram);
        }
    }
}

// Wrapping is met both between rows and within one: source 0xFFC0 has its second row at 0x0010,
// while 16 bytes to 2000:FFF8 go on at 2000:0000 after eight. In the overlapping case row 0 stores
// 0x0101 to 0x0105 and row 1 then reads from 0x0102.
TEST_F(TestPc, RowCopiesAreTheirBlockCopies) {
    struct Copy {
        const char *name;
        uint16_t srcseg, srcoff, srcstride, dstseg, dstoff, dststride, count, rows;
    } const copies[] = {
        {"screen to a save area", VIDEO_SEG, 0x0123, 80, VIDEO_SEG, 0xFF9F, 3, 3, 8},
        {"save area to the screen", VIDEO_SEG, 0xFF9F, 3, VIDEO_SEG, 0x0123, 80, 3, 8},
        {"one row", VIDEO_SEG, 0x4B00, 80, VIDEO_SEG, 0x0000, 80, 80, 1},
        {"rows across the end of the segments", VIDEO_SEG, 0xFFC0, 80, VIDEO_SEG, 0x7FF0, 100, 40, 5},
        {"strides shorter than the rows: they overlap", VIDEO_SEG, 0x0100, 2, VIDEO_SEG, 0x0101, 1, 5, 4},
        {"RAM to video memory", 0x2000, 0x0100, 16, VIDEO_SEG, 0x0200, 80, 16, 6},
        {"video memory to RAM", VIDEO_SEG, 0x0200, 80, 0x2000, 0xFFF8, 16, 16, 3},
        {"no bytes a row", VIDEO_SEG, 0x0000, 80, VIDEO_SEG, 0x1000, 80, 0, 4},
        {"no rows", VIDEO_SEG, 0x0000, 80, VIDEO_SEG, 0x1000, 80, 3, 0},
    };
    std::vector<Case> cases;
    for (const Copy &c : copies)
        cases.push_back({c.name,
                         [c] { rowcopies(c.srcseg, c.srcoff, c.srcstride, c.dstseg, c.dstoff, c.dststride, c.count, c.rows); },
                         [c] {
                             movedatarows(c.srcseg, c.srcoff, c.srcstride, c.dstseg, c.dstoff, c.dststride, c.count,
                                          c.rows);
                         }});
    expect_same(cases);
}

// The row at 0xFFFE with count 3 puts its left edge there, the bytes between at 0xFFFF, 0x0000 and
// 0x0001, and its right edge at 0x0002.
TEST_F(TestPc, RowFillsAreTheirPortWritesAndStores) {
    struct Fill {
        const char *name;
        uint8_t portbytes[3];
        uint16_t seg, off;
        uint8_t value;
        uint16_t count, rows, stride;
    } const fills[] = {
        {"a page, every mask all planes", {0x0F, 0x0F, 0x0F}, VIDEO_SEG, 0, 0x82, 78, 240, 80},
        {"odd rows, edge masks", {0x0E, 0x0F, 0x03}, VIDEO_SEG, 161, 0x34, 2, 3, 80},
        {"one row", {0x08, 0x0F, 0x01}, VIDEO_SEG, 0x4B00, 0x11, 5, 1, 80},
        {"no bytes between", {0x0C, 0x0F, 0x07}, VIDEO_SEG, 0x0400, 0x55, 0, 4, 80},
        {"rows across the end of the segment", {0x0F, 0x0F, 0x0F}, VIDEO_SEG, 0xFF80, 0x66, 30, 5, 80},
        {"a row across the end", {0x02, 0x0F, 0x04}, VIDEO_SEG, 0xFFFE, 0x77, 3, 2, 80},
        {"RAM, another port", {0x01, 0x02, 0x03}, 0x2000, 0x0010, 0x99, 7, 6, 16},
        {"no rows", {0x0F, 0x0F, 0x0F}, VIDEO_SEG, 0, 0x82, 78, 0, 80},
    };
    std::vector<Case> cases;
    for (const Fill &f : fills) {
        // The RAM case goes to a different data port, so a service that assumed the Sequencer's
        // would fail it.
        uint16_t port = f.seg == VIDEO_SEG ? SEQ_DATA : GC_DATA;
        // Capturing f by value copies its portbytes array along with it, so the pointer passed on
        // points into the closure.
        cases.push_back({f.name, [f, port] { rowfills(port, f.portbytes, f.seg, f.off, f.value, f.count, f.rows, f.stride); },
                         [f, port] { fillbrows(port, f.portbytes, f.seg, f.off, f.value, f.count, f.rows, f.stride); }});
    }
    expect_same(cases);
}

// In the first case nine masks give six copied bytes but four port writes: 0x06, 0x03, 0x02 and
// 0x0F. Source 0xFFFD wraps within its first row, and destination 0xFFB0 has its second row at
// 0x0000.
TEST_F(TestPc, MaskedCopiesAreTheirPortWritesReadsAndWrites) {
    struct Masked {
        const char *name;
        std::vector<uint8_t> masks;
        uint16_t srcseg, srcoff, dstseg, dstoff, dststride, count, rows;
    } const copies[] = {
        {"masks that change, repeat and skip", {0x06, 0x03, 0x00, 0x02, 0x02, 0x0F, 0x00, 0x00, 0x0F}, VIDEO_SEG,
         0x8000, VIDEO_SEG, 0x0123, 80, 3, 3},
        {"the first masks 0", {0x00, 0x00, 0x00, 0x00, 0x05, 0x05}, VIDEO_SEG, 0xF000, VIDEO_SEG, 0x4B00, 80, 2, 3},
        {"every mask 0", {0x00, 0x00, 0x00, 0x00}, VIDEO_SEG, 0xF000, VIDEO_SEG, 0x0000, 80, 4, 1},
        {"one mask for all: written once", {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}, VIDEO_SEG, 0x9000, VIDEO_SEG,
         0x0050, 80, 2, 3},
        {"any byte is a mask", {0xFF, 0x80, 0x80, 0xFF}, VIDEO_SEG, 0x9000, VIDEO_SEG, 0x0050, 80, 4, 1},
        {"across the end of the segments", {1, 2, 4, 8, 1, 2, 4, 8}, VIDEO_SEG, 0xFFFD, VIDEO_SEG, 0xFFB0, 80, 4,
         2},
        {"RAM to video memory", {1, 0, 3, 3, 0, 7}, 0x2000, 0x0100, VIDEO_SEG, 0x0200, 80, 3, 2},
        {"no bytes a row", {0x0F}, VIDEO_SEG, 0x8000, VIDEO_SEG, 0x0000, 80, 0, 3},
        {"no rows", {0x0F}, VIDEO_SEG, 0x8000, VIDEO_SEG, 0x0000, 80, 1, 0},
    };
    std::vector<Case> cases;
    // The closures hold references to the elements of copies, masks included, so expect_same has
    // to run them before this function returns.
    for (const Masked &c : copies) {
        uint16_t port = SEQ_DATA;
        cases.push_back(
            {c.name,
             [&c, port] {
                 maskedcopies(port, c.masks.data(), c.srcseg, c.srcoff, c.dstseg, c.dstoff, c.dststride, c.count, c.rows);
             },
             [&c, port] {
                 movedatamasked(port, c.masks.data(), c.srcseg, c.srcoff, c.dstseg, c.dstoff, c.dststride, c.count,
                                c.rows);
             }});
    }
    expect_same(cases);
}

// An interrupt due at an access of a run over rows, by count or by time,
// comes in just before that access, as it would in the loop.
TEST_F(TestPc, RowRunsTakeInterruptsAtTheirAccess) {
    // Both arrays are static because the lambdas below become plain function pointers and so
    // cannot capture anything.
    static const uint8_t portbytes[3] = {0x0E, 0x0F, 0x03};
    // Two rows of four: the loop makes four port writes (1, 2, 4, 8) and six pairs of read and
    // write, 16 accesses in all.
    static const uint8_t masks[8] = {1, 1, 0, 2, 4, 0, 4, 8};
    struct Run {
        const char *name;
        void (*run)();
    } const runs[] = {
        {"movedatarows", [] { movedatarows(VIDEO_SEG, 0x1000, 80, VIDEO_SEG, 0x2000, 3, 3, 8); }},
        {"fillbrows", [] { fillbrows(SEQ_DATA, portbytes, VIDEO_SEG, 0x0100, 0x42, 5, 4, 80); }},
        {"movedatamasked", [] { movedatamasked(SEQ_DATA, masks, VIDEO_SEG, 0x8000, VIDEO_SEG, 0x0100, 80, 4, 2); }},
    };
    for (const Run &r : runs) {
        // the run's accesses without an interrupt
        sim::power_on();
        setmodex();
        M::clear_trace();
        uint64_t start = M::bus().clock.ns;
        r.run();
        std::vector<sim::Access> plain = M::events();
        // This also guards the indexing below, where k goes up to 7 and plain[k - 1] is read.
        ASSERT_GT(plain.size(), 10u) << r.name;
        for (bool by_time : {false, true})
            for (uint64_t k : {uint64_t{1}, uint64_t{2}, uint64_t{7}, static_cast<uint64_t>(plain.size())}) {
                SCOPED_TRACE(testing::Message() << r.name << (by_time ? " by time" : " by count") << " at access " << k);
                // k counts accesses from 1. The last argument is how long after the start of the
                // plain run that access came, so both ways of setting the interrupt aim at the
                // same access.
                planar_with_interrupt_before(k, by_time, plain[k - 1].time - start);
                r.run();
                std::vector<Expect> want;
                for (size_t i = 0; i < plain.size(); i++) {
                    // For k = 7 the mark follows six plain accesses and the seventh comes after
                    // it; for the largest k it stands just before the last. The accesses
                    // themselves, block flags included, must be those of the uninterrupted run.
                    if (i + 1 == k)
                        want.push_back(interrupt_mark());
                    const sim::Access &a = plain[i];
                    want.push_back({a.op, a.seg, a.addr, a.value, 0xFFFF, a.block});
                }
                EXPECT_TRUE(accesses_are(M::events(), want));
            }
    }
}

} // namespace
} // namespace test
