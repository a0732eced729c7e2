#include "crtc.h"

#include "platform/vga.h"
#include "wide.h"

namespace sim {

namespace {

// The two crystals of the VGA; Miscellaneous Output bits 2-3 select one
// (values 2 and 3 name a board's external clock, taken as the first).
constexpr uint32_t dot_clocks[4] = {25175000, 28322000, 25175000, 25175000};

} // namespace

Crtc decode_crtc(const Vga &v) {
    const uint8_t *c = v.crtc;
    uint8_t ov = c[CRTC_OVERFLOW], msl = c[CRTC_MAX_SCAN_LINE];
    Crtc t{};
    t.clock_select = (v.misc & MISC_OUTPUT_CLOCK) >> 2;
    t.dot_hz = dot_clocks[t.clock_select];
    if (v.seq[SEQ_CLOCKING_MODE] & SEQ_CLOCKING_MODE_HALF_CLOCK)
        t.dot_hz /= 2;
    t.char_dots = v.seq[SEQ_CLOCKING_MODE] & SEQ_CLOCKING_MODE_8_DOTS ? 8 : 9;
    t.h_total = c[CRTC_HORIZONTAL_TOTAL] + 5u;
    t.h_display = c[CRTC_HORIZONTAL_DISPLAY_END] + 1u;
    t.v_total = (c[CRTC_VERTICAL_TOTAL] | (ov & CRTC_OVERFLOW_VT8) << 8 | (ov & CRTC_OVERFLOW_VT9) << 4) + 2u;
    t.v_display = (c[CRTC_DISPLAY_END] | (ov & CRTC_OVERFLOW_VDE8) << 7 | (ov & CRTC_OVERFLOW_VDE9) << 3) + 1u;
    t.blank_start = c[CRTC_BLANK_START] | (ov & CRTC_OVERFLOW_VBS8) << 5 | (msl & CRTC_MAX_SCAN_LINE_VBS9) << 4;
    t.retrace_start = c[CRTC_RETRACE_START] | (ov & CRTC_OVERFLOW_VRS8) << 6 | (ov & CRTC_OVERFLOW_VRS9) << 2;
    // The retrace ends at the first line whose low four bits equal the
    // end register's: 1 to 16 lines.
    uint32_t lines = (c[CRTC_RETRACE_END] - t.retrace_start) & CRTC_RETRACE_END_LINES;
    t.retrace_lines = lines ? lines : 16;
    t.line_compare = c[CRTC_LINE_COMPARE] | (ov & CRTC_OVERFLOW_LC8) << 4 | (msl & CRTC_MAX_SCAN_LINE_LC9) << 3;
    t.repeat = ((msl & CRTC_MAX_SCAN_LINE_LINES) + 1u) * (msl & CRTC_MAX_SCAN_LINE_DOUBLE ? 2 : 1);
    t.start = static_cast<uint16_t>(c[CRTC_START_HIGH] << 8 | c[CRTC_START_LOW]);
    t.pitch = static_cast<uint16_t>(c[CRTC_OFFSET] * 2);
    if (c[CRTC_UNDERLINE] & CRTC_UNDERLINE_DWORD)
        t.addressing = Crtc::Doubleword;
    else if (!(c[CRTC_MODE_CONTROL] & CRTC_MODE_CONTROL_BYTE))
        t.addressing = Crtc::Word;
    else
        t.addressing = Crtc::Byte;
    t.word_wrap_bit = c[CRTC_MODE_CONTROL] & CRTC_MODE_CONTROL_WRAP ? 15 : 13;
    return t;
}

BeamPosition beam(const Crtc &t, uint64_t ns) {
    uint64_t dots = static_cast<uint64_t>(static_cast<wide>(ns) * t.dot_hz / 1000000000u);
    uint64_t in_frame = dots % t.frame_dots();
    return {static_cast<uint32_t>(in_frame / t.line_dots()), static_cast<uint32_t>(in_frame % t.line_dots())};
}

uint8_t input_status_1(const Vga &vga, uint64_t ns) {
    Crtc t = decode_crtc(vga);
    BeamPosition b = beam(t, ns);
    uint8_t v = 0;
    // Lines past the vertical total (a retrace placed beyond it) never come.
    if (b.line >= t.retrace_start && b.line - t.retrace_start < t.retrace_lines)
        v |= IS1_VERTICAL_RETRACE;
    if (b.line >= t.v_display || b.dot >= static_cast<uint64_t>(t.h_display) * t.char_dots)
        v |= IS1_DISPLAY_DISABLED;
    return v;
}

} // namespace sim
