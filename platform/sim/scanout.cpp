#include "scanout.h"

#include "crtc.h"
#include "platform/vga.h"

#include <algorithm>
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
    switch (misc & MISC_OUTPUT_POLARITY) {
    case MISC_OUTPUT_400_LINES: return 400;
    case MISC_OUTPUT_350_LINES: return 350;
    case MISC_OUTPUT_480_LINES: return 480;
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
            i &= v.ac[AC_PLANE_ENABLE] & AC_PLANE_ENABLE_PLANES;
            uint8_t pal = v.ac[i] & AC_PALETTE_COLOUR;
            uint8_t select = v.ac[AC_COLOR_SELECT];
            uint8_t value = v.ac[AC_ATTRIBUTE_MODE] & AC_ATTRIBUTE_MODE_P54_SELECT
                                ? static_cast<uint8_t>((select & AC_COLOR_SELECT_76) << 4 |
                                                       (select & AC_COLOR_SELECT_54) << 4 | (pal & AC_PALETTE_LOW))
                                : static_cast<uint8_t>((select & AC_COLOR_SELECT_76) << 4 | pal);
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

namespace {

// Whether a write reached any of the n plane offsets from n0 on, by the
// bits of Vga::written (n0 + n within the planes).
bool written_in(const uint64_t *written, uint32_t n0, uint32_t n) {
    for (uint32_t b = n0 / Vga::written_block, last = (n0 + n - 1) / Vga::written_block; b <= last; b++)
        if (written[b / 64] >> (b % 64) & 1)
            return true;
    return false;
}

// A row of the picture that shows the planes: its pixel row, the address
// counter at its start, the clocks it fetches and its pan.
struct RowFetch {
    uint32_t y;
    uint16_t counter;
    uint16_t clocks;
    uint8_t shift;
};

// How the registers make the picture of the planes.
struct Layout {
    Crtc t;
    bool eight_bit;
    int chars, per_clock;
    uint8_t colour[256];  // pixel value to DAC index: the palette registers and the PEL mask
    bool identity;        // ... each to itself
    std::vector<RowFetch> rows;
};

// One row's pixels into out (f's width of them).
void fetch_row(const Vga &v, const Layout &l, const RowFetch &r, int width, uint8_t *out,
               std::vector<uint8_t> &fetched) {
    if (r.shift)
        fetched.resize(static_cast<size_t>(l.chars + 1) * l.per_clock);
    uint8_t *into = r.shift ? fetched.data() : out;
    if (l.eight_bit)
        fetch256(v, l.t, r.counter, r.clocks, into);
    else
        fetch16(v, l.t, r.counter, r.clocks, into);
    if (r.shift)
        std::memcpy(out, fetched.data() + r.shift, static_cast<size_t>(width));
    if (l.eight_bit && !l.identity)
        for (int x = 0; x < width; x++)
            out[x] = l.colour[out[x]];
}

// The displayed frame into f, and how it was made into l: l.rows empty
// when no row shows the planes (a text mode, a blank screen).
void scan_into(const Vga &v, Frame &f, Layout &l) {
    l.rows.clear();
    if (!(v.ac[AC_ATTRIBUTE_MODE] & AC_ATTRIBUTE_MODE_GRAPHICS)) {
        f = Frame();
        return;  // text mode: not drawn here
    }
    bool eight_bit = v.ac[AC_ATTRIBUTE_MODE] & AC_ATTRIBUTE_MODE_8BIT;
    Crtc t = decode_crtc(v);
    int chars = static_cast<int>(t.h_display);
    f.width = eight_bit ? chars * 4 : chars * 8;

    int lines = static_cast<int>(t.displayed_lines());
    int repeat = static_cast<int>(t.repeat);
    f.scan_lines = lines;
    f.monitor_lines = polarity_lines(v.misc);
    f.in_sync = f.monitor_lines != 0 && locks(t);
    f.height = lines / repeat;
    // every row is fetched or cleared below
    f.index.resize(static_cast<size_t>(f.width) * f.height);

    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++)
            f.rgb[i][k] = expand6(v.dac[i][k]);

    bool running = f.in_sync && (v.seq[SEQ_RESET] & SEQ_RESET_RUNNING) == SEQ_RESET_RUNNING &&
                   !(v.seq[SEQ_CLOCKING_MODE] & SEQ_CLOCKING_MODE_SCREEN_OFF) && (v.ac_index & AC_INDEX_PALETTE_SOURCE);
    if (!running) {
        std::fill(f.index.begin(), f.index.end(), 0);
        std::memset(f.rgb, 0, sizeof f.rgb);
        return;
    }

    l.t = t;
    l.eight_bit = eight_bit;
    l.chars = chars;
    l.per_clock = eight_bit ? 4 : 8;
    // The 256-colour mode's pixel values through the Attribute Controller's
    // palette registers (each nibble) and the PEL mask, as one table.
    l.identity = true;
    for (int i = 0; i < 256; i++) {
        l.colour[i] = static_cast<uint8_t>(((v.ac[i >> 4] & AC_PALETTE_LOW) << 4 | (v.ac[i & 0x0F] & AC_PALETTE_LOW)) & v.dac_mask);
        l.identity = l.identity && l.colour[i] == i;
    }
    // Horizontal pixel panning: pixels the picture starts right of its
    // first fetched one; in the 256-colour mode in half pixels.
    int pan = eight_bit ? (v.ac[AC_HORIZONTAL_PAN] >> 1) & 3 : v.ac[AC_HORIZONTAL_PAN] & AC_HORIZONTAL_PAN_DOTS;
    std::vector<uint8_t> fetched;

    // Below the split the picture is unpanned when the pixel panning mode
    // says so.
    uint32_t y = 0;  // the pixel row: one for each call, in order
    for_each_row(t, static_cast<uint32_t>(f.height * repeat), [&](uint32_t s, uint16_t row, bool split) {
        uint8_t *out = &f.index[y++ * static_cast<size_t>(f.width)];
        if (s >= t.blank_start || s >= t.retrace_start) {
            std::memset(out, 0, static_cast<size_t>(f.width));  // blank
            return;
        }
        int shift = split && (v.ac[AC_ATTRIBUTE_MODE] & AC_ATTRIBUTE_MODE_PAN_SPLIT) ? 0 : pan;
        // a panned row takes its last pixels from one clock more
        RowFetch r = {y - 1, row, static_cast<uint16_t>(shift ? chars + 1 : chars), static_cast<uint8_t>(shift)};
        fetch_row(v, l, r, f.width, out, fetched);
        l.rows.push_back(r);
    });
}

// What of the adapter the picture is made of, besides the planes.
struct Shown {
    uint8_t misc, seq0, seq1, ac_index, dac_mask;
    uint8_t crtc[sizeof Vga::crtc], ac[sizeof Vga::ac], dac[256][3];
};

void shown_by(const Vga &v, Shown &s) {
    s.misc = v.misc, s.seq0 = v.seq[SEQ_RESET], s.seq1 = v.seq[SEQ_CLOCKING_MODE];
    s.ac_index = v.ac_index & AC_INDEX_PALETTE_SOURCE, s.dac_mask = v.dac_mask;
    std::memcpy(s.crtc, v.crtc, sizeof s.crtc);
    std::memcpy(s.ac, v.ac, sizeof s.ac);
    std::memcpy(s.dac, v.dac, sizeof s.dac);
}

} // namespace

Frame scanout(const Vga &v) {
    Frame f;
    Layout l;
    scan_into(v, f, l);
    return f;
}

struct Scanner::State {
    Shown shown;   // the registers of the frame
    Layout layout;  // how they make it
};

Scanner::Scanner() : state_(std::make_unique<State>()) {}
Scanner::~Scanner() = default;

const Frame &Scanner::scan(Vga &vga) {
    Shown now;
    shown_by(vga, now);
    State &s = *state_;
    // the rows to fetch again are known only where the planes are read as
    // runs
    if (valid_ && std::memcmp(&now, &s.shown, sizeof now) == 0 && s.layout.eight_bit &&
        s.layout.t.addressing == Crtc::Byte) {
        std::vector<uint8_t> fetched;
        first_fetched_ = frame_.height, last_fetched_ = 0;
        for (const RowFetch &r : s.layout.rows)
            if (r.counter + r.clocks > 65536 || written_in(vga.written, r.counter, r.clocks)) {
                fetch_row(vga, s.layout, r, frame_.width, &frame_.index[r.y * static_cast<size_t>(frame_.width)],
                          fetched);
                first_fetched_ = std::min(first_fetched_, static_cast<int>(r.y));
                last_fetched_ = std::max(last_fetched_, static_cast<int>(r.y) + 1);
            }
        if (first_fetched_ > last_fetched_)
            first_fetched_ = last_fetched_ = 0;
    } else {
        scan_into(vga, frame_, s.layout);
        s.shown = now;
        valid_ = true;
        first_fetched_ = 0, last_fetched_ = frame_.height;
    }
    scans_++;
    std::memset(vga.written, 0, sizeof vga.written);
    return frame_;
}

int monitor_lines(uint8_t misc) { return polarity_lines(misc); }

bool monitor_locks(const Crtc &t) { return locks(t); }

void fetch_clocks(const Vga &v, const Crtc &t, bool eight_bit, uint16_t n0, int n, uint8_t *out) {
    if (eight_bit)
        fetch256(v, t, n0, n, out);
    else
        fetch16(v, t, n0, n, out);
}

} // namespace sim
