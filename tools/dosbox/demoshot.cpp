// Linked into the demonstration program, whose call of settext() is built
// as a call of held_settext() (tools/dosbox/programs.cmake): the picture
// stays on the screen for three seconds before the mode goes back to text.
#include "graphics/modex.h"

#include "platform/pc.h"

// The library's own, under its own name in this file.
#undef settext
void settext();
void held_settext();

void held_settext() {
    for (int k = 0; k < 30; k++)
        delay(100);
    settext();
}
