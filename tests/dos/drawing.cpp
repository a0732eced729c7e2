// The demonstration program's drawing phase, fade included, with the
// virtual PC's font in place of the machine's own; then all four planes and
// the DAC. The picture then stays on the screen for a while, to be
// photographed.
#include "graphics/modex.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

const uint8_t simfont[2048] = {
#include "simfont.inc"
};

} // namespace

int main() {
    setmodex();
    dump::usefont(simfont);
    xbar(0, 0, 320, 240, 0, 130);
    xputpix(190, 90, 0, 10);
    xbar(100, 100, 200, 200, 0, 145);
    xline(40, 40, 150, 150, 0, 4);
    chargen(10, 20, 'T', 0, 4);
    textxy(18, 20, "his is a test of the tavel and pointa", 50, 0, 0);
    textxy(120, 30, "routines.", 9, 0, 0);
    textxy(56, 40, "Watch square change color.....", 50, 0, 0);

    // the square's colour from black to white
    for (uint8_t i = 0; i < 64; i++) {
        chgcolor(145, i, i, i);
        delay(60);
    }

    textxy(10, 210, "Press the left mouse button to change", 50, 0, 4);
    textxy(100, 220, "the cursor.", 11, 0, 4);
    textxy(50, 230, "Press the right button to exit.", 31, 0, 4);

    dump::planes();
    dump::dac("dac");
    delay(12000);
    return 0;
}
