// The CRT Controller's registers as the beam, the scanout and the state
// dump read them, decoded once: the dot clock that Miscellaneous Output
// selects with the Sequencer's character width and clock division, the
// horizontal and vertical timing with their Overflow bits, the start
// address, the Offset, Line Compare, Maximum Scan Line and the byte, word
// or doubleword addressing of the address counter.
//
// The beam starts at the first displayed line at power-on and runs on at
// whatever timing the registers hold at the moment of a read; Input
// Status 1 reads its vertical retrace and display-disabled bits from it.
// The adapter keeps its timing decoded (crtc_timing) and decodes it again
// only when one of the registers it comes from has changed.
#ifndef SIM_CRTC_H
#define SIM_CRTC_H

#include <stdint.h>

namespace sim {

struct Vga;

struct Crtc {
    // The dot clock.
    uint32_t clock_select;   // Miscellaneous Output bits 2-3: 0 and 1 the two crystals, 2 and 3 a board's own
    uint32_t dot_hz;         // dots a second, after the Sequencer's division
    uint32_t char_dots;      // 8 or 9
    // Horizontal timing, in characters.
    uint32_t h_total;        // characters a line
    uint32_t h_display;      // characters displayed
    // Vertical timing, in scan lines.
    uint32_t v_total;        // lines a frame
    uint32_t v_display;      // lines displayed
    uint32_t blank_start;    // first blanked line
    uint32_t retrace_start;  // first line of the vertical retrace
    uint32_t retrace_lines;  // its length, 1 to 16 lines
    uint32_t line_compare;   // the scan line after which the address counter starts again at 0
    uint32_t repeat;         // scan lines a character row: Maximum Scan Line + 1, doubled by its bit 7
    // The address counter.
    uint16_t start;          // start address
    uint16_t pitch;          // added at the end of each character row: the Offset in words
    enum Addressing { Byte, Word, Doubleword } addressing;
    uint8_t word_wrap_bit;   // word addressing: the counter bit (13 or 15) that wraps into bit 0

    uint64_t line_dots() const { return static_cast<uint64_t>(h_total) * char_dots; }
    uint64_t frame_dots() const { return line_dots() * v_total; }
    // Scan lines the adapter displays: the display end, cut short by the total.
    uint32_t displayed_lines() const { return v_display < v_total ? v_display : v_total; }
    // The plane offset of address counter value n.
    uint16_t memory_address(uint16_t n) const {
        switch (addressing) {
        case Doubleword: return static_cast<uint16_t>(n << 2 | n >> 14);
        case Word: return static_cast<uint16_t>(n << 1 | ((n >> word_wrap_bit) & 1));
        case Byte: break;
        }
        return n;
    }
};

Crtc decode_crtc(const Vga &vga);

// decode_crtc(vga), kept by the adapter: decoded again only when Misc
// Output, the Sequencer's Clocking Mode or a CRT Controller register has
// changed since the last call, however it was changed.
const Crtc &crtc_timing(const Vga &vga);

// The registers the timing is decoded from, as the adapter keeps them
// beside the timing it decoded.
struct CrtcKey {
    uint8_t misc;
    uint8_t clocking;
    uint8_t crtc[25];
};
struct CrtcCache {
    bool known;
    CrtcKey key;
    Crtc timing;
};

// The address counter through one frame of character rows: the counter
// starts at the start address and moves on by the Offset at the end of
// every character row; after the scan line that Line Compare names it
// starts again at 0 with a new row. for_each_row calls
// row(scan_line, counter, split) for each scan line 0..lines-1 that starts
// a character row of the picture (every repeat-th line), split telling
// that the line lies below the split.
template <class F> void for_each_row(const Crtc &c, uint32_t lines, F row) {
    uint16_t counter = c.start;
    uint32_t scan = 0;  // scan line of the character row
    uint32_t phase = 0;  // s % c.repeat, without a division for each line
    bool split = false;
    for (uint32_t s = 0; s < lines; s++, phase = phase + 1 == c.repeat ? 0 : phase + 1) {
        if (s > 0 && s - 1 == c.line_compare) {
            counter = 0;
            scan = 0;
            split = true;
        } else if (s > 0 && ++scan == c.repeat) {
            scan = 0;
            counter = static_cast<uint16_t>(counter + c.pitch);
        }
        if (phase == 0)
            row(s, counter, split);
    }
}

// Where the beam is at virtual time ns.
struct BeamPosition {
    uint32_t line;  // 0: first displayed line
    uint32_t dot;   // dot within the line
};
BeamPosition beam(const Crtc &c, uint64_t ns);

// Dots of the dot clock from power-on to virtual time ns (rounded down),
// and the first virtual time at which that count has reached dots: no
// arithmetic wider than 64 bits, for any time within 584 years. The one
// time base of Input Status 1 and of the beam's scanout (beam.h), so that
// the two agree.
uint64_t dots_at(const Crtc &c, uint64_t ns);
uint64_t time_of_dot(const Crtc &c, uint64_t dots);

// Input Status 1's timing bits at virtual time ns.
uint8_t input_status_1(const Vga &vga, uint64_t ns);

// The first virtual time after ns at which Input Status 1 reads other than
// at ns, with the registers as they are; UINT64_MAX if it never does.
uint64_t input_status_1_change(const Vga &vga, uint64_t ns);

} // namespace sim

#endif
