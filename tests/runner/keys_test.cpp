// The keys of scripts, of the window and of the page: every key of a US PC
// keyboard by its X keysym names, by its USB usage (the window's SDL
// scancode) and by the browsers' KeyboardEvent.code, against the make code
// of scan code set 1 the keyboard sends for it.
#include "runner/keys.h"

#include "platform/sim/key_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t E0 = sim::KEY_EXTENDED;

struct Key {
    uint16_t code;       // set 1 make code, E0 for the grey keys
    int usage;           // USB usage on the keyboard page, 0 for none
    const char *names;   // its X keysym names, space-separated
    const char *browser; // its KeyboardEvent.code, nullptr for none of its own
};

const Key keyboard[] = {
    {0x01, 0x29, "Escape", "Escape"},
    {0x02, 0x1E, "1", "Digit1"}, {0x03, 0x1F, "2", "Digit2"}, {0x04, 0x20, "3", "Digit3"}, {0x05, 0x21, "4", "Digit4"}, {0x06, 0x22, "5", "Digit5"},
    {0x07, 0x23, "6", "Digit6"}, {0x08, 0x24, "7", "Digit7"}, {0x09, 0x25, "8", "Digit8"}, {0x0A, 0x26, "9", "Digit9"}, {0x0B, 0x27, "0", "Digit0"},
    {0x0C, 0x2D, "minus", "Minus"}, {0x0D, 0x2E, "equal", "Equal"}, {0x0E, 0x2A, "BackSpace", "Backspace"}, {0x0F, 0x2B, "Tab", "Tab"},
    {0x10, 0x14, "q", "KeyQ"}, {0x11, 0x1A, "w", "KeyW"}, {0x12, 0x08, "e", "KeyE"}, {0x13, 0x15, "r", "KeyR"}, {0x14, 0x17, "t", "KeyT"},
    {0x15, 0x1C, "y", "KeyY"}, {0x16, 0x18, "u", "KeyU"}, {0x17, 0x0C, "i", "KeyI"}, {0x18, 0x12, "o", "KeyO"}, {0x19, 0x13, "p", "KeyP"},
    {0x1A, 0x2F, "bracketleft", "BracketLeft"}, {0x1B, 0x30, "bracketright", "BracketRight"}, {0x1C, 0x28, "Return", "Enter"}, {0x1D, 0xE0, "Control_L", "ControlLeft"},
    {0x1E, 0x04, "a", "KeyA"}, {0x1F, 0x16, "s", "KeyS"}, {0x20, 0x07, "d", "KeyD"}, {0x21, 0x09, "f", "KeyF"}, {0x22, 0x0A, "g", "KeyG"},
    {0x23, 0x0B, "h", "KeyH"}, {0x24, 0x0D, "j", "KeyJ"}, {0x25, 0x0E, "k", "KeyK"}, {0x26, 0x0F, "l", "KeyL"},
    {0x27, 0x33, "semicolon", "Semicolon"}, {0x28, 0x34, "apostrophe", "Quote"}, {0x29, 0x35, "grave", "Backquote"}, {0x2A, 0xE1, "Shift_L", "ShiftLeft"},
    {0x2B, 0x31, "backslash", "Backslash"}, {0x2B, 0x32, "numbersign", nullptr},  // the ISO keyboard's key beside Return
    {0x2C, 0x1D, "z", "KeyZ"}, {0x2D, 0x1B, "x", "KeyX"}, {0x2E, 0x06, "c", "KeyC"}, {0x2F, 0x19, "v", "KeyV"}, {0x30, 0x05, "b", "KeyB"},
    {0x31, 0x11, "n", "KeyN"}, {0x32, 0x10, "m", "KeyM"}, {0x33, 0x36, "comma", "Comma"}, {0x34, 0x37, "period", "Period"}, {0x35, 0x38, "slash", "Slash"},
    {0x36, 0xE5, "Shift_R", "ShiftRight"}, {0x37, 0x55, "KP_Multiply", "NumpadMultiply"}, {0x38, 0xE2, "Alt_L", "AltLeft"}, {0x39, 0x2C, "space", "Space"},
    {0x3A, 0x39, "Caps_Lock", "CapsLock"},
    {0x3B, 0x3A, "F1", "F1"}, {0x3C, 0x3B, "F2", "F2"}, {0x3D, 0x3C, "F3", "F3"}, {0x3E, 0x3D, "F4", "F4"}, {0x3F, 0x3E, "F5", "F5"},
    {0x40, 0x3F, "F6", "F6"}, {0x41, 0x40, "F7", "F7"}, {0x42, 0x41, "F8", "F8"}, {0x43, 0x42, "F9", "F9"}, {0x44, 0x43, "F10", "F10"},
    {0x45, 0x53, "Num_Lock", "NumLock"}, {0x46, 0x47, "Scroll_Lock", "ScrollLock"},
    {0x47, 0x5F, "KP_7 KP_Home", "Numpad7"}, {0x48, 0x60, "KP_8 KP_Up", "Numpad8"}, {0x49, 0x61, "KP_9 KP_Prior", "Numpad9"},
    {0x4A, 0x56, "KP_Subtract", "NumpadSubtract"}, {0x4B, 0x5C, "KP_4 KP_Left", "Numpad4"}, {0x4C, 0x5D, "KP_5 KP_Begin", "Numpad5"},
    {0x4D, 0x5E, "KP_6 KP_Right", "Numpad6"}, {0x4E, 0x57, "KP_Add", "NumpadAdd"}, {0x4F, 0x59, "KP_1 KP_End", "Numpad1"},
    {0x50, 0x5A, "KP_2 KP_Down", "Numpad2"}, {0x51, 0x5B, "KP_3 KP_Next", "Numpad3"}, {0x52, 0x62, "KP_0 KP_Insert", "Numpad0"},
    {0x53, 0x63, "KP_Decimal KP_Delete", "NumpadDecimal"},
    {0x56, 0x64, "less", "IntlBackslash"},  // the ISO keyboard's key beside the left shift
    {0x57, 0x44, "F11", "F11"}, {0x58, 0x45, "F12", "F12"},
    {E0 | 0x1C, 0x58, "KP_Enter", "NumpadEnter"}, {E0 | 0x1D, 0xE4, "Control_R", "ControlRight"}, {E0 | 0x35, 0x54, "KP_Divide", "NumpadDivide"},
    {E0 | 0x38, 0xE6, "Alt_R", "AltRight"},
    {E0 | 0x47, 0x4A, "Home", "Home"}, {E0 | 0x48, 0x52, "Up", "ArrowUp"}, {E0 | 0x49, 0x4B, "Prior Page_Up", "PageUp"},
    {E0 | 0x4B, 0x50, "Left", "ArrowLeft"}, {E0 | 0x4D, 0x4F, "Right", "ArrowRight"}, {E0 | 0x4F, 0x4D, "End", "End"}, {E0 | 0x50, 0x51, "Down", "ArrowDown"},
    {E0 | 0x51, 0x4E, "Next Page_Down", "PageDown"}, {E0 | 0x52, 0x49, "Insert", "Insert"}, {E0 | 0x53, 0x4C, "Delete", "Delete"},
    {E0 | 0x5B, 0xE3, "Super_L", "MetaLeft"}, {E0 | 0x5C, 0xE7, "Super_R", "MetaRight"}, {E0 | 0x5D, 0x65, "Menu", "ContextMenu"},
};

std::vector<std::string> words(const char *text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST(Keys, EveryNameItsMakeCode) {
    for (const Key &k : keyboard)
        for (const std::string &name : words(k.names))
            EXPECT_EQ(runner::key_by_name(name), k.code) << name;
    // not X's names, or not a PC's keys
    for (const char *name : {"", "A", "return", "PageDown", "Page_down", "KP_Enter ", "Print", "Pause", "F13",
                             "Shift", "Alt", "Up_Arrow"})
        EXPECT_EQ(runner::key_by_name(name), 0) << "'" << name << "'";
}

TEST(Keys, EveryUsageItsMakeCode) {
    std::set<int> used;
    for (const Key &k : keyboard) {
        used.insert(k.usage);
        EXPECT_EQ(runner::key_by_usage(k.usage), k.code) << std::hex << "usage 0x" << k.usage << " " << k.names;
    }
    // 0 is SDL's unknown key; the rest no key the PC keyboard has
    for (int usage = 0; usage < 0x200; usage++) {
        if (used.count(usage))
            continue;
        EXPECT_EQ(runner::key_by_usage(usage), 0) << std::hex << "usage 0x" << usage;
    }
}

TEST(Keys, EveryBrowserCodeItsMakeCode) {
    std::vector<std::string> want;
    for (const Key &k : keyboard)
        if (k.browser) {
            want.push_back(k.browser);
            EXPECT_EQ(runner::key_by_browser_code(k.browser), k.code) << k.browser;
        }
    std::vector<std::string> listed = words(runner::browser_key_codes().c_str());
    std::sort(want.begin(), want.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, want) << "the keys the page takes";
    for (const char *code : {"", "KeyQ ", "keya", "Shift", "PrintScreen", "Pause", "F13", "Fn", "Escape\n"})
        EXPECT_EQ(runner::key_by_browser_code(code), 0) << "'" << code << "'";
}

// Every key the page takes from the browser is a key of the PC keyboard,
// the one its X name names.
TEST(Keys, TheBrowsersCodesNameTheKeysOfThePcKeyboard) {
    struct Case {
        const char *browser, *x;
    };
    for (const Case &c :
         {Case{"KeyA", "a"}, Case{"Digit1", "1"}, Case{"Enter", "Return"}, Case{"Space", "space"},
          Case{"ShiftLeft", "Shift_L"}, Case{"ControlRight", "Control_R"}, Case{"MetaLeft", "Super_L"},
          Case{"ArrowUp", "Up"}, Case{"PageDown", "Next"}, Case{"NumpadEnter", "KP_Enter"}, Case{"Numpad7", "KP_7"},
          Case{"Backquote", "grave"}, Case{"IntlBackslash", "less"}, Case{"F12", "F12"}, Case{"ContextMenu", "Menu"}})
        EXPECT_EQ(runner::key_by_browser_code(c.browser), runner::key_by_name(c.x)) << c.browser;
    EXPECT_EQ(runner::key_by_browser_code("AudioVolumeUp"), 0);
    EXPECT_EQ(runner::key_by_browser_code(""), 0);
    std::string list = runner::browser_key_codes() + " ";
    size_t n = 0;
    for (size_t at = 0, space; (space = list.find(' ', at)) != std::string::npos; at = space + 1, n++)
        EXPECT_NE(runner::key_by_browser_code(list.substr(at, space - at)), 0) << list.substr(at, space - at);
    EXPECT_EQ(n, 103u);  // every key of the table, less the Non-US layouts' # key, which the browsers call Backslash
}

} // namespace
