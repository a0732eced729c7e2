// A program for the runner's tests: a loop in code built without the
// virtual PC's hooks, as code from elsewhere may be, where no time passes
// at all; only the runner's bound in host time ends it.
#include "platform/pc.h"

static const char spinning[] = "spinning\r\n";
volatile uint16_t turns;

[[noreturn]] __attribute__((noinline, no_instrument_function, no_sanitize_coverage)) void unhooked() {
    for (;;)
        turns = static_cast<uint16_t>(turns + 1);
}

int main() {
    writeout(spinning, sizeof spinning - 1);
    unhooked();
}
