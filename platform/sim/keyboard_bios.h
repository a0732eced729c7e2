// The system BIOS's keyboard services of the virtual PC. Its INT 09h, at
// each IRQ 1, reads the scan code from port 0x60 and keeps the shift
// state in the BIOS data area:
//   0040:0017  bit 0 right shift, 1 left shift, 2 ctrl, 3 alt down;
//              4 scroll lock, 5 num lock, 6 caps lock, 7 insert on
//   0040:0018  bit 0 left ctrl, 1 left alt down; 4 scroll lock, 5 num
//              lock, 6 caps lock, 7 insert held down
//   0040:0096  bit 1 the last code was 0xE0, 2 right ctrl, 3 right alt
//              down, 4 a 101-key keyboard
// A key that goes down (other than a shift, ctrl, alt or lock key) puts
// its word, scan code in the high byte and ASCII (US layout, with shift,
// caps lock, num lock, ctrl and alt) in the low byte, at the tail of the
// ring of 16 words at 0040:001E; the head (next word to read) is at
// 0040:001A, the tail at 0040:001C, both offsets in segment 0x40. One slot
// stays empty, so 15 keys wait at most; a key that finds the ring full is
// dropped. A keystroke only the enhanced keyboard has under an 84-key scan
// code (Alt with Esc, Backspace, [ ] Enter ; ' ` , . / and the keypad's
// * - +; the keypad's 5 alone) is stored with F0h in place of its ASCII 0.
// Then it ends the interrupt at the controller.
//
// INT 16h reads the ring:
//   AH 00h / 10h  wait for a key and take it: AX its word
//   AH 01h / 11h  a key waiting? zero flag clear and AX its word (left in
//                 the ring), zero flag set when none
//   AH 02h / 12h  AL the flags at 0040:0017; 12h also AH: bit 0 left
//                 ctrl, 1 left alt, 2 right ctrl, 3 right alt, 4 scroll
//                 lock, 5 num lock, 6 caps lock held down (7, sysreq, 0)
//   AH 05h        CX into the ring as a keystroke: AL 00h, 01h when full
// The enhanced functions 10h and 11h give the words of the grey keys as
// stored (ASCII 0xE0, or scan code 0xE0 for the keypad's Enter and '/');
// 00h and 01h give them as the 84-key keyboard's keys (ASCII 0, scan code
// 0x1C or 0x35) and skip the words that keyboard has no key for (F11,
// F12 and the other codes above 0x84, and those marked F0h, which 10h and
// 11h give with ASCII 0).
#ifndef SIM_KEYBOARD_BIOS_H
#define SIM_KEYBOARD_BIOS_H

#include "state_text.h"

#include <stdint.h>

namespace sim {

struct Machine;

constexpr uint32_t bda_shift_flags = 0x417;
constexpr uint32_t bda_shift_flags2 = 0x418;
constexpr uint32_t bda_key_head = 0x41A;
constexpr uint32_t bda_key_tail = 0x41C;
constexpr uint16_t key_buffer_start = 0x1E, key_buffer_end = 0x3E;  // offsets in segment 0x40
constexpr uint32_t bda_key_buffer_start = 0x480, bda_key_buffer_end = 0x482;
constexpr uint32_t bda_keyboard_flags3 = 0x496;

// The ring empty, no key down, IRQ 1 unmasked, INT 09h and INT 16h
// installed.
void install_keyboard_bios(Machine &machine);

// The word INT 09h puts in the ring for a key going down (set 1 make
// code, KEY_EXTENDED for the grey keys) under the flags at 0040:0017, or
// 0 when the key puts none there.
uint16_t key_word(uint16_t code, uint8_t flags);

// A key going down or up at the keyboard now: its bytes to the controller.
void key_event(Machine &machine, uint16_t code, bool down);

// The BIOS's keyboard section of the state file: the shift flags, the
// ring's head and tail and the words waiting in it.
void describe_key_buffer(const Machine &machine, StateText &t);

} // namespace sim

#endif
