// Text on standard output for the programs that run on DOS and report in
// lines: a string, a number in hex or in decimal.
#ifndef TESTS_DOS_PRINT_H
#define TESTS_DOS_PRINT_H

#include "platform/pc.h"

#include <stdint.h>

namespace print {

inline void put(const char *text) {
    uint16_t n = 0;
    while (text[n])
        n++;
    writeout(text, n);
}

// value in the given number of hex digits (1 to 8), leading zeros kept
inline void puthex(uint32_t value, int digits) {
    char buffer[8];
    for (int k = digits - 1; k >= 0; k--, value >>= 4)
        buffer[k] = "0123456789ABCDEF"[value & 15];
    writeout(buffer, static_cast<uint16_t>(digits));
}

inline void putnum(uint32_t value) {
    char buffer[10];
    int n = 0;
    do {
        buffer[9 - n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    writeout(buffer + 10 - n, static_cast<uint16_t>(n));
}

} // namespace print

#endif
