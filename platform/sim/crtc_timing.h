// The beam of the VGA's CRT Controller in virtual time: the dot clock that
// Miscellaneous Output selects, the character width and clock division of
// the Sequencer's Clocking Mode, and the CRT Controller's horizontal and
// vertical totals, display ends and vertical retrace. Input Status 1 reads
// its vertical retrace and display-disabled bits from here.
//
// The beam starts at the first displayed line at power-on and runs on at
// whatever timing the registers hold at the moment of a read.
#ifndef SIM_CRTC_TIMING_H
#define SIM_CRTC_TIMING_H

#include "vga.h"

#include <stdint.h>

namespace sim {

struct CrtcTiming {
    uint32_t dot_hz;         // dots a second, after the Sequencer's division
    uint32_t char_dots;      // 8 or 9
    uint32_t h_total;        // characters a line
    uint32_t h_display;      // characters displayed
    uint32_t v_total;        // lines a frame
    uint32_t v_display;      // lines displayed
    uint32_t retrace_start;  // first line of the vertical retrace
    uint32_t retrace_lines;  // its length, 1 to 16 lines

    uint64_t line_dots() const { return static_cast<uint64_t>(h_total) * char_dots; }
    uint64_t frame_dots() const { return line_dots() * v_total; }
    double frame_hz() const { return static_cast<double>(dot_hz) / static_cast<double>(frame_dots()); }
    double line_ns() const { return 1e9 * static_cast<double>(line_dots()) / dot_hz; }
};

CrtcTiming crtc_timing(const Vga &vga);

// Where the beam is at virtual time ns.
struct BeamPosition {
    uint32_t line;  // 0: first displayed line
    uint32_t dot;   // dot within the line
};
BeamPosition beam(const CrtcTiming &t, uint64_t ns);

// Input Status 1's timing bits at virtual time ns.
uint8_t input_status_1(const Vga &vga, uint64_t ns);

} // namespace sim

#endif
