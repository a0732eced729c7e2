/*
 * Makes tones with timer channel 2: sound loads its divisor before opening the speaker gate,
 * nosound closes it.
 */
#include "keyboard/keyboard.h"

#include "platform/pc.h"
#include "platform/ports.h"

namespace {
constexpr uint8_t SPEAKER_BITS = SC_TIMER2_GATE | SC_SPEAKER_DATA;
} // namespace

void sound(uint16_t hz) {
    if (hz < 19)
        hz = 19;  // the count must fit in 16 bits
    uint16_t count = static_cast<uint16_t>(PIT_HZ / hz);
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_ACCESS_LOW_HIGH | PIT_MODE3);
    // Low byte first, as the access mode expects: 440 Hz gives 2711 (0x0A97), sent as 0x97, then
    // 0x0A.
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count));
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count >> 8));
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>((inportb(SYSTEM_CONTROL) & SC_CONTROL_BITS) | SPEAKER_BITS));
}

void nosound() {
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>(inportb(SYSTEM_CONTROL) & SC_CONTROL_BITS & ~SPEAKER_BITS));
}
