// The FM synthesis card at ports 388h/389h as programs find it: the usual
// detection sequence (the timers reset, the status read, timer 1 started
// at FFh, a wait of a millisecond, far beyond its 80 us, the status read
// again, the timers reset), then timer 2 alone at FFh (320 us), timer 1
// masked, and the status after the reset bit. Only the status bits the
// YM3812 defines (E0h) are written, so that the dumps of an OPL2 and an
// OPL3 are the same.
#include "platform/pc.h"
#include "platform/ports.h"
#include "tests/dos/dump.h"

namespace {

void fm(uint8_t reg, uint8_t value) {
    outportb(FM_INDEX, reg);
    outportb(FM_DATA, value);
}

uint8_t status() { return static_cast<uint8_t>(inportb(FM_STATUS) & FM_STATUS_BITS); }

void value(const char *what, uint16_t v) {
    dump::text(what);
    dump::byte('=');
    dump::hex(v, 2);
    dump::byte('\n');
}

void reset_timers() {
    fm(FM_TIMER_CONTROL, FM_MASK_T1 | FM_MASK_T2);
    fm(FM_TIMER_CONTROL, FM_IRQ_RESET);
}

} // namespace

int main() {
    dump::begin("detection");
    reset_timers();
    uint8_t s1 = status();
    fm(FM_TIMER1, 0xFF);
    fm(FM_TIMER_CONTROL, FM_MASK_T2 | FM_START_T1);
    delay(1);
    uint8_t s2 = status();
    reset_timers();
    value("S1", s1);
    value("S2", s2);
    value("after the reset", status());
    value("card found", s1 == 0x00 && s2 == 0xC0 ? 1 : 0);
    dump::end();

    dump::begin("timer 2");
    fm(FM_TIMER2, 0xFF);
    fm(FM_TIMER_CONTROL, FM_MASK_T1 | FM_START_T2);
    delay(2);
    value("timer 2 expired", status());
    reset_timers();
    fm(FM_TIMER1, 0xFF);
    fm(FM_TIMER2, 0xFF);
    fm(FM_TIMER_CONTROL, FM_MASK_T1 | FM_START_T1 | FM_START_T2);
    delay(2);
    value("timer 1 masked", status());
    fm(FM_TIMER_CONTROL, FM_IRQ_RESET);
    value("reset bit", status());
    reset_timers();
    fm(FM_TIMER_CONTROL, 0x00);
    dump::end();
    return 0;
}
