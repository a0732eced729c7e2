#include "scanout.h"

#include "crtc.h"

#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sim {

namespace {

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

bool locks(const Crtc &t) {
    if (t.clock_select > 1)
        return false;
    double horizontal = static_cast<double>(t.dot_hz) / static_cast<double>(t.line_dots());
    double vertical = horizontal / t.v_total;
    return horizontal > 30000 && horizontal < 33000 && vertical >= 50 && vertical <= 75;
}

} // namespace

namespace {

// Pixels of n character clocks of the 256-colour mode from CRTC address
// counter value n0 on: four a clock, plane 0 leftmost. With byte
// addressing and no wrap the planes are read as runs, sixteen clocks at a
// time.
void fetch256(const Vga &v, const Crtc &t, uint16_t n0, int n, uint8_t *out) {
    int c = 0;
    if (t.addressing == Crtc::Byte && n0 + n <= 65536) {
        const uint8_t *p0 = v.planes[0] + n0, *p1 = v.planes[1] + n0, *p2 = v.planes[2] + n0,
                      *p3 = v.planes[3] + n0;
#if defined(__SSE2__)
        for (; c + 16 <= n; c += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p0 + c));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p1 + c));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p2 + c));
            __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p3 + c));
            __m128i ab0 = _mm_unpacklo_epi8(a, b), ab1 = _mm_unpackhi_epi8(a, b);
            __m128i de0 = _mm_unpacklo_epi8(d, e), de1 = _mm_unpackhi_epi8(d, e);
            __m128i *o = reinterpret_cast<__m128i *>(out + 4 * c);
            _mm_storeu_si128(o, _mm_unpacklo_epi16(ab0, de0));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(ab0, de0));
            _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(ab1, de1));
            _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(ab1, de1));
        }
#endif
        for (; c < n; c++) {
            out[4 * c] = p0[c];
            out[4 * c + 1] = p1[c];
            out[4 * c + 2] = p2[c];
            out[4 * c + 3] = p3[c];
        }
        return;
    }
    for (; c < n; c++) {
        uint16_t a = t.memory_address(static_cast<uint16_t>(n0 + c));
        for (int k = 0; k < 4; k++)
            out[4 * c + k] = v.planes[k][a];
    }
}

// Pixels of n character clocks of the 16-colour modes: eight a clock, bit
// 7 leftmost, a bit from each plane, through the Attribute Controller.
void fetch16(const Vga &v, const Crtc &t, uint16_t n0, int n, uint8_t *out) {
    for (int c = 0; c < n; c++) {
        uint16_t a = t.memory_address(static_cast<uint16_t>(n0 + c));
        uint8_t p[4] = {v.planes[0][a], v.planes[1][a], v.planes[2][a], v.planes[3][a]};
        for (int k = 0; k < 8; k++) {
            int bit = 7 - k, i = 0;
            for (int pl = 0; pl < 4; pl++)
                i |= ((p[pl] >> bit) & 1) << pl;
            i &= v.ac[0x12] & 0x0F;
            uint8_t pal = v.ac[i] & 0x3F;
            uint8_t value = v.ac[0x10] & 0x80
                                ? static_cast<uint8_t>((v.ac[0x14] & 0x0C) << 4 | (v.ac[0x14] & 0x03) << 4 | (pal & 0x0F))
                                : static_cast<uint8_t>((v.ac[0x14] & 0x0C) << 4 | pal);
            out[c * 8 + k] = static_cast<uint8_t>(value & v.dac_mask);
        }
    }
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
    Crtc t = decode_crtc(v);
    int chars = static_cast<int>(t.h_display);
    f.width = eight_bit ? chars * 4 : chars * 8;

    int lines = static_cast<int>(t.displayed_lines());
    int repeat = static_cast<int>(t.repeat);
    f.scan_lines = lines;
    f.monitor_lines = polarity_lines(v.misc);
    f.in_sync = f.monitor_lines != 0 && locks(t);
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

    // The 256-colour mode's pixel values through the Attribute Controller's
    // palette registers (each nibble) and the PEL mask, as one table.
    uint8_t colour[256];
    bool identity = true;
    for (int i = 0; i < 256; i++) {
        colour[i] = static_cast<uint8_t>(((v.ac[i >> 4] & 0x0F) << 4 | (v.ac[i & 0x0F] & 0x0F)) & v.dac_mask);
        identity = identity && colour[i] == i;
    }
    // Horizontal pixel panning: pixels the picture starts right of its
    // first fetched one; in the 256-colour mode in half pixels.
    int pan = eight_bit ? (v.ac[0x13] >> 1) & 3 : v.ac[0x13] & 7;
    int per_clock = eight_bit ? 4 : 8;
    std::vector<uint8_t> fetched(static_cast<size_t>(chars + 1) * per_clock);

    // Below the split the picture is unpanned when the pixel panning mode
    // says so.
    for_each_row(t, static_cast<uint32_t>(f.height * repeat), [&](uint32_t s, uint16_t row, bool split) {
        if (s >= t.blank_start || s >= t.retrace_start)
            return;  // blank: stays 0
        int shift = split && (v.ac[0x10] & 0x20) ? 0 : pan;
        uint8_t *out = &f.index[static_cast<size_t>(s / t.repeat) * f.width];
        // a panned row takes its last pixels from one clock more
        uint8_t *into = shift ? fetched.data() : out;
        int clocks = shift ? chars + 1 : chars;
        if (eight_bit)
            fetch256(v, t, row, clocks, into);
        else
            fetch16(v, t, row, clocks, into);
        if (shift)
            std::memcpy(out, fetched.data() + shift, static_cast<size_t>(f.width));
        if (eight_bit && !identity)
            for (int x = 0; x < f.width; x++)
                out[x] = colour[out[x]];
    });
    return f;
}

} // namespace sim
