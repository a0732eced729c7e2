// A program for the runner's tests: a loop in code built without the
// virtual PC's hooks, as code from elsewhere may be, where no time passes
// at all; only the runner's bound in host time ends it. Before it, a
// picture, for the outputs that the end must keep.
#include "graphics/modex.h"
#include "platform/pc.h"

static const char spinning[] = "spinning\r\n";
volatile uint16_t turns;

[[noreturn]] __attribute__((noinline, no_instrument_function, no_sanitize_coverage)) void unhooked() {
    for (;;)
        turns = static_cast<uint16_t>(turns + 1);
}

int main() {
    setmodex();
    xbar(10, 10, 50, 50, 0, 4);
    writeout(spinning, sizeof spinning - 1);
    unhooked();
}
