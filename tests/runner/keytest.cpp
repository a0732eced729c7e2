// keytest: prints the word of every key it reads through INT 16h function
// 10h, scan code and ASCII in hex with the shift flags of function 12h,
// one line each, until Escape; for the runner's key events and for the
// same keys typed on the test PCs. Its first line, "keys\n", says that it
// is ready for them.
#include "platform/pc.h"

namespace {

void hex(char *to, uint16_t v) {
    for (int i = 3; i >= 0; i--, v >>= 4)
        to[i] = "0123456789ABCDEF"[v & 0xF];
}

} // namespace

int main() {
    writeout("keys\n", 5);
    for (;;) {
        REGS r = {};
        r.ax = 0x1000;
        int86(0x16, &r);
        uint16_t key = r.ax;
        r = {};
        r.ax = 0x1200;
        int86(0x16, &r);
        char line[10];
        hex(line, key);
        line[4] = ' ';
        hex(line + 5, r.ax);
        line[9] = '\n';
        writeout(line, sizeof line);
        if (key == 0x011B)
            return 0;
    }
}
