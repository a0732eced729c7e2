// Linked into the demonstration program with --wrap=settext: the picture
// stays on the screen for three seconds before the mode goes back to text.
#include "graphics/modex.h"

#include "platform/pc.h"

extern "C" void __real__Z7settextv();

extern "C" void __wrap__Z7settextv() {
    for (int k = 0; k < 30; k++)
        delay(100);
    __real__Z7settextv();
}
