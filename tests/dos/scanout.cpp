// The CRT Controller's addressing modes on a PC's own display: the picture
// of addressing.h held in byte, word and doubleword addressing in turn.
// Before each it writes "frame NAME" and then waits for a key, so that the
// runner can photograph the screen (tools/bochs/run.sh --on) and let it go
// on; dos-scanout-frames makes the virtual PC's frames of the same
// registers. In the end text mode again and "done".
#include "graphics/modex.h"
#include "platform/pc.h"
#include "tests/dos/addressing.h"

namespace {

void say(const char *text) {
    uint16_t n = 0;
    while (text[n])
        n++;
    writeout(text, n);
}

// Until the BIOS's keyboard buffer holds a key, which is then taken out:
// its head and tail words in the BIOS data area.
void await_key() {
    while (peek(0x0040, 0x001A) == peek(0x0040, 0x001C)) {
    }
    poke(0x0040, 0x001A, peek(0x0040, 0x001C));
}

} // namespace

int main() {
    addressing::picture();
    for (const addressing::Mode &m : addressing::modes) {
        addressing::hold(m);
        say("frame ");
        say(m.name);
        say("\n");
        await_key();
    }
    settext();
    say("done\n");
    return 0;
}
