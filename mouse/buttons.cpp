// Polled button queries with a four-tick wait after each yes.
#include "mouse/mouse.h"

#include "mouse/state.h"
#include "platform/pc.h"

uint16_t mreported;

namespace {

// Until the fourth tick after entry. The difference is taken unsigned: the
// wrap of the low word from 0xFFFF to 0 is a step forward like any other,
// while a count that went backwards (the BIOS's reset to 0 at midnight, or
// a clock set back) wraps the difference to far above 4 and so ends the
// wait at once, instead of waiting until the word has climbed back past
// the start (some 10 s after midnight).
void mwait() {
    uint16_t start = peek(0x0040, 0x006C);
    while (static_cast<uint16_t>(peek(0x0040, 0x006C) - start) < 4) {
    }
}

uint16_t lastpressed(uint16_t keys) {
    if (mreported != 0)
        mwait();
    mreported = 0;
    if (mousekey != keys)
        return 0;
    mreported = 1;
    return 1;
}

} // namespace

uint16_t mnonepressed() { return lastpressed(0x00); }
uint16_t mleftpressed() { return lastpressed(0x02); }
uint16_t mrightpressed() { return lastpressed(0x08); }
uint16_t mbothpressed() { return lastpressed(0x0A); }
uint16_t mcenterpressed() { return lastpressed(0x20); }
uint16_t mcenterleftpressed() { return lastpressed(0x22); }
uint16_t mcenterrightpressed() { return lastpressed(0x28); }
uint16_t mallpressed() { return lastpressed(0x2A); }
