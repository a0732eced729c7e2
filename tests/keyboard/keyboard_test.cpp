// The keyboard and speaker library on the virtual PC: its BIOS calls, its
// INT 09h handler's key-state table, and its tones, access by access.
#include "tests/support/machine.h"
#include "keyboard/keyboard.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/speaker.h"

#include <vector>

namespace test {

namespace {

constexpr uint16_t E0 = sim::KEY_EXTENDED;

class KeyLib : public TestPc {
  protected:
    void TearDown() override { keyremove(); }
    static void key(uint16_t code, bool down) {
        sim::key_event(bus(), code, down);
        delay(5);
    }
    static void tap(uint16_t code) {
        key(code, true);
        key(code, false);
    }
};

// bioskey is one INT 16h with AH = cmd; 0x01 and 0x11 give 0 for the zero
// flag; kbhit leaves the key, getch gives a key without ASCII as 0 and
// then its scan code.
TEST_F(KeyLib, BiosReadsThroughInt16) {
    clear_trace();
    EXPECT_EQ(bioskey(0x11), 0);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_TRUE(accesses_are(events(), {intr(0x16, 0x1100), intr(0x16, 0x1100)}));
    tap(0x1E);
    tap(E0 | 0x48);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(bioskey(0x01), 0x1E61);
    EXPECT_EQ(bioskey(0x11), 0x1E61);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(bioskey(0x11), 0x48E0) << "the enhanced word";
    EXPECT_EQ(bioskey(0x01), 0x4800) << "the standard one";
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    EXPECT_EQ(kbhit(), 0);
    tap(0x30);
    EXPECT_EQ(getch(), 'b') << "the next key after the scan code";
    key(0x2A, true);
    EXPECT_EQ(bioskey(0x02) & 0xFF, 0x02);
    key(0x2A, false);
    EXPECT_EQ(bioskey(0x02) & 0xFF, 0x00);
}

// The table follows the keys held, grey ones at code + 0x80; chained, the
// BIOS's buffer gets the keys too, unchained it gets none; keyremove puts
// the vector back.
TEST_F(KeyLib, KeyStateTable) {
    for (bool chain : {true, false}) {
        SCOPED_TRACE(chain ? "chained" : "alone");
        sim::power_on();
        FARADDR bios = getvect(0x09);
        keyinstall(chain);
        key(E0 | 0x48, true);
        key(0x48, true);
        key(0x39, true);
        EXPECT_EQ(keystate[KEY_UP], 1);
        EXPECT_EQ(keystate[0x48], 1) << "the keypad's 8";
        EXPECT_EQ(keystate[KEY_SPACE], 1);
        key(E0 | 0x48, false);
        EXPECT_EQ(keystate[KEY_UP], 0);
        EXPECT_EQ(keystate[0x48], 1);
        key(0x48, false);
        key(0x39, false);
        EXPECT_EQ(keystate[0x48], 0);
        EXPECT_EQ(keystate[KEY_SPACE], 0);
        EXPECT_EQ(kbhit(), chain ? 1 : 0);
        EXPECT_EQ(bus().pic.isr, 0) << "every interrupt ended";
        keyremove();
        FARADDR now = getvect(0x09);
        EXPECT_EQ(now.seg, bios.seg);
        EXPECT_EQ(now.off, bios.off);
        EXPECT_TRUE(bus().program_vectors().empty());
        key(0x39, true);
        EXPECT_EQ(keystate[KEY_SPACE], 0) << "no longer kept";
    }
}

// A second keyinstall without keyremove changes only whether the handler
// passes the keys on to the BIOS; the table and the vector stay.
TEST_F(KeyLib, SecondKeyinstallChangesTheChain) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "chained, then alone" : "alone, then chained");
        sim::power_on();
        FARADDR bios = getvect(0x09);
        keyinstall(first);
        FARADDR mine = getvect(0x09);
        key(0x39, true);
        keyinstall(!first);
        EXPECT_EQ(getvect(0x09).seg, mine.seg);
        EXPECT_EQ(getvect(0x09).off, mine.off);
        EXPECT_EQ(keystate[KEY_SPACE], 1) << "the table kept";
        key(0x39, false);
        while (kbhit())
            bioskey(0x10);
        tap(0x1E);
        EXPECT_EQ(keystate[0x1E], 0);
        EXPECT_EQ(kbhit(), first ? 0 : 1);
        EXPECT_EQ(bus().pic.isr, 0) << "every interrupt ended";
        keyremove();
        EXPECT_EQ(getvect(0x09).seg, bios.seg);
        EXPECT_EQ(getvect(0x09).off, bios.off);
    }
}

// sound: channel 2 in mode 3 with 1,193,182 / hz, then port 0x61 with its
// two low bits set and the others as read; nosound clears those two.
TEST_F(KeyLib, SoundAndNoSound) {
    struct Case {
        uint16_t hz, count;
    } cases[] = {{440, 2711}, {1000, 1193}, {19, 62799}, {1, 62799}, {65535, 18}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hz);
        sim::power_on();
        outportb(0x61, 0x0C);  // bits that must stay
        clear_trace();
        sound(c.hz);
        nosound();
        uint8_t out2 = 0x20;  // channel 2 not yet counting in mode 3: high
        EXPECT_TRUE(accesses_are(events(), {out8(0x43, 0xB6), out8(0x42, static_cast<uint8_t>(c.count)),
                                            out8(0x42, static_cast<uint8_t>(c.count >> 8)),
                                            {sim::Op::In8, 0, 0x61, static_cast<uint16_t>(0x0C | out2), 0xEF},
                                            out8(0x61, 0x0F), {sim::Op::In8, 0, 0x61, 0x0F, 0x0F},
                                            out8(0x61, 0x0C)}));
    }
    sim::power_on();
    sound(440);
    delay(100);
    nosound();
    auto edges = bus().speaker.edges(0, bus().clock.ns);
    size_t rising = 0;
    for (auto &e : edges)
        rising += e.second;
    EXPECT_NEAR(static_cast<double>(rising), 44.0, 1.0);
}

} // namespace

} // namespace test
