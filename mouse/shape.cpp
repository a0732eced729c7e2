// Cursor shape selection.
#include "mouse/mouse.h"

#include "mouse/state.h"

void setcursshape(uint16_t n) {
    // There are twelve records; any other number changes nothing.
    if (n > 11)
        return;
    mhidecursor();
    selectshape(n);
    mshowcursor();
    // Drawn once more, which also forgets a press reported before. Without
    // a driver the cursor stayed hidden, and the handler is not entered,
    // since it would return with interrupts disabled.
    if (cursshown != 0)
        MCursorDisplay(1, mousex, mousey);
}
