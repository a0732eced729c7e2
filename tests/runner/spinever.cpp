// A program for the runner's tests: after "spinning" on standard output it
// loops for ever in spinforever(), without an access or a call.
#include "platform/pc.h"

static const char spinning[] = "spinning\r\n";
volatile uint16_t turns;

[[noreturn]] __attribute__((noinline)) void spinforever() {
    for (;;)
        turns = static_cast<uint16_t>(turns + 1);
}

int main() {
    writeout(spinning, sizeof spinning - 1);
    spinforever();
}
