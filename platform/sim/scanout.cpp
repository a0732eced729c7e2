#include "scanout.h"

#include <cstring>

namespace sim {

namespace {

struct Timing {
    int display_end, total, blank_start, retrace_start, line_compare;
};

Timing vertical(const Vga &v) {
    const uint8_t *c = v.crtc;
    uint8_t ov = c[0x07], msl = c[0x09];
    return {
        (c[0x12] | (ov & 0x02) << 7 | (ov & 0x40) << 3) + 1,
        (c[0x06] | (ov & 0x01) << 8 | (ov & 0x20) << 4) + 2,
        c[0x15] | (ov & 0x08) << 5 | (msl & 0x20) << 4,
        c[0x10] | (ov & 0x04) << 6 | (ov & 0x80) << 2,
        c[0x18] | (ov & 0x10) << 4 | (msl & 0x40) << 3,
    };
}

// Memory address of CRTC address counter value n, by the addressing mode.
uint16_t memory_address(const Vga &v, uint16_t n) {
    if (v.crtc[0x14] & 0x40)  // doubleword
        return static_cast<uint16_t>(n << 2 | n >> 14);
    if (!(v.crtc[0x17] & 0x40)) {  // word: bit 13 or 15 wraps into bit 0
        int wrap = v.crtc[0x17] & 0x20 ? 15 : 13;
        return static_cast<uint16_t>(n << 1 | ((n >> wrap) & 1));
    }
    return n;  // byte
}

// A VGA monitor of the time: it takes 350, 400 or 480 lines, told apart by
// the sync polarities, and locks only onto a horizontal rate near 31.5 kHz
// and a vertical rate of 50 to 75 Hz.
int polarity_lines(uint8_t misc) {
    switch (misc & 0xC0) {
    case 0x40: return 400;
    case 0x80: return 350;
    case 0xC0: return 480;
    default: return 0;
    }
}

bool locks(const Vga &v, const Timing &t) {
    int clock_select = (v.misc >> 2) & 3;
    if (clock_select > 1)
        return false;
    double dots = clock_select == 0 ? 25.175e6 : 28.322e6;
    if (v.seq[1] & 0x08)
        dots /= 2;
    double line = (v.crtc[0x00] + 5) * (v.seq[1] & 0x01 ? 8 : 9);
    double horizontal = dots / line, vertical = horizontal / t.total;
    return horizontal > 30000 && horizontal < 33000 && vertical >= 50 && vertical <= 75;
}

} // namespace

uint64_t Frame::hash() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int s : {width, height})
        for (int i = 0; i < 4; i++)
            mix(static_cast<uint8_t>(s >> (8 * i)));
    for (uint8_t b : index)
        mix(b);
    for (auto &c : rgb)
        for (uint8_t b : c)
            mix(b);
    return h;
}

Frame scanout(const Vga &v) {
    Frame f;
    if (!(v.ac[0x10] & 0x01))
        return f;  // text mode: not drawn here
    bool eight_bit = v.ac[0x10] & 0x40;
    int chars = v.crtc[0x01] + 1;
    f.width = eight_bit ? chars * 4 : chars * 8;

    Timing t = vertical(v);
    int lines = t.display_end;
    if (t.total < lines) lines = t.total;
    int repeat = ((v.crtc[0x09] & 0x1F) + 1) * (v.crtc[0x09] & 0x80 ? 2 : 1);
    f.scan_lines = lines;
    f.monitor_lines = polarity_lines(v.misc);
    f.in_sync = f.monitor_lines != 0 && locks(v, t);
    f.height = lines / repeat;
    f.index.assign(static_cast<size_t>(f.width) * f.height, 0);

    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++)
            f.rgb[i][k] = expand6(v.dac[i][k]);

    bool running = f.in_sync && (v.seq[0] & 3) == 3 && !(v.seq[1] & 0x20) && (v.ac_index & 0x20);
    if (!running) {
        std::memset(f.rgb, 0, sizeof f.rgb);
        return f;
    }

    uint16_t start = static_cast<uint16_t>(v.crtc[0x0C] << 8 | v.crtc[0x0D]);
    uint16_t pitch = static_cast<uint16_t>(v.crtc[0x13] * 2);
    uint16_t row = start;
    for (int s = 0; s < f.height * repeat; s++) {
        if (s == t.line_compare)
            row = 0;
        else if (s > 0 && s % repeat == 0)
            row = static_cast<uint16_t>(row + pitch);
        if (s % repeat)
            continue;
        int y = s / repeat;
        bool blank = s >= t.blank_start || s >= t.retrace_start;
        uint8_t *out = &f.index[static_cast<size_t>(y) * f.width];
        for (int c = 0; c < chars; c++) {
            uint16_t a = memory_address(v, static_cast<uint16_t>(row + c));
            uint8_t p[4] = {v.planes[0][a], v.planes[1][a], v.planes[2][a], v.planes[3][a]};
            if (eight_bit) {
                for (int k = 0; k < 4; k++) {
                    uint8_t hi = v.ac[p[k] >> 4] & 0x0F, lo = v.ac[p[k] & 0x0F] & 0x0F;
                    out[c * 4 + k] = blank ? 0 : static_cast<uint8_t>((hi << 4 | lo) & v.dac_mask);
                }
            } else {
                for (int k = 0; k < 8; k++) {
                    int bit = 7 - k, n = 0;
                    for (int pl = 0; pl < 4; pl++)
                        n |= ((p[pl] >> bit) & 1) << pl;
                    n &= v.ac[0x12] & 0x0F;
                    uint8_t pal = v.ac[n] & 0x3F;
                    uint8_t value = v.ac[0x10] & 0x80
                                        ? static_cast<uint8_t>((v.ac[0x14] & 0x0C) << 4 | (v.ac[0x14] & 0x03) << 4 | (pal & 0x0F))
                                        : static_cast<uint8_t>((v.ac[0x14] & 0x0C) << 4 | pal);
                    out[c * 8 + k] = blank ? 0 : static_cast<uint8_t>(value & v.dac_mask);
                }
            }
        }
    }
    return f;
}

} // namespace sim
