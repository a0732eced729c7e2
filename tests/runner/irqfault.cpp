// A program for the runner's tests: the timer's interrupt led through a
// vector to nowhere, so that the machine faults at the first function
// entry where the tick comes in.
#include "platform/pc.h"

volatile uint16_t calls;

__attribute__((noinline)) void count() { calls = static_cast<uint16_t>(calls + 1); }

int main() {
    disable();
    setvect(0x08, FARADDR{0x284E, 0x9F81});
    enable();
    for (;;)
        count();
}
