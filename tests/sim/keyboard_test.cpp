// The keyboard as a program sees it: the controller's ports and IRQ 1,
// the BIOS's INT 09h with its shift flags and ring of keys, and INT 16h.
#include "tests/support/machine.h"
#include "platform/sim/keyboard.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/pic.h"

#include <string>
#include <vector>

namespace test {

namespace {

constexpr uint16_t E0 = sim::KEY_EXTENDED;
constexpr uint16_t LSHIFT = 0x2A, RSHIFT = 0x36, CTRL = 0x1D, ALT = 0x38, CAPS = 0x3A, NUM = 0x45;

class Keyboard : public TestPc {
  protected:
    // A key down or up, and the time for its bytes to reach the BIOS.
    static void key(uint16_t code, bool down) {
        sim::key_event(bus(), code, down);
        delay(5);
    }
    static void tap(uint16_t code) {
        key(code, true);
        key(code, false);
    }
    static uint8_t bda(uint16_t off) { return bus().memory[0x400u + off]; }
    static uint16_t bda_word(uint16_t off) { return bus().memory.word(0x400u + off); }
    static REGS int16(uint16_t ax) {
        REGS r = {};
        r.ax = ax;
        int86(0x16, &r);
        return r;
    }
};

// What the program's INT 09h read from port 0x60, before passing on.
std::vector<uint8_t> codes;
FARADDR bios_keyboard;
void reads_and_chains() {
    codes.push_back(inportb(0x60));
    chainintr(bios_keyboard);
}
void reads_and_ends() {
    codes.push_back(inportb(0x60));
    outportb(0x20, 0x20);
}

// Each key: the bytes the keyboard sends for it going down and up, under
// the keys held around it, and the word INT 09h puts in the ring (0x10's
// word; 0x00 gives the grey keys as the 84-key keyboard's).
TEST_F(Keyboard, KeysTheirCodesAndTheirWords) {
    struct Case {
        const char *name;
        std::vector<uint16_t> held;  // keys down first, up after (a lock key: tapped)
        uint16_t code;
        std::vector<uint8_t> bytes;  // down, then up
        uint16_t enhanced, standard;
    } cases[] = {
        {"a", {}, 0x1E, {0x1E, 0x9E}, 0x1E61, 0x1E61},
        {"shift a", {LSHIFT}, 0x1E, {0x1E, 0x9E}, 0x1E41, 0x1E41},
        {"right shift z", {RSHIFT}, 0x2C, {0x2C, 0xAC}, 0x2C5A, 0x2C5A},
        {"caps lock a", {CAPS}, 0x1E, {0x1E, 0x9E}, 0x1E41, 0x1E41},
        {"caps lock shift a", {CAPS, LSHIFT}, 0x1E, {0x1E, 0x9E}, 0x1E61, 0x1E61},
        {"caps lock 1", {CAPS}, 0x02, {0x02, 0x82}, 0x0231, 0x0231},
        {"shift 1", {LSHIFT}, 0x02, {0x02, 0x82}, 0x0221, 0x0221},
        {"0", {}, 0x0B, {0x0B, 0x8B}, 0x0B30, 0x0B30},
        {"shift =", {LSHIFT}, 0x0D, {0x0D, 0x8D}, 0x0D2B, 0x0D2B},
        {"Enter", {}, 0x1C, {0x1C, 0x9C}, 0x1C0D, 0x1C0D},
        {"Escape", {}, 0x01, {0x01, 0x81}, 0x011B, 0x011B},
        {"Backspace", {}, 0x0E, {0x0E, 0x8E}, 0x0E08, 0x0E08},
        {"Tab", {}, 0x0F, {0x0F, 0x8F}, 0x0F09, 0x0F09},
        {"shift Tab", {LSHIFT}, 0x0F, {0x0F, 0x8F}, 0x0F00, 0x0F00},
        {"space", {}, 0x39, {0x39, 0xB9}, 0x3920, 0x3920},
        {"ctrl c", {CTRL}, 0x2E, {0x2E, 0xAE}, 0x2E03, 0x2E03},
        {"ctrl 2", {CTRL}, 0x03, {0x03, 0x83}, 0x0300, 0x0300},
        {"ctrl Enter", {CTRL}, 0x1C, {0x1C, 0x9C}, 0x1C0A, 0x1C0A},
        {"right ctrl a", {E0 | CTRL}, 0x1E, {0x1E, 0x9E}, 0x1E01, 0x1E01},
        {"alt x", {ALT}, 0x2D, {0x2D, 0xAD}, 0x2D00, 0x2D00},
        {"alt 1", {ALT}, 0x02, {0x02, 0x82}, 0x7800, 0x7800},
        {"F1", {}, 0x3B, {0x3B, 0xBB}, 0x3B00, 0x3B00},
        {"shift F1", {LSHIFT}, 0x3B, {0x3B, 0xBB}, 0x5400, 0x5400},
        {"ctrl F10", {CTRL}, 0x44, {0x44, 0xC4}, 0x6700, 0x6700},
        {"alt F2", {ALT}, 0x3C, {0x3C, 0xBC}, 0x6900, 0x6900},
        {"F12", {}, 0x58, {0x58, 0xD8}, 0x8600, 0},
        {"Up", {}, E0 | 0x48, {0xE0, 0x48, 0xE0, 0xC8}, 0x48E0, 0x4800},
        {"Left", {}, E0 | 0x4B, {0xE0, 0x4B, 0xE0, 0xCB}, 0x4BE0, 0x4B00},
        {"Delete", {}, E0 | 0x53, {0xE0, 0x53, 0xE0, 0xD3}, 0x53E0, 0x5300},
        {"ctrl Right", {CTRL}, E0 | 0x4D, {0xE0, 0x4D, 0xE0, 0xCD}, 0x74E0, 0x7400},
        {"keypad Enter", {}, E0 | 0x1C, {0xE0, 0x1C, 0xE0, 0x9C}, 0xE00D, 0x1C0D},
        {"keypad /", {}, E0 | 0x35, {0xE0, 0x35, 0xE0, 0xB5}, 0xE02F, 0x352F},
        {"keypad 8", {}, 0x48, {0x48, 0xC8}, 0x4800, 0x4800},
        {"num lock keypad 8", {NUM}, 0x48, {0x48, 0xC8}, 0x4838, 0x4838},
        {"keypad -", {}, 0x4A, {0x4A, 0xCA}, 0x4A2D, 0x4A2D},
        // the enhanced keyboard's own keystrokes under 84-key scan codes:
        // 00h and 01h discard them (bracketed in the IBM tables)
        {"alt Escape", {ALT}, 0x01, {0x01, 0x81}, 0x0100, 0},
        {"alt Backspace", {ALT}, 0x0E, {0x0E, 0x8E}, 0x0E00, 0},
        {"alt [", {ALT}, 0x1A, {0x1A, 0x9A}, 0x1A00, 0},
        {"alt ]", {ALT}, 0x1B, {0x1B, 0x9B}, 0x1B00, 0},
        {"alt Enter", {ALT}, 0x1C, {0x1C, 0x9C}, 0x1C00, 0},
        {"alt ;", {ALT}, 0x27, {0x27, 0xA7}, 0x2700, 0},
        {"alt '", {ALT}, 0x28, {0x28, 0xA8}, 0x2800, 0},
        {"alt `", {ALT}, 0x29, {0x29, 0xA9}, 0x2900, 0},
        {"alt ,", {ALT}, 0x33, {0x33, 0xB3}, 0x3300, 0},
        {"alt .", {ALT}, 0x34, {0x34, 0xB4}, 0x3400, 0},
        {"alt /", {ALT}, 0x35, {0x35, 0xB5}, 0x3500, 0},
        {"alt keypad *", {ALT}, 0x37, {0x37, 0xB7}, 0x3700, 0},
        {"alt keypad -", {ALT}, 0x4A, {0x4A, 0xCA}, 0x4A00, 0},
        {"alt keypad +", {ALT}, 0x4E, {0x4E, 0xCE}, 0x4E00, 0},
        {"keypad 5", {}, 0x4C, {0x4C, 0xCC}, 0x4C00, 0},
        {"alt \\, on the 84-key keyboard too", {ALT}, 0x2B, {0x2B, 0xAB}, 0x2B00, 0x2B00},
        {"alt Tab", {ALT}, 0x0F, {0x0F, 0x8F}, 0xA500, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool enhanced : {true, false}) {
            sim::power_on();
            codes.clear();
            bios_keyboard = getvect(0x09);
            setvect(0x09, interrupthandler(reads_and_chains));
            auto lock = [](uint16_t k) { return k == CAPS || k == NUM; };
            for (uint16_t h : c.held)
                lock(h) ? tap(h) : key(h, true);
            codes.clear();
            tap(c.code);
            EXPECT_EQ(codes, c.bytes);
            for (uint16_t h : c.held)
                if (!lock(h))
                    key(h, false);
            REGS r = int16(enhanced ? 0x1100 : 0x0100);
            uint16_t want = enhanced ? c.enhanced : c.standard;
            if (want == 0) {
                EXPECT_TRUE(r.flags & 0x0040) << "nothing for the standard functions";
                EXPECT_EQ(bda_word(0x1A), bda_word(0x1C)) << "the word skipped";
            } else {
                EXPECT_FALSE(r.flags & 0x0040);
                EXPECT_EQ(r.ax, want) << std::hex << r.ax;
                r = int16(enhanced ? 0x1000 : 0x0000);
                EXPECT_EQ(r.ax, want) << std::hex << r.ax;
            }
            EXPECT_EQ(bda_word(0x1A), bda_word(0x1C)) << "one word only";
            EXPECT_EQ(bda(0x17) & 0x0F, 0) << "no shift held after";
            setvect(0x09, bios_keyboard);
        }
    }
}

// Function 05h puts CX in the ring as a keystroke (AL 00h), 01h when the
// ring is full; the words go through the same filter: one marked F0h,
// as INT 09h stores the enhanced keyboard's own, is skipped by 00h and
// 01h and given with ASCII 0 by 10h and 11h.
TEST_F(Keyboard, Function05hStoresAKeystroke) {
    REGS r = {};
    r.ax = 0x0500;
    r.cx = 0x1AF0;
    int86(0x16, &r);
    EXPECT_EQ(r.ax & 0xFF, 0x00);
    ASSERT_EQ(bda_word(0x1C), sim::key_buffer_start + 2) << "one word in the ring";
    EXPECT_EQ(bus().memory.word(0x400u + sim::key_buffer_start), 0x1AF0) << "stored as given";
    EXPECT_EQ(int16(0x1100).ax, 0x1A00);
    r = {};
    r.ax = 0x0500;
    r.cx = 0x1E61;
    int86(0x16, &r);
    EXPECT_EQ(int16(0x0100).ax, 0x1E61) << "the marked word skipped";
    EXPECT_EQ(int16(0x0000).ax, 0x1E61);
    EXPECT_TRUE(int16(0x1100).flags & 0x0040) << "the skipped word is gone";
    // alt [ through INT 09h: stored marked
    key(ALT, true);
    tap(0x1A);
    key(ALT, false);
    EXPECT_EQ(bus().memory.word(0x400u + bda_word(0x1A)), 0x1AF0);
    ASSERT_FALSE(int16(0x1100).flags & 0x0040);
    EXPECT_EQ(int16(0x1000).ax, 0x1A00);
    for (int i = 0; i < 15; i++) {
        r = {};
        r.ax = 0x0500;
        r.cx = static_cast<uint16_t>(0x1E61 + i);
        int86(0x16, &r);
        EXPECT_EQ(r.ax & 0xFF, 0x00) << i;
    }
    r = {};
    r.ax = 0x0500;
    r.cx = 0x2064;
    int86(0x16, &r);
    EXPECT_EQ(r.ax & 0xFF, 0x01) << "the 16th: the ring is full";
}

// Every key of the main block with a character, alone and with shift: the
// word INT 16h 10h gives, scan code and character of a US keyboard.
TEST_F(Keyboard, EveryCharacterKeyAloneAndShifted) {
    const struct Row {
        uint8_t first;  // the scan code of the row's first key
        const char *plain, *shifted;
    } rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
        {0x37, "*", "*"},  // the keypad's
        {0x39, " ", " "},
    };
    for (const Row &row : rows)
        for (size_t i = 0; row.plain[i]; i++) {
            uint8_t scan = static_cast<uint8_t>(row.first + i);
            for (bool shift : {false, true}) {
                char c = shift ? row.shifted[i] : row.plain[i];
                SCOPED_TRACE(std::string(shift ? "shift " : "") + c);
                if (shift)
                    key(LSHIFT, true);
                tap(scan);
                if (shift)
                    key(LSHIFT, false);
                EXPECT_EQ(int16(0x1000).ax, scan << 8 | static_cast<uint8_t>(c)) << std::hex << int{scan};
            }
        }
}

// A grey key's second byte follows its E0 by the time the keyboard's serial
// line takes for a byte, a millisecond after port 0x60 was read, not at
// once: meanwhile the status says empty and port 0x60 reads the E0 again.
TEST_F(Keyboard, SecondByteOfAGreyKeyComesAMillisecondLater) {
    outportb(0x21, 0xFE | 0x02);  // IRQ 1 masked: the test reads the port itself
    sim::key_event(bus(), E0 | 0x48, true);
    ASSERT_EQ(inportb(0x64) & 0x01, 0x01);
    EXPECT_EQ(inportb(0x60), 0xE0);
    uint64_t read = bus().clock.ns;
    EXPECT_EQ(inportb(0x64) & 0x01, 0x00) << "the second byte still on its way";
    EXPECT_EQ(inportb(0x60), 0xE0);
    while (!(inportb(0x64) & 0x01) && bus().clock.ns < read + 10'000'000)
        ;
    uint64_t after = bus().clock.ns - read;
    EXPECT_GE(after, 1'000'000u);
    EXPECT_LE(after, 1'100'000u);
    EXPECT_EQ(inportb(0x60), 0x48);
    outportb(0x21, 0xFC);
}

// The flags at 0040:0017, 0040:0018 and 0040:0096 while keys are held,
// and INT 16h's 02h and 12h.
TEST_F(Keyboard, ShiftFlagsWhileHeld) {
    struct Case {
        const char *name;
        std::vector<uint16_t> down;
        uint8_t flags, flags2, flags3;  // flags3 without the 101-key bit
        uint16_t f12;                   // AX of function 12h
    } cases[] = {
        {"nothing", {}, 0x00, 0x00, 0x00, 0x0000},
        {"left shift", {LSHIFT}, 0x02, 0x00, 0x00, 0x0002},
        {"right shift", {RSHIFT}, 0x01, 0x00, 0x00, 0x0001},
        {"both shifts", {LSHIFT, RSHIFT}, 0x03, 0x00, 0x00, 0x0003},
        {"left ctrl", {CTRL}, 0x04, 0x01, 0x00, 0x0104},
        {"right ctrl", {E0 | CTRL}, 0x04, 0x00, 0x04, 0x0404},
        {"left alt", {ALT}, 0x08, 0x02, 0x00, 0x0208},
        {"right alt", {E0 | ALT}, 0x08, 0x00, 0x08, 0x0808},
        {"caps lock held", {CAPS}, 0x40, 0x40, 0x00, 0x4040},
        {"num lock held", {NUM}, 0x20, 0x20, 0x00, 0x2020},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::power_on();
        for (uint16_t k : c.down)
            key(k, true);
        EXPECT_EQ(bda(0x17), c.flags);
        EXPECT_EQ(bda(0x18), c.flags2);
        EXPECT_EQ(bda(0x96), c.flags3 | 0x10);
        EXPECT_EQ(int16(0x0200).ax & 0xFF, c.flags);
        EXPECT_EQ(int16(0x1200).ax, c.f12);
        for (uint16_t k : c.down)
            key(k, false);
        EXPECT_EQ(bda(0x17) & 0x0F, 0);
        EXPECT_EQ(bda(0x18) & 0x0F, 0);
    }
    // a lock toggles at each press, not at its release or its repeats
    sim::power_on();
    key(CAPS, true);
    key(CAPS, true);
    key(CAPS, false);
    EXPECT_EQ(bda(0x17), 0x40);
    tap(CAPS);
    EXPECT_EQ(bda(0x17), 0x00);
}

// The ring holds 15 keys: the 16th is dropped; each read frees a slot and
// the head and tail wrap at its end.
TEST_F(Keyboard, FullRingDropsTheSixteenth) {
    const char letters[] = "qwertyuiopasdfghjkl";
    const uint8_t scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                             0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    for (int i = 0; i < 16; i++)
        tap(scans[i]);
    EXPECT_EQ(bda_word(0x1A), 0x1E);
    EXPECT_EQ(bda_word(0x1C), 0x3C) << "15 words in";
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(int16(0x0000).ax, scans[i] << 8 | letters[i]) << i;
    EXPECT_TRUE(int16(0x0100).flags & 0x0040) << "the 16th was dropped";
    // wrapping: the next keys go in from 0040:003C round to 0040:001E
    tap(scans[16]);
    tap(scans[17]);
    EXPECT_EQ(bda_word(0x1C), 0x20);
    EXPECT_EQ(int16(0x1000).ax, scans[16] << 8 | letters[16]);
    EXPECT_EQ(int16(0x1000).ax, scans[17] << 8 | letters[17]);
    EXPECT_EQ(bda_word(0x1A), 0x20);
}

// Function 01h leaves the key; 00h waits for one, letting time and
// interrupts run; the INT is one access of the trace.
TEST_F(Keyboard, WaitingAndPeeking) {
    REGS r = int16(0x0100);
    EXPECT_TRUE(r.flags & 0x0040);
    uint64_t when = bus().clock.ns + 2'000'000'000;
    bus().at_time(when, [] { sim::key_event(bus(), 0x1E, true); });
    clear_trace();
    r = int16(0x0000);
    EXPECT_EQ(r.ax, 0x1E61);
    EXPECT_GE(bus().clock.ns, when);
    EXPECT_TRUE(accesses_are(events(), {intr(0x16, 0x0000)}));
    EXPECT_TRUE(bus().interrupts_enabled);
    EXPECT_GE(bus().ticks(), 36u) << "the timer ran meanwhile";
    tap(0x30);
    r = int16(0x0100);
    EXPECT_FALSE(r.flags & 0x0040);
    EXPECT_EQ(r.ax, 0x3062);
    EXPECT_EQ(int16(0x0100).ax, 0x3062) << "still there";
    EXPECT_EQ(int16(0x0000).ax, 0x3062);
    EXPECT_TRUE(int16(0x1100).flags & 0x0040);
}

// IRQ 1 masked at the controller: the byte waits in the output buffer and
// its request in the 8259 until the mask is cleared; then the key goes in.
TEST_F(Keyboard, MaskedIrqHoldsTheKey) {
    outportb(0x21, 0xFE | 0x02);
    key(0x1E, true);
    EXPECT_EQ(inportb(0x64) & 0x01, 0x01) << "output buffer full";
    EXPECT_EQ(bus().pic.irr & 0x02, 0x02);
    EXPECT_TRUE(int16(0x0100).flags & 0x0040);
    outportb(0x21, 0xFC);
    EXPECT_EQ(int16(0x0100).ax, 0x1E61);
    EXPECT_EQ(inportb(0x64) & 0x01, 0x00);
}

// A program's INT 09h that reads the port and ends the interrupt itself
// sees every byte and the BIOS none; the status port says when a byte is
// waiting, and reading it again gives the same byte.
TEST_F(Keyboard, OwnHandlerTakesTheBytes) {
    FARADDR old = getvect(0x09);
    setvect(0x09, interrupthandler(reads_and_ends));
    codes.clear();
    tap(E0 | 0x50);
    tap(0x01);
    EXPECT_EQ(codes, (std::vector<uint8_t>{0xE0, 0x50, 0xE0, 0xD0, 0x01, 0x81}));
    EXPECT_TRUE(int16(0x0100).flags & 0x0040) << "nothing in the BIOS's ring";
    setvect(0x09, old);

    outportb(0x21, 0xFE | 0x02);
    clear_trace();
    sim::key_event(bus(), 0x2C, true);
    inportb(0x64);
    inportb(0x60);
    inportb(0x64);
    inportb(0x60);
    EXPECT_TRUE(accesses_are(events(), {in8(0x64, 0x15), in8(0x60, 0x2C), in8(0x64, 0x14), in8(0x60, 0x2C)}));
    outportb(0x21, 0xFC);
}

} // namespace

} // namespace test
