// The keyboard and the PC speaker for programs of one's own, in the names
// DOS C compilers gave these routines: keys read through the BIOS
// (bioskey, kbhit, getch), a key-state table kept by an INT 09h handler of
// the library's for games that ask "is the key down now?", and a tone on
// the speaker (sound, nosound).
//
// The vocabulary is platform/pc.h's. A key's word is the BIOS's: scan code
// in the high byte, ASCII (0 for a key without a character, 0xE0 for the
// grey keys read through the enhanced functions) in the low byte. The
// key-state table is indexed by the make code of scan code set 1, with
// 0x80 added for the keys the keyboard sends after 0xE0 (the grey arrows,
// Insert, Home, Page Up, ..., the keypad's Enter and '/', the right Ctrl
// and Alt): KEY_UP is the grey Up arrow, 0x48 the keypad's 8.
#ifndef KEYBOARD_KEYBOARD_H
#define KEYBOARD_KEYBOARD_H

#include <stdint.h>

// --- keys through the BIOS (INT 16h) ---

// The BIOS keyboard services, INT 16h with AH = cmd:
//   0x00 (0x10): waits for a key and takes it from the BIOS's buffer:
//                its word (the enhanced 0x10 with the grey keys' 0xE0
//                and F11, F12)
//   0x01 (0x11): the word of the key waiting, left in the buffer, or 0
//                when none waits
//   0x02 (0x12): the shift flags (0040:0017) in the low byte; 0x12 also
//                the keys held in the high byte
// Any other cmd returns what INT 16h leaves in AX.
uint16_t bioskey(uint8_t cmd);

// Non-zero when a key waits in the BIOS's buffer (bioskey(0x11)); the key
// stays there.
int kbhit();

// The next key's character, waiting for one: its ASCII, or for a key
// without one (arrows, F-keys) 0 now and its scan code at the next call.
int getch();

// --- a key-state table for games (INT 09h) ---

// keystate[code] is 1 while the key is down, 0 while it is up, from
// keyinstall on: set by the library's INT 09h handler from each scan
// code it reads at port 0x60.
extern volatile uint8_t keystate[256];

constexpr uint8_t KEY_ESC = 0x01, KEY_ENTER = 0x1C, KEY_SPACE = 0x39, KEY_LCTRL = 0x1D, KEY_LSHIFT = 0x2A,
                  KEY_RSHIFT = 0x36, KEY_LALT = 0x38;
constexpr uint8_t KEY_UP = 0x80 | 0x48, KEY_DOWN = 0x80 | 0x50, KEY_LEFT = 0x80 | 0x4B, KEY_RIGHT = 0x80 | 0x4D;

// Installs the handler on INT 09h with interrupts disabled for the switch
// (setvect), the table cleared. With chain, each interrupt goes on to the
// BIOS's handler after the table is set, so that bioskey and kbhit still
// see the keys; without it the handler ends the interrupt itself and the
// BIOS sees no key (its buffer cannot fill while a game holds keys down).
// A second call without keyremove changes only chain.
void keyinstall(bool chain);

// Puts the vector back as keyinstall found it and clears the table. A
// program that called keyinstall calls this before it ends.
void keyremove();

// --- the PC speaker ---

// A tone of hz Hz (19 to 65,535; lower is 19) on the speaker until
// nosound(): channel 2 of the timer in mode 3 with the count
// 1,193,182 / hz, then the gate and speaker bits of port 0x61 set, its
// other control bits (2 and 3) as they were; the status bits it reads
// above them are written as 0.
void sound(uint16_t hz);

// Silence: the gate and speaker bits of port 0x61 cleared, bits 2 and 3
// as they were.
void nosound();

#endif
