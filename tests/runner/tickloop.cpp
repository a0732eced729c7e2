// A program for the runner's and the page's tests: a loop that makes no
// call and no access, waiting for a count that the program's own INT 08h
// handler keeps. Time must pass in it (the basic blocks' hooks) for the
// ticks to come; five of them, and it says so and ends.
#include "platform/pc.h"

static const char ticked[] = "ticked 5 times\r\n";
volatile uint16_t ticks;
FARADDR bios_timer;

void timer_interrupt() {
    ticks = static_cast<uint16_t>(ticks + 1);
    chainintr(bios_timer);  // the BIOS counts its tick and ends the interrupt
}

int main() {
    bios_timer = getvect(0x08);
    setvect(0x08, interrupthandler(timer_interrupt));
    for (int i = 0; i < 5; i++) {
        uint16_t last = ticks;
        while (ticks == last) {
        }
    }
    setvect(0x08, bios_timer);
    writeout(ticked, sizeof ticked - 1);
    return 0;
}
