// ticktone: the tones of tones timed by the BIOS's tick count instead of
// its wait, the timer that a PC's speaker and its ticks share: 440 Hz for
// 9 ticks (0.49 s), silence for 5, 1,000 Hz for 5 (0.27 s). For QEMU,
// whose BIOS wait follows the host's clock and whose speaker the
// emulated timer drives.
#include "keyboard/keyboard.h"
#include "platform/pc.h"

namespace {

__attribute__((noinline)) void idle() { asm volatile(""); }

// From the start of a tick, n ticks.
void ticks(uint16_t n) {
    uint16_t t = peek(0x0040, 0x006C);
    while (static_cast<uint16_t>(peek(0x0040, 0x006C) - t) < n)
        idle();
}

} // namespace

int main() {
    ticks(1);
    sound(440);
    ticks(9);
    nosound();
    ticks(5);
    sound(1000);
    ticks(5);
    nosound();
    return 0;
}
