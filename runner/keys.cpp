/*
 * Turns a key, given by name, by browser code or by USB HID keyboard usage number, into the PC
 * scan code it has on the simulated machine. The three lookups scan one constant table from the
 * top, return the code of the first row that matches, and give 0 when none does. A fourth function
 * walks the same table to list the browser codes it knows. Nothing here changes at run time, so
 * the calls need no order or setup.
 */
#include "runner/keys.h"

#include "platform/sim/key_codes.h"

#include <cstring>

namespace runner {

namespace {

// Or'ed into a code to tell keys apart that share a scan code: Home is E0 | 0x47, while KP_7 is
// plain 0x47.
constexpr uint16_t E0 = sim::KEY_EXTENDED;

// One row of the table. The name must not be null, since key_by_name compares it unchecked; the
// browser code may be.
struct Key {
    const char *name;
    int usage;  // 0: another name of a key listed before
    // Must not be 0, which the lookups return for an unknown key.
    uint16_t code;
    const char *browser;  // its KeyboardEvent.code (W3C UI Events), if the browsers name it
};

// A second name for a key repeats its code with usage 0 and no browser code, as Page_Up does for
// Prior, so that only the name lookup finds it. numbersign has the same code as backslash, 0x2B,
// but a usage of its own, so usages 0x31 and 0x32 both give 0x2B.
const Key keys[] = {
    {"a", 0x04, 0x1E, "KeyA"}, {"b", 0x05, 0x30, "KeyB"}, {"c", 0x06, 0x2E, "KeyC"}, {"d", 0x07, 0x20, "KeyD"},
    {"e", 0x08, 0x12, "KeyE"}, {"f", 0x09, 0x21, "KeyF"}, {"g", 0x0A, 0x22, "KeyG"}, {"h", 0x0B, 0x23, "KeyH"},
    {"i", 0x0C, 0x17, "KeyI"}, {"j", 0x0D, 0x24, "KeyJ"}, {"k", 0x0E, 0x25, "KeyK"}, {"l", 0x0F, 0x26, "KeyL"},
    {"m", 0x10, 0x32, "KeyM"}, {"n", 0x11, 0x31, "KeyN"}, {"o", 0x12, 0x18, "KeyO"}, {"p", 0x13, 0x19, "KeyP"},
    {"q", 0x14, 0x10, "KeyQ"}, {"r", 0x15, 0x13, "KeyR"}, {"s", 0x16, 0x1F, "KeyS"}, {"t", 0x17, 0x14, "KeyT"},
    {"u", 0x18, 0x16, "KeyU"}, {"v", 0x19, 0x2F, "KeyV"}, {"w", 0x1A, 0x11, "KeyW"}, {"x", 0x1B, 0x2D, "KeyX"},
    {"y", 0x1C, 0x15, "KeyY"}, {"z", 0x1D, 0x2C, "KeyZ"}, {"1", 0x1E, 0x02, "Digit1"}, {"2", 0x1F, 0x03, "Digit2"},
    {"3", 0x20, 0x04, "Digit3"}, {"4", 0x21, 0x05, "Digit4"}, {"5", 0x22, 0x06, "Digit5"},
    {"6", 0x23, 0x07, "Digit6"}, {"7", 0x24, 0x08, "Digit7"}, {"8", 0x25, 0x09, "Digit8"},
    {"9", 0x26, 0x0A, "Digit9"}, {"0", 0x27, 0x0B, "Digit0"}, {"Return", 0x28, 0x1C, "Enter"},
    {"Escape", 0x29, 0x01, "Escape"}, {"BackSpace", 0x2A, 0x0E, "Backspace"}, {"Tab", 0x2B, 0x0F, "Tab"},
    {"space", 0x2C, 0x39, "Space"}, {"minus", 0x2D, 0x0C, "Minus"}, {"equal", 0x2E, 0x0D, "Equal"},
    {"bracketleft", 0x2F, 0x1A, "BracketLeft"}, {"bracketright", 0x30, 0x1B, "BracketRight"},
    {"backslash", 0x31, 0x2B, "Backslash"}, {"numbersign", 0x32, 0x2B, nullptr},
    {"semicolon", 0x33, 0x27, "Semicolon"}, {"apostrophe", 0x34, 0x28, "Quote"}, {"grave", 0x35, 0x29, "Backquote"},
    {"comma", 0x36, 0x33, "Comma"}, {"period", 0x37, 0x34, "Period"}, {"slash", 0x38, 0x35, "Slash"},
    {"Caps_Lock", 0x39, 0x3A, "CapsLock"}, {"F1", 0x3A, 0x3B, "F1"}, {"F2", 0x3B, 0x3C, "F2"},
    {"F3", 0x3C, 0x3D, "F3"}, {"F4", 0x3D, 0x3E, "F4"}, {"F5", 0x3E, 0x3F, "F5"}, {"F6", 0x3F, 0x40, "F6"},
    {"F7", 0x40, 0x41, "F7"}, {"F8", 0x41, 0x42, "F8"}, {"F9", 0x42, 0x43, "F9"}, {"F10", 0x43, 0x44, "F10"},
    {"F11", 0x44, 0x57, "F11"}, {"F12", 0x45, 0x58, "F12"}, {"Scroll_Lock", 0x47, 0x46, "ScrollLock"},
    {"Insert", 0x49, E0 | 0x52, "Insert"}, {"Home", 0x4A, E0 | 0x47, "Home"}, {"Prior", 0x4B, E0 | 0x49, "PageUp"},
    {"Page_Up", 0, E0 | 0x49, nullptr}, {"Delete", 0x4C, E0 | 0x53, "Delete"}, {"End", 0x4D, E0 | 0x4F, "End"},
    {"Next", 0x4E, E0 | 0x51, "PageDown"}, {"Page_Down", 0, E0 | 0x51, nullptr},
    {"Right", 0x4F, E0 | 0x4D, "ArrowRight"}, {"Left", 0x50, E0 | 0x4B, "ArrowLeft"},
    {"Down", 0x51, E0 | 0x50, "ArrowDown"}, {"Up", 0x52, E0 | 0x48, "ArrowUp"}, {"Num_Lock", 0x53, 0x45, "NumLock"},
    {"KP_Divide", 0x54, E0 | 0x35, "NumpadDivide"}, {"KP_Multiply", 0x55, 0x37, "NumpadMultiply"},
    {"KP_Subtract", 0x56, 0x4A, "NumpadSubtract"}, {"KP_Add", 0x57, 0x4E, "NumpadAdd"},
    {"KP_Enter", 0x58, E0 | 0x1C, "NumpadEnter"}, {"KP_1", 0x59, 0x4F, "Numpad1"}, {"KP_2", 0x5A, 0x50, "Numpad2"},
    {"KP_3", 0x5B, 0x51, "Numpad3"}, {"KP_4", 0x5C, 0x4B, "Numpad4"}, {"KP_5", 0x5D, 0x4C, "Numpad5"},
    {"KP_6", 0x5E, 0x4D, "Numpad6"}, {"KP_7", 0x5F, 0x47, "Numpad7"}, {"KP_8", 0x60, 0x48, "Numpad8"},
    {"KP_9", 0x61, 0x49, "Numpad9"}, {"KP_0", 0x62, 0x52, "Numpad0"}, {"KP_Decimal", 0x63, 0x53, "NumpadDecimal"},
    {"KP_End", 0, 0x4F, nullptr}, {"KP_Down", 0, 0x50, nullptr}, {"KP_Next", 0, 0x51, nullptr},
    {"KP_Left", 0, 0x4B, nullptr}, {"KP_Begin", 0, 0x4C, nullptr}, {"KP_Right", 0, 0x4D, nullptr},
    {"KP_Home", 0, 0x47, nullptr}, {"KP_Up", 0, 0x48, nullptr}, {"KP_Prior", 0, 0x49, nullptr},
    {"KP_Insert", 0, 0x52, nullptr}, {"KP_Delete", 0, 0x53, nullptr}, {"less", 0x64, 0x56, "IntlBackslash"},
    {"Menu", 0x65, E0 | 0x5D, "ContextMenu"}, {"Control_L", 0xE0, 0x1D, "ControlLeft"},
    {"Shift_L", 0xE1, 0x2A, "ShiftLeft"}, {"Alt_L", 0xE2, 0x38, "AltLeft"},
    {"Super_L", 0xE3, E0 | 0x5B, "MetaLeft"}, {"Control_R", 0xE4, E0 | 0x1D, "ControlRight"},
    {"Shift_R", 0xE5, 0x36, "ShiftRight"}, {"Alt_R", 0xE6, E0 | 0x38, "AltRight"},
    {"Super_R", 0xE7, E0 | 0x5C, "MetaRight"},
};

} // namespace

// Written by hand, not built from the table: a name changed there must be changed here too.
const char *const key_name_examples =
    "a-z, 0-9, Return, Escape, space, BackSpace, Tab, Left, Right, Up, Down, F1-F12, Shift_L, Control_L, "
    "Alt_L, Caps_Lock, KP_Enter, ...";

// The match is exact and case-sensitive: "a" gives 0x1E, "A" gives 0.
uint16_t key_by_name(const std::string &name) {
    for (const Key &k : keys)
        if (name == k.name)
            return k.code;
    return 0;
}

// Rows without a browser code are passed over first, because comparing a std::string with a null
// pointer is undefined. "Enter" gives 0x1C, "NumpadEnter" E0 | 0x1C.
uint16_t key_by_browser_code(const std::string &code) {
    for (const Key &k : keys)
        if (k.browser && code == k.browser)
            return k.code;
    return 0;
}

// The codes come in table order with one space between them and none at the ends: "KeyA KeyB KeyC
// ...".
std::string browser_key_codes() {
    std::string list;
    for (const Key &k : keys)
        if (k.browser)
            list += (list.empty() ? "" : " ") + std::string(k.browser);
    return list;
}

uint16_t key_by_usage(int usage) {
    // In the table 0 marks a second name, so without this test usage 0 would match Page_Up, the
    // first such row, and return its code.
    if (usage == 0)
        return 0;
    for (const Key &k : keys)
        if (k.usage == usage)
            return k.code;
    // Also reached for gaps in the table, such as 0x46 between F12 and Scroll_Lock, and for
    // negative numbers.
    return 0;
}

} // namespace runner
