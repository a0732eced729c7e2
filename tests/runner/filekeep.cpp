// A program for the runner's tests: it writes "123" into SAVED.TXT, leaves
// the file open and then spins for ever, so that only --timeout ends it.
#include "platform/pc.h"

volatile uint16_t turns;

int main() {
    uint16_t handle = 0, done = 0;
    if (doscreate("SAVED.TXT", 0, &handle) != 0 || doswrite(handle, "123", 3, &done) != 0 || done != 3)
        return 1;
    for (;;)
        turns = static_cast<uint16_t>(turns + 1);
}
