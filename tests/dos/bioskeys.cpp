// What the BIOS's keyboard services, INT 16h, answer on every PC when no
// key has been typed: functions 01h and 11h with the zero flag set (no key
// waiting), 02h and 12h with every shift flag clear and AL as the byte at
// 0040:0017, and the keyboard buffer of the BIOS data area empty (head at
// 0040:001A equal to the tail at 0040:001C, inside the ring) with its start
// and end (0040:0080, 0040:0082). Only what a BIOS defines is written: the
// other flags, AX after 01h and 11h (no key) and AH after 02h are whatever
// the BIOS's code leaves, and differ between PCs. Then keystrokes put in
// the ring by function 05h, read back by the standard and by the enhanced
// functions.
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

constexpr uint16_t ZERO_FLAG = 0x0040;
constexpr uint16_t BDA = 0x0040;
constexpr uint8_t ENHANCED_KEYBOARD = 0x10;  // 0040:0096 bit 4: a 101/102-key keyboard

void value(const char *what, uint16_t v) {
    dump::text(what);
    dump::byte('=');
    dump::hex(v, 4);
    dump::byte('\n');
}

// AL starts as 0xA5, which no answer at rest gives, so that a BIOS that
// leaves AL unchanged where it answers in it shows.
REGS keyboard(uint8_t function) {
    REGS r = {};
    r.ax = static_cast<uint16_t>(function << 8 | 0xA5);
    int86(0x16, &r);
    return r;
}

// The words a BIOS's INT 09h stores, put in the ring by function 05h: a
// letter, the enhanced keyboard's own Alt+Esc, Alt+[ and keypad 5 (marked
// F0h, as INT 09h stores them), a space, F11 (a scan code above 84h), the
// grey Home and Enter (E0h), another letter.
constexpr uint16_t stored_words[] = {0x1E61, 0x01F0, 0x1AF0, 0x4CF0, 0x3920, 0x8500, 0x47E0, 0xE00D, 0x3062};

// The words function 01h (11h) reports and 00h (10h) then takes, until
// the ring is empty: the standard functions leave out what the 84-key
// keyboard has no key for, the enhanced ones give all.
void read_back(const char *name, uint8_t look, uint8_t take) {
    dump::begin(name);
    for (uint16_t w : stored_words) {
        REGS r = {};
        r.ax = 0x0500;
        r.cx = w;
        int86(0x16, &r);
        value("05h AL", r.ax & 0xFF);
    }
    for (int i = 0; i < 16; i++) {
        REGS r = keyboard(look);
        if (r.flags & ZERO_FLAG)
            break;
        uint16_t seen = r.ax;
        r = keyboard(take);
        value(seen == r.ax ? "taken as seen" : "taken, not as seen", r.ax);
    }
    value("empty after", peek(BDA, 0x1A) == peek(BDA, 0x1C) ? 1 : 0);
    dump::end();
}

} // namespace

int main() {
    dump::begin("keys");
    uint8_t shift = peekb(BDA, 0x17);
    value("0040:0017 shift flags", shift);
    value("0040:0018 keys held", peekb(BDA, 0x18));
    value("0040:0096 101-key keyboard", peekb(BDA, 0x96) & ENHANCED_KEYBOARD);
    REGS r = keyboard(0x01);
    value("01h zero flag (no key)", (r.flags & ZERO_FLAG) ? 1 : 0);
    r = keyboard(0x11);
    value("11h zero flag (no key)", (r.flags & ZERO_FLAG) ? 1 : 0);
    r = keyboard(0x02);
    value("02h AL", r.ax & 0xFF);
    value("02h AL as 0040:0017", (r.ax & 0xFF) == shift ? 1 : 0);
    r = keyboard(0x12);
    value("12h AX", r.ax);
    value("12h AL as 0040:0017", (r.ax & 0xFF) == shift ? 1 : 0);
    uint16_t head = peek(BDA, 0x1A), tail = peek(BDA, 0x1C);
    uint16_t start = peek(BDA, 0x80), end = peek(BDA, 0x82);
    value("buffer start", start);
    value("buffer end", end);
    value("head = tail (empty)", head == tail ? 1 : 0);
    value("head in the ring", head >= start && head < end && ((head - start) & 1) == 0 ? 1 : 0);
    dump::end();
    read_back("stored keys 01h 00h", 0x01, 0x00);
    read_back("stored keys 11h 10h", 0x11, 0x10);
    dump::flush();
    return 0;
}
