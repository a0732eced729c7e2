// The keys of a US PC keyboard by the names X gives them (the keysym
// names xdotool takes: a, 1, Return, Escape, space, BackSpace, Tab, Left,
// F1, Shift_L, KP_Enter, ...), by the USB usage numbers SDL's scancodes
// are and by the browsers' KeyboardEvent.code (KeyA, Digit1, Enter,
// ArrowLeft, ShiftLeft, NumpadEnter, ...: the key's place, whatever the
// layout), each with the make code of scan code set 1 that the keyboard sends
// for it (KEY_EXTENDED for the grey keys' 0xE0 prefix).
#ifndef RUNNER_KEYS_H
#define RUNNER_KEYS_H

#include <stdint.h>
#include <string>

namespace runner {

// The key named name: its make code, or 0 when no key has that name.
uint16_t key_by_name(const std::string &name);

// The key with USB usage number usage (an SDL_Scancode), or 0 for a key
// the PC keyboard does not have.
uint16_t key_by_usage(int usage);

// The key with KeyboardEvent.code code, or 0 for a key the PC keyboard
// does not have.
uint16_t key_by_browser_code(const std::string &code);

// The KeyboardEvent.code of every key that has one, separated by spaces:
// the keys the page takes from the browser.
std::string browser_key_codes();

// A few of the names, for messages.
extern const char *const key_name_examples;

} // namespace runner

#endif
