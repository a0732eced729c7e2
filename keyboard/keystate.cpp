/*
 * Keeps keystate current from INT 09h: keyinstall hooks the vector, key_interrupt decodes one byte
 * per interrupt, and keyremove restores the vector found.
 */
#include "keyboard/keyboard.h"

#include "platform/pc.h"

volatile uint8_t keystate[256];

namespace {

constexpr uint16_t KBC_DATA = 0x60;
constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint8_t PIC_EOI = 0x20;

FARADDR bios_keyboard;          // the vector keyinstall found
volatile bool installed, chaining;
volatile bool extended;          // the last byte was 0xE0

void clear_table() {
    for (uint16_t i = 0; i < 256; i++)
        keystate[i] = 0;
}

void key_interrupt() {
    uint8_t code = inportb(KBC_DATA);
    if (code == 0xE0) {
        extended = true;
    } else {
        // The bytes E0 48 set entry 0xC8 to 1; E0 C8, the release, sets it to 0.
        uint8_t index = static_cast<uint8_t>((code & 0x7F) | (extended ? 0x80 : 0));
        keystate[index] = code & 0x80 ? 0 : 1;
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
    if (installed)
        return;
    clear_table();
    extended = false;
    bios_keyboard = getvect(0x09);
    // The handler can run from here on, so the saved vector and chaining must already be set.
    setvect(0x09, interrupthandler(key_interrupt));
    installed = true;
}

void keyremove() {
    if (!installed)
        return;
    setvect(0x09, bios_keyboard);
    installed = false;
    // Cleared only after the vector is back, or a key could mark an entry again.
    clear_table();
}
