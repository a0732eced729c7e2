// BYTES.COM: every byte value on standard output, 0 to 255 in one write
// and 255 down to 0 one byte a write, for checking that `BYTES > FILE`
// keeps binary data as it is (no end-of-file at 0x1A, no CR added to LF).
#include "platform/pc.h"

char ascending[256];

int main() {
    for (int v = 0; v < 256; v++)
        ascending[v] = static_cast<char>(v);
    writeout(ascending, 256);
    for (int v = 255; v >= 0; v--)
        writeout(&ascending[v], 1);
    return 0;
}
