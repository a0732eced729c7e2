// The demonstration program: a test picture drawn with the graphics
// library, with a palette fade; then the mouse library's cursor over it,
// its shape stepped with the left button, until the right button ends it.
#include "graphics/modex.h"
#include "mouse/mouse.h"

#include "platform/pc.h"

uint8_t i;          // step of the fade
uint8_t count = 1;  // the shape the next left click selects

int main() {
    setmodex();
    xbar(0, 0, 320, 240, 0, 130);
    xputpix(190, 90, 0, 10);
    xbar(100, 100, 200, 200, 0, 145);
    xline(40, 40, 150, 150, 0, 4);
    chargen(10, 20, 'T', 0, 4);
    textxy(18, 20, "his is a test of the tavel and pointa", 50, 0, 0);
    textxy(120, 30, "routines.", 9, 0, 0);
    textxy(56, 40, "Watch square change color.....", 50, 0, 0);

    // the square's colour from black to white
    i = 0;
    while (i < 64) {
        chgcolor(145, i, i, i);
        delay(60);
        i++;
    }

    textxy(10, 210, "Press the left mouse button to change", 50, 0, 4);
    textxy(100, 220, "the cursor.", 11, 0, 4);
    textxy(50, 230, "Press the right button to exit.", 31, 0, 4);

    if (minitialize(50, 150, 7) == 0) {
        settext();
        static const char message[] = "Mouse is not installed.  Terminating. \n";
        writeout(message, sizeof message - 1);
        exitprogram(0);
    }
    mshowcursor();
    for (;;) {
        if (mrightpressed())
            break;
        if (mleftpressed()) {
            if (count <= 6) {
                setcursshape(count);
                count++;
            } else if (count == 7) {
                setcursshape(7);
                count = 0;
            }
        }
    }
    mhidecursor();
    muninitialize();
    settext();
    return 0;
}
