/*
 * Tracks held keys by interrupt: keyinstall saves and replaces the vector, key_interrupt turns
 * scan bytes into keystate entries, keyremove undoes the hook.
 */
#include "keyboard/keyboard.h"

#include "platform/pc.h"
#include "platform/ports.h"

volatile uint8_t keystate[256];

namespace {

FARADDR bios_keyboard;          // the vector keyinstall found
volatile bool installed, chaining;
volatile bool extended;          // the last byte was 0xE0

void clear_table() {
    for (uint16_t i = 0; i < 256; i++)
        keystate[i] = 0;
}

void key_interrupt() {
    uint8_t code = inportb(KBC_DATA);
    if (code == SCAN_EXTENDED) {
        extended = true;
    } else {
        // 0xE0 then 0x48 sets entry 0xC8; 0xE0 then 0xC8 clears it.
        uint8_t index = static_cast<uint8_t>((code & SCAN_CODE) | (extended ? 0x80 : 0));
        keystate[index] = code & SCAN_BREAK ? 0 : 1;
        extended = false;
    }
    if (chaining)
        chainintr(bios_keyboard);  // the BIOS reads the same byte and ends the interrupt
    else
        outportb(PIC_COMMAND, PIC_EOI);
}

} // namespace

void keyinstall(bool chain) {
    chaining = chain;
    // Saving the vector again would store key_interrupt itself, and chaining would then call it
    // endlessly.
    if (installed)
        return;
    clear_table();
    extended = false;
    bios_keyboard = getvect(KEYBOARD_VECTOR);
    setvect(KEYBOARD_VECTOR, interrupthandler(key_interrupt));
    installed = true;
}

void keyremove() {
    if (!installed)
        return;
    // Restored before the clear, so no later key refills the table.
    setvect(KEYBOARD_VECTOR, bios_keyboard);
    installed = false;
    clear_table();
}
