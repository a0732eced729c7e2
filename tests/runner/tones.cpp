// tones: the PC speaker at 440 Hz for 0.5 s, silent for 0.25 s, at 1,000
// Hz for 0.25 s, through channel 2 in mode 3 and port 0x61; for the
// runner's WAV and for QEMU's speaker.
#include "platform/pc.h"

namespace {

void tone(uint16_t hz) {
    uint16_t count = static_cast<uint16_t>(1193182ul / hz);
    outportb(0x43, 0xB6);  // channel 2, low then high byte, mode 3
    outportb(0x42, static_cast<uint8_t>(count));
    outportb(0x42, static_cast<uint8_t>(count >> 8));
    outportb(0x61, static_cast<uint8_t>(inportb(0x61) | 0x03));
}

void quiet() { outportb(0x61, static_cast<uint8_t>(inportb(0x61) & ~0x03)); }

} // namespace

int main() {
    tone(440);
    delay(500);
    quiet();
    delay(250);
    tone(1000);
    delay(250);
    quiet();
    return 0;
}
