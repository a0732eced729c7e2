#include "programs.h"

#include "graphics/modex.h"
#include "mouse/mouse.h"
#include "platform/pc.h"

namespace diag {

void plots_itself() { pokeb(0xA000, 0x0007, 0x09); }

void waits() { delay(60); }

__attribute__((noinline)) static void turn() { asm volatile(""); }

void spins_until(const volatile bool &flag) {
    while (!flag)
        turn();
}

namespace {

// The mode, the mouse and the cursor shown, as every program here starts.
void start() {
    setmodex();
    xbar(0, 0, 320, 240, 0, 1);
    minitialize(160, 120, 15);
    mshowcursor();
}

// The end of a program that keeps the contract.
int finish() {
    mhidecursor();
    muninitialize();
    settext();
    return 0;
}

// Waits for the mouse, a wait at a time (the pointer moves at 0.1 s and
// 0.2 s of the script).
void await_mouse() {
    for (int i = 0; i < 30; i++)
        delay(10);
}

void scribble() { fillb(0xA000, 0xFF90, 0x2A, 0x30); }

} // namespace

int keeps_the_contract() {
    start();
    await_mouse();
    mhidecursor();
    xbar(10, 10, 100, 100, 0, 4);
    chgcolor(4, 63, 0, 0);
    mshowcursor();
    await_mouse();
    return finish();
}

int pokes_while_shown() {
    start();
    pokeb(0xA000, 80, 5);
    return finish();
}

int bar_while_shown() {
    start();
    xbar(10, 10, 100, 100, 0, 4);
    return finish();
}

int palette_while_shown() {
    start();
    chgcolor(4, 63, 0, 0);
    return finish();
}

int mode_set_while_shown() {
    start();
    settext();
    mhidecursor();
    muninitialize();
    return 0;
}

int scribbles_on_cells() {
    setmodex();
    minitialize(160, 120, 15);
    scribble();
    muninitialize();
    settext();
    return 0;
}

int pokes_into_savearea() {
    setmodex();
    minitialize(160, 120, 15);
    outport(0x3C4, 0x0802);  // plane 3
    pokeb(0xA000, 0xFFA0, 1);
    outport(0x3C4, 0x0F02);
    muninitialize();
    settext();
    return 0;
}

int leaves_map_mask() {
    start();
    outport(0x3C4, 0x0102);  // plane 0 alone
    await_mouse();
    outport(0x3C4, 0x0F02);
    return finish();
}

int leaves_handler() {
    setmodex();
    minitialize(160, 120, 15);
    return 0;
}

namespace {
volatile uint16_t ticks_seen;
void tick() { ticks_seen = static_cast<uint16_t>(ticks_seen + 1); }

// Three BIOS ticks on a handler of INT 1Ch of its own.
FARADDR hooks_tick() {
    ticks_seen = 0;
    FARADDR previous = getvect(0x1C);
    setvect(0x1C, interrupthandler(tick));
    while (ticks_seen < 3)
        turn();
    return previous;
}
} // namespace

int leaves_vector() {
    hooks_tick();
    return 0;
}

int restores_vector() {
    setvect(0x1C, hooks_tick());
    return 0;
}

namespace {
void hears() {  // INT 09h of its own: the byte taken, the interrupt ended
    inportb(0x60);
    outportb(0x20, 0x20);
}
void answers() { pokeb(0xA000, 0x0008, 0x05); }  // INT 60h of its own
} // namespace

void hooks_its_vectors() {
    FARADDR keyboard = getvect(0x09), user = getvect(0x60);
    setvect(0x09, interrupthandler(hears));
    setvect(0x60, interrupthandler(answers));
    delay(5);  // the key comes meanwhile
    REGS r = {};
    int86(0x60, &r);
    setvect(0x60, user);
    setvect(0x09, keyboard);
}

uint8_t ports_read[3];

void probe_printer() {
    outportb(0x378, 0x55);        // the first parallel port's data
    outportb(0x378, 0xAA);
    ports_read[0] = inportb(0x379);  // its status
    ports_read[1] = inportb(0x379);
}

int probes_ports() {
    probe_printer();
    ports_read[2] = inportb(0x61);   // the speaker's port: answered
    outport(0x3C4, 0x0F02);          // the VGA's: answered
    return 0;
}

} // namespace diag
