#include "keyboard/keyboard.h"

#include "platform/pc.h"

namespace {
constexpr uint16_t PIT_CHANNEL2 = 0x42, PIT_CONTROL = 0x43, SYSTEM_CONTROL = 0x61;
constexpr uint8_t CHANNEL2_MODE3 = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t SPEAKER_BITS = 0x03;    // gate, speaker data
constexpr uint8_t CONTROL_BITS = 0x0F;    // what port 0x61 takes; above them it reads status
} // namespace

void sound(uint16_t hz) {
    if (hz < 19)
        hz = 19;  // the count must fit in 16 bits
    uint16_t count = static_cast<uint16_t>(1193182ul / hz);
    outportb(PIT_CONTROL, CHANNEL2_MODE3);
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count));
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count >> 8));
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>((inportb(SYSTEM_CONTROL) & CONTROL_BITS) | SPEAKER_BITS));
}

void nosound() {
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>(inportb(SYSTEM_CONTROL) & CONTROL_BITS & ~SPEAKER_BITS));
}
