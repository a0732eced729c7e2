#include "keyboard/keyboard.h"

#include "platform/pc.h"

namespace {
constexpr uint16_t ZERO_FLAG = 0x0040;
uint8_t pending_scan;  // getch(): the scan code still to give after a 0
} // namespace

uint16_t bioskey(uint8_t cmd) {
    REGS r = {};
    r.ax = static_cast<uint16_t>(cmd << 8);
    int86(0x16, &r);
    if ((cmd == 0x01 || cmd == 0x11) && (r.flags & ZERO_FLAG))
        return 0;
    return r.ax;
}

int kbhit() { return bioskey(0x11) != 0; }

int getch() {
    if (pending_scan) {
        uint8_t s = pending_scan;
        pending_scan = 0;
        return s;
    }
    uint16_t key = bioskey(0x00);
    uint8_t ascii = static_cast<uint8_t>(key);
    if (ascii == 0) {
        pending_scan = static_cast<uint8_t>(key >> 8);
        // a key whose scan code is 0 (Alt and a keypad number) has no second byte
        return 0;
    }
    return ascii;
}
