// A program for the runner's tests. It says "drawing" on standard output
// and then draws without end, the whole page in a new colour each time; a
// left press ends it with status 3 through exitprogram(), a right press
// with status 2 returned from main().
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

static const char drawing[] = "drawing\r\n";

int main() {
    setmodex();
    bool mouse = minitialize(160, 120, 15) != 0;
    writeout(drawing, sizeof drawing - 1);
    for (uint16_t k = 0;; k++) {
        xbar(0, 0, 320, 240, 0, static_cast<uint16_t>(16 + k % 64));
        if (mouse && mleftpressed()) {
            muninitialize();
            exitprogram(3);
        }
        if (mouse && mrightpressed()) {
            muninitialize();
            return 2;
        }
    }
}
