// Counts the vertical retraces (Input Status 1 bit 3 going from clear to
// set) in 91 BIOS timer ticks, about five seconds, in the planar mode and
// in mode 0x13, and reports them with the ticks each count took and the
// tick count at the end, one line each:
//   planar COUNT TICKS
//   mode13 COUNT TICKS
//   ticks COUNT
#include "graphics/modex.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "print.h"

#include <stdint.h>

namespace {

constexpr uint16_t TICKS = 91;

uint16_t tickword() { return peek(0x0040, 0x006C); }

struct Count {
    uint16_t retraces, ticks;
};

// From the start of a tick until TICKS ticks have passed.
Count countretraces() {
    uint16_t t = tickword();
    while (tickword() == t) {
    }
    uint16_t start = tickword(), now = start;
    uint16_t n = 0;
    bool was = inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE;
    while (static_cast<uint16_t>((now = tickword()) - start) < TICKS) {
        bool is = inportb(INPUT_STATUS_1) & IS1_VERTICAL_RETRACE;
        if (is && !was)
            n++;
        was = is;
    }
    return {n, static_cast<uint16_t>(now - start)};
}

void report(const char *name, Count c) {
    print::put(name);
    print::put(" ");
    print::putnum(c.retraces);
    print::put(" ");
    print::putnum(c.ticks);
    print::put("\r\n");
}

} // namespace

int main() {
    setmodex();
    Count planar = countretraces();
    REGS regs = {};
    regs.ax = 0x0013;
    int86(0x10, &regs);
    Count mode13 = countretraces();
    uint32_t ticks = tickword() | static_cast<uint32_t>(peek(0x0040, 0x006E)) << 16;
    settext();
    report("planar", planar);
    report("mode13", mode13);
    print::put("ticks ");
    print::putnum(ticks);
    print::put("\r\n");
    return 0;
}
