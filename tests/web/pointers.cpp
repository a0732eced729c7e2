// pointers: waits that the program reaches through calls of its own by
// pointer, a function pointer and a virtual function, each long enough
// for the page to give the browser many turns inside it; then its lines
// "pointer", "virtual", "done" and status 0. For the page build, which
// must count a program's indirect calls among those a turn may come under.
#include "graphics/modex.h"
#include "platform/pc.h"

namespace {

// half a second of BIOS timer ticks
void wait_a_little() {
    uint16_t start = peek(0x0040, 0x006C);
    while (static_cast<uint16_t>(peek(0x0040, 0x006C) - start) < 9) {
    }
}

void by_pointer() {
    wait_a_little();
    xbar(0, 0, 160, 240, 0, 40);
}

struct Step {
    virtual void run() = 0;
    virtual ~Step() = default;
};

struct Virtual : Step {
    void run() override {
        wait_a_little();
        xbar(160, 0, 320, 240, 0, 50);
    }
};

} // namespace

int main() {
    setmodex();
    void (*volatile step)() = by_pointer;
    step();
    Virtual v;
    Step *volatile s = &v;
    s->run();
    settext();
    writeout("pointer\nvirtual\ndone\n", 21);
    return 0;
}
