#include "keyboard_bios.h"

#include "keyboard.h"
#include "machine.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace sim {

namespace {

constexpr uint8_t SHIFT_RIGHT = 0x01, SHIFT_LEFT = 0x02, CTRL = 0x04, ALT = 0x08;
constexpr uint8_t SCROLL_ON = 0x10, NUM_ON = 0x20, CAPS_ON = 0x40, INSERT_ON = 0x80;
constexpr uint8_t LEFT_CTRL_DOWN = 0x01, LEFT_ALT_DOWN = 0x02;
constexpr uint8_t LAST_E0 = 0x02, RIGHT_CTRL_DOWN = 0x04, RIGHT_ALT_DOWN = 0x08, ENHANCED = 0x10;

// The characters of the keys 0x00-0x39 alone and with shift; '\0' where a
// key has none (ctrl, the shifts, alt), also for shift and Tab.
const char plain[0x3A + 1] = "\0\x1b"
                             "1234567890-=\b\t"
                             "qwertyuiop[]\r\0"
                             "asdfghjkl;'`\0\\"
                             "zxcvbnm,./\0*\0 ";
const char shifted[0x3A + 1] = "\0\x1b"
                               "!@#$%^&*()_+\b\0"
                               "QWERTYUIOP{}\r\0"
                               "ASDFGHJKL:\"~\0|"
                               "ZXCVBNM<>?\0*\0 ";
// The keypad 0x47-0x53 as digits, and its words with ctrl.
const char keypad[] = "789-456+1230.";
// Indexed by scan code minus 0x47. key_word returns an entry as it is, grey_word with 0xE0 in the
// low byte: ctrl with the grey key 0x47 gives 0x77E0.
const uint16_t keypad_ctrl[13] = {0x7700, 0x8D00, 0x8400, 0x8E00, 0x7300, 0x8F00, 0x7400,
                                  0x9000, 0x7500, 0x9100, 0x7600, 0x9200, 0x9300};

uint16_t word(uint8_t scan, uint8_t ascii) { return static_cast<uint16_t>(scan << 8 | ascii); }

bool letter(char c) { return c >= 'a' && c <= 'z'; }

// Alt is tested before ctrl throughout, so it wins when both are down; shift and num lock play no
// part for these keys.
uint16_t grey_word(uint8_t scan, uint8_t flags) {
    bool ctrl = flags & CTRL, alt = flags & ALT;
    if (scan == 0x1C)  // the keypad's Enter
        return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
    if (scan == 0x35)  // the keypad's '/'
        return alt ? 0xA400 : ctrl ? 0x9500 : 0xE02F;
    // The three codes left out are the keypad's '-', '5' and '+', which have no grey counterpart.
    if (scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4C && scan != 0x4E) {
        // Key 0x52 with alt gives scan code 0xA2, so the word is 0xA200.
        if (alt)
            return word(static_cast<uint8_t>(scan + 0x50), 0);
        if (ctrl)
            return static_cast<uint16_t>(keypad_ctrl[scan - 0x47] | 0xE0);
        return word(scan, 0xE0);
    }
    return 0;
}

} // namespace

uint16_t key_word(uint16_t code, uint8_t flags) {
    uint8_t scan = static_cast<uint8_t>(code & 0x7F);
    if (code & KEY_EXTENDED)
        return grey_word(scan, flags);
    bool shift = flags & (SHIFT_LEFT | SHIFT_RIGHT), ctrl = flags & CTRL, alt = flags & ALT;
    // F1 is 0x3B and becomes 0x54 with shift, 0x5E with ctrl and 0x68 with alt.
    if (scan >= 0x3B && scan <= 0x44)  // F1-F10
        return word(static_cast<uint8_t>(scan + (alt ? 0x2D : ctrl ? 0x23 : shift ? 0x19 : 0)), 0);
    // F11 is 0x57 and gives 0x85, then 0x87, 0x89 and 0x8B with shift, ctrl and alt; the steps of
    // two leave the codes between them to F12. All lie above 0x84, so standard drops them.
    if (scan == 0x57 || scan == 0x58)  // F11, F12
        return word(static_cast<uint8_t>(scan + 0x2E + (alt ? 6 : ctrl ? 4 : shift ? 2 : 0)), 0);
    if (scan >= 0x47 && scan <= 0x53) {
        char c = keypad[scan - 0x47];
        if (alt)
            return c == '-' || c == '+' ? word(scan, 0) : 0;
        if (ctrl)
            return keypad_ctrl[scan - 0x47];
        if (c == '-' || c == '+')
            return word(scan, static_cast<uint8_t>(c));
        // Shift inverts num lock: a digit results when exactly one of the two is on. The cast is
        // needed because the flag bit is 0x20 while shift is a bool.
        if (static_cast<bool>(flags & NUM_ON) != shift)
            return word(scan, static_cast<uint8_t>(c));
        return word(scan, 0);
    }
    if (scan == 0 || scan > 0x39)
        return 0;
    char c = plain[scan];
    if (c == '\0' && scan != 0x0F)
        return 0;  // ctrl, the shifts, alt
    if (alt) {
        // The top row moves up to its own codes: '1' (0x02) gives 0x78 and '=' (0x0D) gives 0x83.
        if (scan >= 0x02 && scan <= 0x0D)
            return word(static_cast<uint8_t>(scan + 0x76), 0);
        if (scan == 0x0F)
            return 0xA500;
        if (scan == 0x39)
            return 0x3920;
        return word(scan, 0);
    }
    if (ctrl) {
        // Keeping the low five bits makes the control character: 'c' is 0x63 and becomes 0x03, so
        // the word is 0x2E03.
        if (letter(c))
            return word(scan, static_cast<uint8_t>(c & 0x1F));
        switch (scan) {
        case 0x01: return 0x011B;
        case 0x03: return 0x0300;  // ctrl-2: NUL
        case 0x07: return 0x071E;  // ctrl-6
        case 0x0C: return 0x0C1F;  // ctrl--
        case 0x0E: return 0x0E7F;
        case 0x0F: return 0x9400;
        case 0x1A: return 0x1A1B;
        case 0x1B: return 0x1B1D;
        case 0x1C: return 0x1C0A;
        case 0x2B: return 0x2B1C;
        case 0x37: return 0x9600;
        case 0x39: return 0x3920;
        default: return 0;
        }
    }
    // Caps lock inverts shift for letters alone: with it on, shift and 'a' give 'a', while shift
    // and '1' still give '!'.
    bool upper = shift;
    if (letter(c) && (flags & CAPS_ON))
        upper = !upper;
    if (scan == 0x0F)
        return shift ? 0x0F00 : 0x0F09;
    return word(scan, static_cast<uint8_t>(upper ? shifted[scan] : c));
}

namespace {

uint8_t &at(Machine &m, uint32_t a) { return m.memory[a]; }

// A word into the ring at its tail; dropped (false) when the ring is full.
bool put(Machine &m, uint16_t w) {
    uint16_t start = m.memory.word(bda_key_buffer_start), end = m.memory.word(bda_key_buffer_end);
    uint16_t tail = m.memory.word(bda_key_tail);
    uint16_t next = static_cast<uint16_t>(tail + 2);
    if (next >= end)
        next = start;
    if (next == m.memory.word(bda_key_head))
        return false;
    m.memory.set_word(0x400u + tail, w);
    m.memory.set_word(bda_key_tail, next);
    return true;
}

// Down or up: sets or clears bits in a flag byte.
void hold(uint8_t &flags, uint8_t bits, bool down) {
    flags = static_cast<uint8_t>(down ? flags | bits : flags & ~bits);
}

// The keystrokes an enhanced keyboard has and the 84-key keyboard lacks,
// yet whose scan code the 84-key set has: Alt with Esc, Backspace, [ ] Enter
// ; ' ` , . /, Alt with the keypad's * - +, and the keypad's 5 alone (the
// words bracketed as enhanced-only in the IBM keyboard tables, as W. C.
// Parke's "Scan Codes and Keyboard Character Codes" lists them). INT 09h
// stores them with F0h in place of the character, so that INT 16h's
// standard functions can leave them out and the enhanced ones give them
// with 00h.
constexpr uint16_t enhanced_only[] = {0x0100, 0x0E00, 0x1A00, 0x1B00, 0x1C00, 0x2700, 0x2800, 0x2900,
                                      0x3300, 0x3400, 0x3500, 0x3700, 0x4A00, 0x4C00, 0x4E00};
constexpr uint8_t FILL_IN = 0xF0;

uint16_t stored(uint16_t w) {
    for (uint16_t e : enhanced_only)
        if (w == e)
            return static_cast<uint16_t>(w | FILL_IN);
    return w;
}

void keyboard_interrupt(Machine &m) {
    uint8_t code = m.io.in(KBC_DATA, m.clock.ns);
    uint8_t &flags = at(m, bda_shift_flags), &flags2 = at(m, bda_shift_flags2), &flags3 = at(m, bda_keyboard_flags3);
    if (code == 0xE0) {
        flags3 |= LAST_E0;
        m.pic.out(PIC_COMMAND, PIC_EOI);
        return;
    }
    bool grey = flags3 & LAST_E0;
    flags3 &= static_cast<uint8_t>(~LAST_E0);
    bool down = !(code & 0x80);
    uint8_t scan = code & 0x7F;
    switch (scan) {
    case 0x2A:  // left shift; after 0xE0 the keyboard's own shift around a grey key
        if (!grey)
            hold(flags, SHIFT_LEFT, down);
        break;
    case 0x36:
        if (!grey)
            hold(flags, SHIFT_RIGHT, down);
        break;
    case 0x1D:
        hold(grey ? flags3 : flags2, grey ? RIGHT_CTRL_DOWN : LEFT_CTRL_DOWN, down);
        hold(flags, CTRL, (flags2 & LEFT_CTRL_DOWN) || (flags3 & RIGHT_CTRL_DOWN));
        break;
    case 0x38:
        hold(grey ? flags3 : flags2, grey ? RIGHT_ALT_DOWN : LEFT_ALT_DOWN, down);
        hold(flags, ALT, (flags2 & LEFT_ALT_DOWN) || (flags3 & RIGHT_ALT_DOWN));
        break;
    case 0x3A:
    case 0x45:
    case 0x46: {
        uint8_t on = scan == 0x3A ? CAPS_ON : scan == 0x45 ? NUM_ON : SCROLL_ON;
        if (down && !(flags2 & on))
            flags ^= on;  // toggled once per press, not by the keyboard's repeats
        hold(flags2, on, down);
        break;
    }
    default:
        if (!down) {
            if (scan == 0x52)
                hold(flags2, INSERT_ON, false);
            break;
        }
        uint16_t code16 = static_cast<uint16_t>(scan | (grey ? KEY_EXTENDED : 0));
        if (scan == 0x52 && !(flags & (CTRL | ALT)) &&
            (grey || static_cast<bool>(flags & NUM_ON) == static_cast<bool>(flags & (SHIFT_LEFT | SHIFT_RIGHT)))) {
            if (!(flags2 & INSERT_ON))
                flags ^= INSERT_ON;
            hold(flags2, INSERT_ON, true);
        }
        if (uint16_t w = key_word(code16, flags))
            put(m, stored(w));
    }
    m.pic.out(PIC_COMMAND, PIC_EOI);
}

// The words 00h and 01h give: the grey keys as the 84-key keyboard's,
// and 0 for a word that keyboard has no key for (a scan code above 84h, or
// an enhanced-only keystroke marked F0h), which they discard: "on
// extended keyboards, this function discards any extended keystrokes"
// (interrupt list, INT 16h AH=00h).
uint16_t standard(uint16_t w) {
    uint8_t scan = static_cast<uint8_t>(w >> 8), ascii = static_cast<uint8_t>(w);
    if (scan == 0xE0)
        return word(ascii == '/' ? 0x35 : 0x1C, ascii);
    if (scan > 0x84 || (ascii == FILL_IN && scan != 0))
        return 0;
    if (ascii == 0xE0 && scan != 0)
        return word(scan, 0);
    return w;
}

// The words 10h and 11h give: every one, an enhanced-only keystroke with
// its character 00h again.
uint16_t enhanced(uint16_t w) {
    uint8_t scan = static_cast<uint8_t>(w >> 8), ascii = static_cast<uint8_t>(w);
    return ascii == FILL_IN && scan != 0 ? word(scan, 0) : w;
}

void keyboard_service(Machine &m, REGS &regs) {
    uint8_t ah = static_cast<uint8_t>(regs.ax >> 8);
    bool extended = ah & 0x10;
    switch (ah & ~0x10) {
    case 0x00:
    case 0x01:
        for (;;) {
            uint16_t head = m.memory.word(bda_key_head);
            if (head == m.memory.word(bda_key_tail)) {
                if (ah & 0x01) {
                    regs.flags |= 0x0040;
                    return;
                }
                m.interrupts_enabled = true;  // the BIOS waits with interrupts enabled
                m.idle();
                continue;
            }
            uint16_t w = m.memory.word(0x400u + head);
            uint16_t given = extended ? enhanced(w) : standard(w);
            if (given == 0 || (ah & 0x01) == 0) {
                uint16_t next = static_cast<uint16_t>(head + 2);
                if (next >= m.memory.word(bda_key_buffer_end))
                    next = m.memory.word(bda_key_buffer_start);
                m.memory.set_word(bda_key_head, next);
            }
            if (given == 0)
                continue;
            regs.ax = given;
            regs.flags &= static_cast<uint16_t>(~0x0040);
            return;
        }
    case 0x02: {
        uint8_t flags = at(m, bda_shift_flags);
        if (!extended) {
            regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | flags);
            return;
        }
        uint8_t flags2 = at(m, bda_shift_flags2), flags3 = at(m, bda_keyboard_flags3);
        uint8_t held = static_cast<uint8_t>((flags2 & (LEFT_CTRL_DOWN | LEFT_ALT_DOWN | 0x70)) |
                                            (flags3 & (RIGHT_CTRL_DOWN | RIGHT_ALT_DOWN)));
        regs.ax = word(held, flags);
        return;
    }
    case 0x05:
        if (extended)
            return;  // 15h is no function
        // 05h: CX into the ring as a keystroke; AL 00h, or 01h when the
        // ring is full (interrupt list, INT 16h AH=05h)
        regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | (put(m, regs.cx) ? 0x00 : 0x01));
        return;
    default:
        return;
    }
}

} // namespace

void install_keyboard_bios(Machine &m) {
    m.memory.set_word(bda_key_buffer_start, key_buffer_start);
    m.memory.set_word(bda_key_buffer_end, key_buffer_end);
    m.memory.set_word(bda_key_head, key_buffer_start);
    m.memory.set_word(bda_key_tail, key_buffer_start);
    at(m, bda_shift_flags) = 0;
    at(m, bda_shift_flags2) = 0;
    at(m, bda_keyboard_flags3) = ENHANCED;
    m.install_service(0x09, [&m](REGS &) { keyboard_interrupt(m); });
    m.install_service(0x16, [&m](REGS &regs) { keyboard_service(m, regs); });
    // Clears mask bit 1, that is ANDs with 0xFD, and leaves the other lines as they were.
    m.pic.imr &= static_cast<uint8_t>(~(1u << KEYBOARD_IRQ));
}

void key_event(Machine &m, uint16_t code, bool down) {
    m.keyboard.key(code, down, m.scheduler.running);
}

void describe_key_buffer(const Machine &m, StateText &t) {
    t.heading("BIOS keyboard");
    t.line("BIOS shift flags (0040:0017)", "%02X %02X", m.memory[bda_shift_flags], m.memory[bda_shift_flags2]);
    t.line("BIOS keyboard flags (0040:0096)", "%02X", m.memory[bda_keyboard_flags3]);
    uint16_t head = m.memory.word(bda_key_head), tail = m.memory.word(bda_key_tail);
    uint16_t start = m.memory.word(bda_key_buffer_start), end = m.memory.word(bda_key_buffer_end);
    t.line("BIOS key ring head tail", "%04X %04X", head, tail);
    t.line("BIOS key ring start end", "%04X %04X", start, end);
    std::string words;
    // at most the ring's 16 words, whatever a program left in the pointers
    for (int n = 0; head != tail && n < 16; n++) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%04X", words.empty() ? "" : " ", m.memory.word(0x400u + head));
        words += hex;
        head = static_cast<uint16_t>(head + 2);
        if (head >= end || head < start)
            head = start;
    }
    t.line("BIOS keys waiting", "%s", words.empty() ? "none" : words.c_str());
}

} // namespace sim
