// beeper: the speaker at 440 Hz from the start until a key comes, then
// quiet; for the page's sound, which a click starts. Its first line,
// "sounding", says that the speaker is on.
#include "keyboard/keyboard.h"
#include "platform/pc.h"

int main() {
    sound(440);
    writeout("sounding\n", 9);
    getch();
    nosound();
    writeout("quiet\n", 6);
    return 0;
}
