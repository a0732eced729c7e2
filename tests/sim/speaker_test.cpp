// The PC speaker: channel 2's counting modes as edges of the speaker's
// signal in virtual time, the gate and data bits of port 0x61 and what the
// port reads back.
#include "tests/support/machine.h"
#include "platform/sim/speaker.h"

#include <vector>

namespace test {

namespace {

constexpr double clock_ns = 1e9 / 1193182.0;  // one input clock

class Speaker : public TestPc {};

// Channel 2 programmed with a control word and a count (its gate low since
// power-on), then port 0x61's low bits: the edges of the following stretch
// (the level each one starts), as clocks after the gate's rising edge,
// which starts the count afresh in modes 2 and 3 and lets modes 0 and 4
// begin counting (82C54 datasheet, "Mode Definitions": "GATE = 0 disables
// counting").
TEST_F(Speaker, EdgesOfEachCountingMode) {
    struct Case {
        const char *name;
        uint8_t control;     // port 0x43
        uint16_t count;
        uint8_t port61;      // written after the count
        std::vector<std::pair<double, bool>> edges;  // clocks after the load, level after
    } cases[] = {
        {"mode 3, even count", 0xB6, 100, 0x03, {{0, true}, {50, false}, {100, true}, {150, false}, {200, true}}},
        {"mode 3, odd count", 0xB6, 101, 0x03, {{0, true}, {51, false}, {101, true}, {152, false}, {202, true}}},
        {"mode 2", 0xB4, 100, 0x03, {{0, true}, {99, false}, {100, true}, {199, false}, {200, true}}},
        {"mode 0", 0xB0, 100, 0x03, {{100, true}}},
        {"mode 4", 0xB8, 100, 0x03, {{0, true}, {100, false}, {101, true}}},
        {"mode 1, triggered by the gate", 0xB2, 100, 0x03, {{100, true}}},
        {"mode 5, triggered by the gate", 0xBA, 100, 0x03, {{0, true}, {100, false}, {101, true}}},
        {"mode 3, gate low: the output held high", 0xB6, 100, 0x02, {{0, true}}},
        {"mode 3, data bit clear: silence", 0xB6, 100, 0x01, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        outportb(0x43, c.control);
        outportb(0x42, static_cast<uint8_t>(c.count));
        outportb(0x42, static_cast<uint8_t>(c.count >> 8));
        uint64_t loaded = bus().clock.ns;  // the access's moment
        outportb(0x61, c.port61);
        uint64_t enabled = bus().clock.ns;
        delay(1);
        auto got = bus().speaker.edges(0, loaded + static_cast<uint64_t>(230 * clock_ns));
        ASSERT_EQ(got.size(), c.edges.size());
        for (size_t i = 0; i < got.size(); i++) {
            double start = static_cast<double>(c.port61 & 1 ? enabled : loaded);
            double want = c.edges[i].first == 0 ? static_cast<double>(enabled) : start + c.edges[i].first * clock_ns;
            EXPECT_NEAR(static_cast<double>(got[i].first), want, 1.0) << i;
            EXPECT_EQ(got[i].second, c.edges[i].second) << i;
        }
    }
}

// Port 0x61 reads back its low bits and channel 2's output at bit 5,
// which a program can poll; the refresh bit 4 toggles every 15 us.
TEST_F(Speaker, PortReadsTheChannelsOutput) {
    outportb(0x61, 0x01);   // gate on, speaker off
    outportb(0x43, 0xB0);   // mode 0: low until the count runs out
    outportb(0x42, 0x10);
    outportb(0x42, 0x27);   // 10,000 clocks, 8.4 ms
    EXPECT_EQ(inportb(0x61) & 0x2F, 0x01);
    delay(10);
    EXPECT_EQ(inportb(0x61) & 0x2F, 0x21);
    EXPECT_FALSE(bus().speaker.sounded()) << "the data bit was never set";
    uint8_t first = inportb(0x61) & 0x10;
    bool toggled = false;
    for (int i = 0; i < 40 && !toggled; i++)
        toggled = (inportb(0x61) & 0x10) != first;
    EXPECT_TRUE(toggled);
}

// A tone's count latched and read back as it runs down, as a program
// times itself by channel 2.
TEST_F(Speaker, CountReadsBack) {
    outportb(0x43, 0xB4);  // mode 2
    outportb(0x42, 0x00);
    outportb(0x42, 0x80);  // 32,768
    outportb(0x61, 0x01);
    delay(10);             // 11,932 clocks and a little
    outportb(0x43, 0x80);  // latch channel 2
    uint16_t v = inportb(0x42);
    v = static_cast<uint16_t>(v | inportb(0x42) << 8);
    EXPECT_NEAR(v, 32768 - 11932, 20);
}

// The speaker driven by the data bit alone (the gate low, the output
// high): each write is an edge at its moment.
TEST_F(Speaker, DataBitAloneMakesEdges) {
    std::vector<uint64_t> at;
    for (int i = 0; i < 4; i++) {
        outportb(0x61, i % 2 ? 0x00 : 0x02);
        at.push_back(bus().clock.ns);
        delay(1);
    }
    auto got = bus().speaker.edges(0, bus().clock.ns);
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(got[i].first, at[i]);
        EXPECT_EQ(got[i].second, i % 2 == 0);
    }
    EXPECT_TRUE(bus().speaker.sounded());
}

} // namespace

} // namespace test
