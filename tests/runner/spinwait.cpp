// A program for the runner's tests: it waits for a click in a loop that
// reads only the mouse library's mousekey, no access and no call, then says
// "clicked" and ends. The same program on DOS prints the same.
#include "mouse/mouse.h"
#include "platform/pc.h"

static const char clicked[] = "clicked\r\n";

int main() {
    minitialize(160, 120, 15);
    while (!mousekey) {
    }
    muninitialize();
    writeout(clicked, sizeof clicked - 1);
    return 0;
}
