// Writes 5,000 lines and ends: the page's panel takes them all without
// the run slowing to a line at a time.
#include "platform/pc.h"

int main() {
    char line[] = "line 0000\r\n";
    for (int i = 0; i < 5000; i++) {
        line[5] = static_cast<char>('0' + i / 1000);
        line[6] = static_cast<char>('0' + i / 100 % 10);
        line[7] = static_cast<char>('0' + i / 10 % 10);
        line[8] = static_cast<char>('0' + i % 10);
        writeout(line, sizeof line - 1);
    }
    return 0;
}
