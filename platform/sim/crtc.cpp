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
    t.clock_select = (v.misc >> 2) & 3;
    t.dot_hz = dot_clocks[t.clock_select];
    if (v.seq[SEQ_CLOCKING_MODE] & 0x08)  // dot clock divided by two
        t.dot_hz /= 2;
    t.char_dots = v.seq[SEQ_CLOCKING_MODE] & 0x01 ? 8 : 9;
    t.h_total = c[CRTC_HORIZONTAL_TOTAL] + 5u;
    t.h_display = c[CRTC_HORIZONTAL_DISPLAY_END] + 1u;
    t.v_total = (c[CRTC_VERTICAL_TOTAL] | (ov & 0x01) << 8 | (ov & 0x20) << 4) + 2u;
    t.v_display = (c[CRTC_DISPLAY_END] | (ov & 0x02) << 7 | (ov & 0x40) << 3) + 1u;
    t.blank_start = c[CRTC_BLANK_START] | (ov & 0x08) << 5 | (msl & 0x20) << 4;
    t.retrace_start = c[CRTC_RETRACE_START] | (ov & 0x04) << 6 | (ov & 0x80) << 2;
    // The retrace ends at the first line whose low four bits equal the
    // end register's: 1 to 16 lines.
    uint32_t lines = (c[CRTC_RETRACE_END] - t.retrace_start) & 0x0F;
    t.retrace_lines = lines ? lines : 16;
    t.line_compare = c[CRTC_LINE_COMPARE] | (ov & 0x10) << 4 | (msl & 0x40) << 3;
    t.repeat = ((msl & 0x1F) + 1u) * (msl & 0x80 ? 2 : 1);
    t.start = static_cast<uint16_t>(c[CRTC_START_HIGH] << 8 | c[CRTC_START_LOW]);
    t.pitch = static_cast<uint16_t>(c[CRTC_OFFSET] * 2);
    if (c[CRTC_UNDERLINE] & 0x40)
        t.addressing = Crtc::Doubleword;
    else if (!(c[CRTC_MODE_CONTROL] & 0x40))
        t.addressing = Crtc::Word;
    else
        t.addressing = Crtc::Byte;
    t.word_wrap_bit = c[CRTC_MODE_CONTROL] & 0x20 ? 15 : 13;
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
