// CLICKS.COM: the mouse driver's counters after clicks (clicks.sh). The
// screen filled in colour 4 says the program is ready; it then adds up the
// presses and releases of the left button, with the mouse library's
// mpresses() and mreleases(), until the right button's first press (or
// 60 s of ticks), and reports the totals.
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

void value(const char *what, uint16_t v) {
    dump::text(what);
    dump::byte('=');
    dump::hex(v, 4);
    dump::byte('\n');
}

} // namespace

int main() {
    setmodex();
    xbar(0, 0, 320, 240, 0, 4);
    if (!minitialize(160, 120, 15)) {
        settext();
        dump::begin("clicks");
        dump::text("no mouse driver\n");
        dump::end();
        dump::flush();
        return 1;
    }
    uint16_t left_presses = 0, left_releases = 0, right_presses = 0;
    uint16_t start = peek(0x40, 0x6C);
    while (right_presses == 0 && static_cast<uint16_t>(peek(0x40, 0x6C) - start) < 1092) {
        left_presses = static_cast<uint16_t>(left_presses + mpresses(0, nullptr, nullptr));
        left_releases = static_cast<uint16_t>(left_releases + mreleases(0, nullptr, nullptr));
        right_presses = static_cast<uint16_t>(right_presses + mpresses(1, nullptr, nullptr));
    }
    // what came between the last reads of the left button and the right press
    left_presses = static_cast<uint16_t>(left_presses + mpresses(0, nullptr, nullptr));
    left_releases = static_cast<uint16_t>(left_releases + mreleases(0, nullptr, nullptr));
    muninitialize();
    settext();
    dump::begin("clicks");
    value("left presses", left_presses);
    value("left releases", left_releases);
    value("right presses", right_presses);
    dump::end();
    dump::flush();
    return 0;
}
