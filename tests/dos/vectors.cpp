// Interrupt vectors of the program's own on each PC: a software interrupt
// reaching its handler, getvect after setvect, the BIOS's tick hook INT 1Ch,
// INT 08h chained to the BIOS (which calls the INT 1Ch handler from inside
// it), and channel 0 set to about 100 Hz with a handler that counts its
// calls and passes the BIOS one tick in every 65,536 input clocks: its
// calls over 91 BIOS ticks. Every vector and the channel's rate are put
// back before the end.
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

constexpr uint16_t FAST_COUNT = 11932;  // 1,193,182 / 11,932: 100.0 Hz

volatile uint16_t soft_calls, tick_calls, timer_calls;
FARADDR bios_timer;
uint32_t clocks;  // input clocks since the BIOS's last tick

void soft() { soft_calls = static_cast<uint16_t>(soft_calls + 1); }
void tick() { tick_calls = static_cast<uint16_t>(tick_calls + 1); }
void chained_timer() {
    timer_calls = static_cast<uint16_t>(timer_calls + 1);
    chainintr(bios_timer);
}
void fast_timer() {
    timer_calls = static_cast<uint16_t>(timer_calls + 1);
    clocks += FAST_COUNT;
    if (clocks >= 65536) {
        clocks -= 65536;
        chainintr(bios_timer);  // the BIOS ends the interrupt
    } else {
        outportb(0x20, 0x20);
    }
}

uint16_t bios_ticks() { return peek(0x0040, 0x006C); }

// From the start of a BIOS tick, the next n.
void await_ticks(uint16_t n) {
    uint16_t t = bios_ticks();
    while (bios_ticks() == t)
        ;
    uint16_t start = bios_ticks();
    tick_calls = 0;
    timer_calls = 0;
    while (static_cast<uint16_t>(bios_ticks() - start) < n)
        ;
}

void count(const char *name, uint16_t value) {
    dump::begin(name);
    dump::hex(value, 4);
    dump::byte('\n');
    dump::end();
}

void channel0(uint16_t reload) {
    disable();
    outportb(0x43, 0x36);  // channel 0, low then high byte, mode 3
    outportb(0x40, static_cast<uint8_t>(reload));
    outportb(0x40, static_cast<uint8_t>(reload >> 8));
    enable();
}

} // namespace

int main() {
    FARADDR old60 = getvect(0x60), old1c = getvect(0x1C), old08 = getvect(0x08);
    FARADDR mine = interrupthandler(soft);
    setvect(0x60, mine);
    FARADDR back = getvect(0x60);
    dump::begin("getvect after setvect");
    dump::byte(back.seg == mine.seg && back.off == mine.off ? 'Y' : 'N');
    dump::end();
    REGS regs = {};
    for (int i = 0; i < 3; i++)
        int86(0x60, &regs);
    count("INT 60h calls", soft_calls);
    setvect(0x60, old60);
    back = getvect(0x60);
    dump::begin("INT 60h restored");
    dump::byte(back.seg == old60.seg && back.off == old60.off ? 'Y' : 'N');
    dump::end();

    setvect(0x1C, interrupthandler(tick));
    await_ticks(5);
    count("INT 1Ch calls in 5 ticks", tick_calls);

    bios_timer = old08;
    setvect(0x08, interrupthandler(chained_timer));
    await_ticks(5);
    uint16_t hooked = tick_calls;
    count("INT 08h calls in 5 ticks, chained", timer_calls);
    count("INT 1Ch calls from inside them", hooked);
    setvect(0x1C, old1c);

    setvect(0x08, interrupthandler(fast_timer));
    clocks = 0;
    channel0(FAST_COUNT);
    await_ticks(91);
    uint16_t fast = timer_calls;
    channel0(0);
    setvect(0x08, old08);
    count("INT 08h calls in 91 ticks at 100 Hz", fast);
    return 0;
}
