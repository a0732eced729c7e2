#include "crtc.h"

#include "platform/vga.h"
#include "vga.h"

#include <cstring>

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

const Crtc &crtc_timing(const Vga &v) {
    CrtcCache &c = v.timing;
    CrtcKey key;
    key.misc = v.misc;
    key.clocking = v.seq[SEQ_CLOCKING_MODE];
    std::memcpy(key.crtc, v.crtc, sizeof key.crtc);
    if (!c.known || std::memcmp(&key, &c.key, sizeof key) != 0) {
        c.timing = decode_crtc(v);
        c.key = key;
        c.known = true;
    }
    return c.timing;
}

namespace {
constexpr uint64_t ns_per_s = 1000000000u;
}

// ns = q seconds and r ns: q * dot_hz + r * dot_hz / 10^9 dots, each part
// within 64 bits (r * dot_hz < 10^9 * 2^25).
uint64_t dots_at(const Crtc &t, uint64_t ns) {
    return ns / ns_per_s * t.dot_hz + ns % ns_per_s * t.dot_hz / ns_per_s;
}

uint64_t time_of_dot(const Crtc &t, uint64_t dots) {
    uint64_t q = dots / t.dot_hz, r = dots % t.dot_hz;
    return q * ns_per_s + (r * ns_per_s + t.dot_hz - 1) / t.dot_hz;
}

BeamPosition beam(const Crtc &t, uint64_t ns) {
    uint64_t in_frame = dots_at(t, ns) % t.frame_dots();
    return {static_cast<uint32_t>(in_frame / t.line_dots()), static_cast<uint32_t>(in_frame % t.line_dots())};
}

namespace {

// Input Status 1 with the beam at line, dot.
uint8_t status_at(const Crtc &t, uint32_t line, uint64_t dot) {
    uint8_t v = 0;
    // Lines past the vertical total (a retrace placed beyond it) never come.
    if (line >= t.retrace_start && line - t.retrace_start < t.retrace_lines)
        v |= IS1_VERTICAL_RETRACE;
    if (line >= t.v_display || dot >= static_cast<uint64_t>(t.h_display) * t.char_dots)
        v |= IS1_DISPLAY_DISABLED;
    return v;
}

} // namespace

uint8_t input_status_1(const Vga &vga, uint64_t ns) {
    const Crtc &t = crtc_timing(vga);
    BeamPosition b = beam(t, ns);
    return status_at(t, b.line, b.dot);
}

// The status changes only where a line starts and where its display ends;
// through lines that the display end has passed, only at the retrace's
// first line, the line after it and the frame's first line.
uint64_t input_status_1_change(const Vga &vga, uint64_t ns) {
    const Crtc &t = crtc_timing(vga);
    uint64_t line_dots = t.line_dots(), shown_dots = static_cast<uint64_t>(t.h_display) * t.char_dots;
    uint64_t dots = dots_at(t, ns);
    uint64_t in_frame = dots % t.frame_dots();
    uint64_t at = dots - in_frame;  // the frame's first dot
    uint32_t line = static_cast<uint32_t>(in_frame / line_dots);
    uint64_t dot = in_frame % line_dots;
    uint8_t now = status_at(t, line, dot);
    uint32_t retrace_end = t.retrace_start + t.retrace_lines;
    // two frames' boundaries at most, after which the status repeats
    for (uint32_t k = 0; k < 4 * t.v_total + 8; k++) {
        if (line < t.v_display && dot < shown_dots && shown_dots < line_dots) {
            dot = shown_dots;
        } else {
            uint32_t next = line + 1;
            if (line >= t.v_display) {
                next = t.v_total;
                for (uint32_t l : {t.retrace_start, retrace_end, t.v_display})
                    if (l > line && l < next)
                        next = l;
            }
            line = next;
            dot = 0;
            if (line >= t.v_total) {
                line = 0;
                at += t.frame_dots();
            }
        }
        if (status_at(t, line, dot) != now)
            return time_of_dot(t, at + line * line_dots + dot);
    }
    return UINT64_MAX;
}

} // namespace sim
