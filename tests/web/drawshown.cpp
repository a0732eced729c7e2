// Draws while the mouse cursor is shown, which the mouse library's
// contract forbids: the checker's warning must appear in the page; and
// ends with a line of output without its line end, which must too.
#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

int main() {
    setmodex();
    if (!minitialize(160, 120, 15))
        return 1;
    mshowcursor();
    xbar(10, 10, 60, 60, 0, 4);  // the cursor is shown: a fault
    mhidecursor();
    muninitialize();
    settext();
    static const char done[] = "Drew under the cursor.";
    writeout(done, sizeof done - 1);
    return 3;
}
