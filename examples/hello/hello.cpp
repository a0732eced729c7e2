// A program of your own on the graphics and mouse libraries: colour bars,
// a line of text and the mouse cursor over them, until the right button
// or five seconds have passed. The same source runs on the virtual PC
// (build/examples/hello) and on DOS (build/dos/HELLO.COM).
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

static const char greeting[] = "Hello from the planar mode.\r\n";

int main() {
    setmodex();
    for (int16_t k = 0; k < 8; k++)
        xbar(static_cast<int16_t>(40 * k), 0, static_cast<int16_t>(40 * k + 40), 240, 0,
             static_cast<uint16_t>(32 + 3 * k));
    xbar(60, 100, 260, 140, 0, 0);
    textxy(72, 116, "Right button to leave", 21, 0, 15);

    bool mouse = minitialize(160, 180, 15) != 0;
    if (mouse)
        mshowcursor();
    uint16_t start = peek(0x0040, 0x006C);  // BIOS timer ticks, 18.2 a second
    while (static_cast<uint16_t>(peek(0x0040, 0x006C) - start) < 91)
        if (mouse && mrightpressed())
            break;
    if (mouse) {
        mhidecursor();
        muninitialize();
    }
    settext();
    writeout(greeting, sizeof greeting - 1);
    return 0;
}
