// What the BIOS's clock, INT 0x1A, answers on every PC: function 0x00
// against the tick count it reads, 0x02 and 0x04 in BCD with carry clear,
// the clock's hour against the hour the tick count makes, and 0x01
// setting the count and clearing the midnight flag. Only what
// holds whatever the date and time are is written, so that the dumps of
// all PCs are the same.
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

void value(const char *what, uint16_t v) {
    dump::text(what);
    dump::byte('=');
    dump::hex(v, 4);
    dump::byte('\n');
}

bool bcd(uint8_t v, uint8_t max) { return (v & 0x0F) <= 9 && (v >> 4) <= 9 && (v >> 4) * 10 + (v & 0x0F) <= max; }

REGS clock(uint16_t ax) {
    REGS r = {};
    r.ax = ax;
    int86(0x1A, &r);
    return r;
}

uint32_t bios_ticks() { return static_cast<uint32_t>(peek(0x40, 0x6E)) << 16 | peek(0x40, 0x6C); }

} // namespace

int main() {
    dump::begin("clock");
    uint32_t before = bios_ticks();
    REGS r = clock(0x0000);
    uint32_t after = bios_ticks();
    uint32_t ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    value("00h ticks as counted", ticks >= before && ticks <= after ? 1 : 0);
    value("00h within a day", ticks < 0x1800B0 ? 1 : 0);
    r = clock(0x0200);
    value("02h carry", r.flags & 1);
    value("02h BCD", bcd(static_cast<uint8_t>(r.cx >> 8), 23) && bcd(static_cast<uint8_t>(r.cx), 59) &&
                         bcd(static_cast<uint8_t>(r.dx >> 8), 59));
    uint16_t hour = static_cast<uint16_t>((r.cx >> 12) * 10 + ((r.cx >> 8) & 0xF));
    uint16_t ticks_hour = static_cast<uint16_t>(bios_ticks() / 65543u);  // 0x1800B0 / 24
    value("02h hour as the ticks'", hour == ticks_hour || hour == (ticks_hour + 1) % 24 ||
                                        ticks_hour == (hour + 1) % 24);
    r = clock(0x0400);
    value("04h carry", r.flags & 1);
    value("04h century", (r.cx >> 8) == 0x19 || (r.cx >> 8) == 0x20 ? 1 : 0);
    value("04h BCD", bcd(static_cast<uint8_t>(r.cx), 99) && bcd(static_cast<uint8_t>(r.dx >> 8), 12) &&
                         bcd(static_cast<uint8_t>(r.dx), 31) && (r.dx >> 8) != 0 && (r.dx & 0xFF) != 0);
    dump::end();

    // 0x01: the count set, read back by 0x00 a tick later at most, and the
    // midnight flag (0040:0070) cleared; the count put back as it was
    dump::begin("set");
    uint32_t was = bios_ticks();
    pokeb(0x40, 0x70, 1);
    r = {};
    r.ax = 0x0100;
    r.cx = 0x0012;
    r.dx = 0x3456;
    int86(0x1A, &r);
    uint32_t flag = peekb(0x40, 0x70);
    r = clock(0x0000);
    ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    value("01h then 00h the count set", ticks >= 0x123456 && ticks <= 0x123457 ? 1 : 0);
    r = {};
    r.ax = 0x0100;
    r.cx = static_cast<uint16_t>(was >> 16);
    r.dx = static_cast<uint16_t>(was);
    int86(0x1A, &r);
    value("01h the count put back", bios_ticks() - was <= 1 ? 1 : 0);
    dump::end();
    // apart: DOSBox leaves the flag set (README.md)
    dump::begin("set midnight flag");
    value("01h the midnight flag", static_cast<uint16_t>(flag));
    dump::end();
    dump::flush();
    return 0;
}
