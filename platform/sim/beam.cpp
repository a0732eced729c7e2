#include "beam.h"

#include "platform/vga.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// The plane offsets [low, high] that n character clocks of the address
// counter from counter on fetch: all of them when the run wraps.
void memory_range(const Crtc &t, uint16_t counter, uint32_t clocks, uint32_t &low, uint32_t &high) {
    uint32_t unit = t.addressing == Crtc::Doubleword ? 4 : t.addressing == Crtc::Word ? 2 : 1;
    low = (static_cast<uint32_t>(counter) * unit) & 0xFFFF;
    high = low + (clocks ? clocks - 1 : 0) * unit + unit - 1;
    if (high > 0xFFFF || (unit > 1 && counter * unit > 0xFFFF))
        low = 0, high = 0xFFFF;
}

bool same_colour(const uint8_t *a, const uint8_t *b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Whether n pixels show other colours in b through palette pb than in a
// through pa; one palette: only where the indices differ, eight at a time.
bool colours_differ(const uint8_t *a, const uint8_t *pa, const uint8_t *b, const uint8_t *pb, int n, bool one) {
    for (int x = 0; x < n; x += 8) {
        int m = n - x < 8 ? n - x : 8;
        if (one && m == 8) {
            uint64_t u, v;
            std::memcpy(&u, a + x, 8);
            std::memcpy(&v, b + x, 8);
            if (u == v)
                continue;
        }
        for (int k = x; k < x + m; k++)
            if (!same_colour(pa + 3 * a[k], pb + 3 * b[k]))
                return true;
    }
    return false;
}

} // namespace

Beam::Beam(Vga &vga) : v_(vga) {
    palettes_.push_back({});  // black: the rows of a screen turned off
    black_id_ = 0;
}

Beam::Layout Beam::layout_now() const {
    Layout l{};
    l.dot_hz = t_.dot_hz, l.char_dots = t_.char_dots, l.h_total = t_.h_total, l.v_total = t_.v_total;
    l.lines = t_.displayed_lines();
    l.repeat = t_.repeat;
    l.complete_line = std::max(std::min(t_.retrace_start, t_.v_total), l.lines);
    l.monitor_lines = monitor_lines(v_.misc);
    bool in_sync = l.monitor_lines != 0 && monitor_locks(t_);
    l.kind = !(v_.ac[0x10] & 0x01) ? Kind::Empty : !in_sync ? Kind::Black : Kind::Pixels;
    if (l.kind != Kind::Empty) {
        l.width = static_cast<int>(t_.h_display) * (v_.ac[0x10] & 0x40 ? 4 : 8);
        l.height = static_cast<int>(l.lines / l.repeat);
    }
    return l;
}

void Beam::take_registers() {
    registers_written_ = false;
    Registers r;
    r.misc = v_.misc, r.ac_index = v_.ac_index & 0x20, r.dac_mask = v_.dac_mask;
    r.reset = v_.seq[SEQ_RESET], r.clocking = v_.seq[SEQ_CLOCKING_MODE];
    std::memcpy(r.crtc, v_.crtc, sizeof r.crtc);
    std::memcpy(r.ac, v_.ac, sizeof r.ac);
    bool dac_changed = std::memcmp(v_.dac, dac_, sizeof dac_) != 0;
    if (taken_ && std::memcmp(&r, &registers_, sizeof r) == 0 && !dac_changed)
        return;
    taken_ = true;
    registers_ = r;
    t_ = crtc_timing(v_);
    unsettle(false);
    FetchKey k;
    std::memcpy(k.ac, v_.ac, sizeof k.ac);
    k.dac_mask = v_.dac_mask, k.underline = v_.crtc[CRTC_UNDERLINE], k.mode_control = v_.crtc[CRTC_MODE_CONTROL];
    if (!(k == fetch_) || key_ == 0) {
        fetch_ = k;
        key_++;
        // the 256-colour mode's pixel values through the palette registers
        // (each nibble) and the PEL mask, as one table
        identity_ = true;
        for (int i = 0; i < 256; i++) {
            colour_[i] = static_cast<uint8_t>(((v_.ac[i >> 4] & 0x0F) << 4 | (v_.ac[i & 0x0F] & 0x0F)) & v_.dac_mask);
            identity_ = identity_ && colour_[i] == i;
        }
    }
    if (dac_changed || palettes_.size() < 2) {
        std::memcpy(dac_, v_.dac, sizeof dac_);
        std::array<uint8_t, 768> p;
        for (int i = 0; i < 256; i++)
            for (int c = 0; c < 3; c++)
                p[3 * i + c] = expand6(v_.dac[i][c]);
        palettes_.push_back(p);
        dac_id_ = static_cast<uint16_t>(palettes_.size() - 1);
    }
    Layout l = layout_now();
    if (!(l == layout_)) {
        layout_ = l;
        resync();
    }
}

// The monitor loses the frame under way and locks on at the next.
void Beam::resync() {
    settled_ = false;
    sparse_ = false;
    indexed_ = index_exact_ = false;
    size_t height = layout_.kind == Kind::Pixels ? static_cast<size_t>(layout_.height) : 0;
    rows_.assign(height, Row{});
    pixels_.assign(height * static_cast<size_t>(layout_.width), 0);
    fetched_.resize((t_.h_display + 1) * 8);
    fresh_.resize(static_cast<size_t>(layout_.width));
    stale_.assign((height + 63) / 64, 0);
    changed_low_ = 0, changed_high_ = static_cast<int>(height);
    frame_no_ = dots_at(t_, pos_ns_) / t_.frame_dots() + 1;
    line_ = 0;
    drawing_ = false;
    latched_start_ = t_.start;
    settle_frame_ = frame_no_;
}

// Something shown changed at pos_ns_: the beam draws from where it is
// until every row shows it, the rows writes reached if they alone changed
// something (a whole frame of lines since the last change else).
void Beam::unsettle(bool writes_only) {
    if (settled_) {
        settled_ = false;
        sparse_ = writes_only && layout_.kind == Kind::Pixels;
        uint64_t d = dots_at(t_, pos_ns_);
        uint64_t f = d / t_.frame_dots();
        uint32_t l = static_cast<uint32_t>(d % t_.frame_dots() / t_.line_dots());  // the last line begun
        if (l >= layout_.complete_line) {
            frame_no_ = f + 1;
            drawing_ = false;
            line_ = 0;
        } else {
            frame_no_ = f;
            begin_frame();
            // the lines begun: drawn as they were, the address counter on
            if (sparse_)
                line_ = l + 1;
            for (; line_ <= l; line_++)
                if (line_ < layout_.lines)
                    walk_line(line_);
        }
    } else if (sparse_ && !writes_only) {
        to_full();
    }
    settle_frame_ = std::max(settle_frame_, drawing_ && line_ > 0 ? frame_no_ + 1 : frame_no_);
}

// From drawing the rows writes reached to drawing every line: the address
// counter walked to where the beam is.
void Beam::to_full() {
    sparse_ = false;
    std::fill(stale_.begin(), stale_.end(), 0);
    if (!drawing_)
        return;
    uint32_t l = line_;
    begin_frame();
    for (; line_ < l; line_++)
        if (line_ < layout_.lines)
            walk_line(line_);
}

// range(y, low, high) gives row y's offsets, false for a row that reads
// none.
template <class Range> void Beam::RangeIndex::build(size_t rows, Range range) {
    order.clear(), wide.clear(), lows.clear();
    longest = 0;
    for (size_t y = 0; y < rows; y++) {
        uint32_t low, high;
        if (!range(y, low, high))
            continue;
        if (high - low >= 4096)
            wide.push_back(static_cast<uint16_t>(y));
        else
            order.push_back(static_cast<uint16_t>(y)), longest = std::max(longest, high - low + 1);
    }
    std::vector<std::pair<uint32_t, uint16_t>> by;
    by.reserve(order.size());
    for (uint16_t y : order) {
        uint32_t low, high;
        range(y, low, high);
        by.emplace_back(low, y);
    }
    std::sort(by.begin(), by.end());
    for (size_t i = 0; i < by.size(); i++)
        order[i] = by[i].second, lows.push_back(by[i].first);
}

// f(y) for each row that may read an offset in [low, high] (the caller
// tells exactly).
template <class F> void Beam::RangeIndex::each(uint32_t low, uint32_t high, F f) const {
    size_t from = static_cast<size_t>(
        std::lower_bound(lows.begin(), lows.end(), low >= longest ? low - longest + 1 : 0) - lows.begin());
    for (size_t k = from; k < lows.size() && lows[k] <= high; k++)
        f(order[k]);
    for (uint16_t y : wide)
        f(y);
}

void Beam::take_writes() {
    if (v_.span_count == 0)
        return;
    int spans = v_.span_count;
    uint32_t lows[Vga::spans], highs[Vga::spans];
    for (int i = 0; i < spans; i++)
        lows[i] = v_.span_low[i], highs[i] = v_.span_high[i];
    v_.span_count = 0;
    unsettle(true);
    if (layout_.kind != Kind::Pixels)
        return;
    if (sparse_ && !indexed_)
        index_fetched();
    // the frame under way shows its rows: a row written now is one the
    // beam has passed or one it is still to reach (drawing every line,
    // at the offsets the frame gives it)
    bool displaying = drawing_ && line_ > 0 && line_ < layout_.lines;
    bool planned = displaying && !sparse_;
    for (int i = 0; i < spans; i++) {
        uint32_t low = lows[i], high = highs[i];
        auto fetched = [&](size_t y) {
            Row &r = rows_[y];
            if ((r.mode != RowMode::Fetched && r.mode != RowMode::Stale) || r.high < low || high < r.low)
                return;
            r.mode = RowMode::Stale;
            if (sparse_)
                stale_[y / 64] |= 1ull << (y % 64);
            if (displaying && drawn(y))
                r.behind_in = frame_no_ + 1;
            else if (displaying && sparse_)
                r.ahead_mark = frame_no_ + 1;
        };
        auto ahead = [&](size_t y) {
            Row &r = rows_[y];
            if (!drawn(y) && r.planned_low <= high && low <= r.planned_high)
                r.ahead_mark = frame_no_ + 1;
        };
        if (!sparse_ && !index_exact_) {
            for (size_t y = 0; y < rows_.size(); y++) {
                fetched(y);
                if (planned)
                    ahead(y);
            }
            continue;
        }
        fetched_rows_.each(low, high, fetched);
        if (!sparse_)
            planned_rows_.each(low, high, [&](size_t y) {
                fetched(y);  // a row fetched anew in this frame
                if (planned)
                    ahead(y);
            });
    }
}

void Beam::index_fetched() {
    fetched_rows_.build(rows_.size(), [&](size_t y, uint32_t &low, uint32_t &high) {
        const Row &r = rows_[y];
        low = r.low, high = r.high;
        return r.mode == RowMode::Fetched || r.mode == RowMode::Stale;
    });
    indexed_ = true;
}

void Beam::begin_frame() {
    drawing_ = true;
    line_ = 0;
    counter_ = latched_start_, row_scan_ = 0, split_ = false;
    if (layout_.kind != Kind::Pixels || sparse_)
        return;
    Crtc c = t_;
    c.start = latched_start_;
    size_t y = 0;
    for_each_row(c, layout_.lines, [&](uint32_t, uint16_t counter, bool) {
        if (y < rows_.size()) {
            Row &r = rows_[y++];
            r.planned = counter;
            memory_range(t_, counter, t_.h_display + 1, r.planned_low, r.planned_high);
        }
    });
    planned_rows_.build(rows_.size(), [&](size_t i, uint32_t &low, uint32_t &high) {
        low = rows_[i].planned_low, high = rows_[i].planned_high;
        return true;
    });
    index_fetched();
    index_exact_ = true;
}

// The address counter at scan line s: it starts at the latched start
// address, moves on by the Offset at the end of each character row, and
// after the line Line Compare names starts again at 0.
void Beam::walk_line(uint32_t s) {
    if (s == 0) {
        counter_ = latched_start_, row_scan_ = 0, split_ = false;
    } else if (s - 1 == t_.line_compare) {
        counter_ = 0, row_scan_ = 0, split_ = true;
    } else if (++row_scan_ >= t_.repeat) {
        row_scan_ = 0;
        counter_ = static_cast<uint16_t>(counter_ + t_.pitch);
    }
}

void Beam::draw_line(uint32_t s) {
    walk_line(s);
    if (s % layout_.repeat == 0 && s / layout_.repeat < rows_.size())
        draw_row(static_cast<int>(s / layout_.repeat), s, counter_, split_);
}

// The rows writes reached whose first line is before end, each with the
// fetch it had.
void Beam::draw_stale(uint32_t end) {
    uint32_t lines = std::min(end, layout_.lines);
    size_t first = (line_ + layout_.repeat - 1) / layout_.repeat;
    size_t last = std::min<size_t>((lines + layout_.repeat - 1) / layout_.repeat, rows_.size());
    for (size_t w = first / 64; w < stale_.size() && w * 64 < last; w++)
        while (uint64_t bits = stale_[w] & (~0ull << (w * 64 < first ? first - w * 64 : 0))) {
            size_t y = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
            if (y >= last)
                break;
            stale_[w] &= ~(1ull << (y % 64));
            draw_row(static_cast<int>(y), static_cast<uint32_t>(y * layout_.repeat), rows_[y].counter, rows_[y].split);
        }
    line_ = std::max(line_, end);
}

void Beam::draw_row(int y, uint32_t s, uint16_t counter, bool split) {
    Row &r = rows_[static_cast<size_t>(y)];
    int width = layout_.width;
    // a row's bytes: the layout's width is never negative
    size_t row_bytes = static_cast<size_t>(static_cast<unsigned>(width));
    uint8_t *out = &pixels_[static_cast<size_t>(y) * row_bytes];
    bool changed = false;
    uint16_t dac = dac_id_;
    bool running = (v_.seq[0] & 3) == 3 && !(v_.seq[1] & 0x20) && (v_.ac_index & 0x20);
    if (!running) {
        dac = black_id_;
        if (r.mode != RowMode::Black) {
            std::memset(out, 0, static_cast<size_t>(width));
            r.mode = RowMode::Black;
            changed = true;
        }
    } else if (s >= t_.blank_start || s >= t_.retrace_start) {
        if (r.mode != RowMode::Blank) {
            std::memset(out, 0, static_cast<size_t>(width));
            r.mode = RowMode::Blank;
            changed = true;
        }
    } else {
        bool eight_bit = v_.ac[0x10] & 0x40;
        // Horizontal pixel panning, in half pixels in the 256-colour mode;
        // below the split none when the pixel panning mode says so.
        int pan = eight_bit ? (v_.ac[0x13] >> 1) & 3 : v_.ac[0x13] & 7;
        uint8_t shift = static_cast<uint8_t>(split && (v_.ac[0x10] & 0x20) ? 0 : pan);
        uint16_t clocks = static_cast<uint16_t>(shift ? t_.h_display + 1 : t_.h_display);
        bool same_fetch = r.mode == RowMode::Fetched && r.counter == counter && r.shift == shift &&
                          r.clocks == clocks && r.key == key_;
        if (!same_fetch) {
            // the same memory fetched again after writes while a frame
            // showed it: what they changed in the row's colours
            bool check = r.mode == RowMode::Stale && r.counter == counter && r.shift == shift &&
                         r.clocks == clocks && r.key == key_ &&
                         (r.ahead_mark == frame_no_ + 1 || r.behind_in == frame_no_);
            uint8_t *to = check ? fresh_.data() : out;
            uint8_t *into = shift ? fetched_.data() : to;
            fetch_clocks(v_, t_, eight_bit, counter, clocks, into);
            if (shift)
                std::memcpy(to, fetched_.data() + shift, row_bytes);
            if (eight_bit && !identity_)
                for (int x = 0; x < width; x++)
                    to[x] = colour_[to[x]];
            if (check) {
                bool differs = colours_differ(out, palettes_[r.dac].data(), to, palettes_[dac].data(), width,
                                              r.dac == dac);
                std::memcpy(out, to, row_bytes);
                if (differs && r.behind_in == frame_no_ && r.ahead_in == frame_no_)
                    torn_before(y);
                if (differs && r.ahead_mark == frame_no_ + 1)
                    r.ahead_in = frame_no_ + 1;
            }
            fetches_++;
            if (r.counter != counter || r.clocks != clocks || r.mode != RowMode::Stale)
                indexed_ = false;
            uint32_t low, high;
            memory_range(t_, counter, clocks, low, high);
            if (low < r.planned_low || high > r.planned_high)
                index_exact_ = false;  // not where the frame was to give it
            r.mode = RowMode::Fetched;
            r.counter = counter, r.shift = shift, r.clocks = clocks, r.key = key_, r.split = split;
            memory_range(t_, counter, clocks, r.low, r.high);
            changed = true;
        }
    }
    if (r.dac != dac) {
        r.dac = dac;
        changed = true;
    }
    if (changed) {
        changed_low_ = std::min(changed_low_, y);
        changed_high_ = std::max(changed_high_, y + 1);
    }
}

void Beam::complete() {
    frames_++;
    completed_no_ = frame_no_;
    frame_ns_ = time_of_dot(t_, line_start_dot(frame_no_, layout_.complete_line));
    int height = static_cast<int>(rows_.size());
    if (layout_.kind != Kind::Pixels) {
        Frame f = scanout(v_);
        bool same = f.width == shown_.width && f.height == shown_.height && f.in_sync == shown_.in_sync &&
                    f.index == shown_.index && std::memcmp(f.rgb, shown_.rgb, sizeof f.rgb) == 0;
        if (!same) {
            shown_ = std::move(f);
            changes_++;
            first_changed_ = 0, last_changed_ = shown_.height;
        }
        shown_flat_ = false;
        settled_ = true;
        return;
    }
    bool one_palette = true;
    if (!sparse_)
        for (const Row &r : rows_)
            one_palette = one_palette && r.dac == rows_[0].dac;
    bool resized = shown_.width != layout_.width || shown_.height != height || !shown_.in_sync;
    shown_.width = layout_.width, shown_.height = height;
    shown_.scan_lines = static_cast<int>(layout_.lines), shown_.monitor_lines = layout_.monitor_lines;
    shown_.in_sync = true;
    int first = 0, last = 0;
    uint8_t rgb[256][3];
    std::memcpy(rgb, shown_.rgb, sizeof rgb);
    if (!one_palette) {
        // the frame before may have been of one palette: every row anew
        std::vector<uint8_t> before = shown_.index;
        flatten(pixels_, shown_);
        first = 0, last = before == shown_.index ? 0 : height;
        shown_flat_ = true;
    } else {
        if (resized || shown_flat_) {
            shown_.index = pixels_;
            first = 0, last = height;
        } else if (changed_low_ < changed_high_) {
            size_t w = static_cast<size_t>(layout_.width);
            std::memcpy(&shown_.index[changed_low_ * w], &pixels_[changed_low_ * w],
                        static_cast<size_t>(changed_high_ - changed_low_) * w);
            first = changed_low_, last = changed_high_;
        }
        std::memcpy(shown_.rgb, palettes_[height ? rows_[0].dac : dac_id_].data(), sizeof shown_.rgb);
        shown_flat_ = false;
    }
    if (resized || first < last || std::memcmp(rgb, shown_.rgb, sizeof rgb) != 0) {
        changes_++;
        first_changed_ = first, last_changed_ = last;
    }
    changed_low_ = height, changed_high_ = 0;
    if (sparse_) {
        // settled once no row the writes reached is left to draw again
        bool left = false;
        for (uint64_t w : stale_)
            left = left || w;
        settled_ = !left;
        sparse_ = left;
        return;
    }
    if (palettes_.size() > 2)
        compact_palettes();
    if (frame_no_ >= settle_frame_)
        settled_ = true;
}

// The frame before the one under way showed row y being drawn: written
// before the beam reached it and after, each time changing its colours.
void Beam::torn_before(int y) {
    if (last_torn_ == frame_no_ || completed_no_ + 1 != frame_no_)
        return;
    last_torn_ = frame_no_;
    if (torn_frames_++ == 0)
        first_torn_ns_ = frame_ns_, first_torn_row_ = y;
    if (torn)
        torn(frame_ns_, y);
}

// The palettes rows use, the DAC as it is and black: the others dropped.
void Beam::compact_palettes() {
    std::vector<int> to(palettes_.size(), -1);
    std::vector<std::array<uint8_t, 768>> kept;
    auto keep = [&](uint16_t id) {
        if (to[id] < 0) {
            to[id] = static_cast<int>(kept.size());
            kept.push_back(palettes_[id]);
        }
        return static_cast<uint16_t>(to[id]);
    };
    black_id_ = keep(black_id_);
    for (Row &r : rows_)
        r.dac = keep(r.dac);
    dac_id_ = keep(dac_id_);
    palettes_ = std::move(kept);
}

// A frame drawn with several palettes into shown_ as one: each pixel's
// index kept where the most used palette gives it its colour, else an
// index no pixel needs for that palette's colour takes it on (the
// nearest colour when none is left).
void Beam::flatten(const std::vector<uint8_t> &pixels, Frame &into) {
    size_t w = static_cast<size_t>(layout_.width);
    std::vector<int> uses(palettes_.size(), 0);
    for (const Row &r : rows_)
        uses[r.dac]++;
    uint16_t base = static_cast<uint16_t>(std::max_element(uses.begin(), uses.end()) - uses.begin());
    uint8_t table[256][3];
    std::memcpy(table, palettes_[base].data(), sizeof table);
    // keep[id * 256 + i]: palette id gives index i the base's colour
    std::vector<uint8_t> keep(palettes_.size() * 256, 2);
    auto kept = [&](uint16_t id, uint8_t i) {
        uint8_t &k = keep[id * 256u + i];
        if (k == 2)
            k = id == base || same_colour(palettes_[id].data() + 3 * i, table[i]);
        return k == 1;
    };
    // the indices pixels keep: no other colour may take them
    bool fixed[256] = {};
    for (size_t y = 0; y < rows_.size(); y++) {
        uint16_t id = rows_[y].dac;
        const uint8_t *p = &pixels[y * w];
        for (size_t x = 0; x < w; x++)
            if (id == base || kept(id, p[x]))
                fixed[p[x]] = true;
    }
    auto place = [&](const uint8_t *c) {
        for (int j = 0; j < 256; j++)
            if (fixed[j] && same_colour(table[j], c))
                return j;
        for (int j = 0; j < 256; j++)
            if (!fixed[j]) {
                std::memcpy(table[j], c, 3);
                fixed[j] = true;
                return j;
            }
        int best = 0;
        long best_d = 1L << 30;
        for (int j = 0; j < 256; j++) {
            long d = 0;
            for (int k = 0; k < 3; k++)
                d += (table[j][k] - c[k]) * (table[j][k] - c[k]);
            if (d < best_d)
                best = j, best_d = d;
        }
        return best;
    };
    remap_.assign(palettes_.size() * 256, -1);
    into.index.resize(rows_.size() * w);
    for (size_t y = 0; y < rows_.size(); y++) {
        uint16_t id = rows_[y].dac;
        const uint8_t *p = &pixels[y * w];
        uint8_t *out = &into.index[y * w];
        if (id == base) {
            if (out != p)
                std::memcpy(out, p, w);
            continue;
        }
        for (size_t x = 0; x < w; x++) {
            int16_t &m = remap_[id * 256u + p[x]];
            if (m < 0)
                m = static_cast<int16_t>(kept(id, p[x]) ? p[x] : place(palettes_[id].data() + 3 * p[x]));
            out[x] = static_cast<uint8_t>(m);
        }
    }
    std::memcpy(into.rgb, table, sizeof table);
}

Frame Beam::picture_now(uint64_t ns) {
    catch_up(ns);
    Frame f = scanout(v_);
    if (layout_.kind != Kind::Pixels || f.width != layout_.width || f.height != static_cast<int>(rows_.size()) ||
        !f.in_sync)
        return f;
    // one palette for every row: the DAC as it is now
    bool one = true;
    for (const Row &r : rows_)
        one = one && r.dac == rows_[0].dac;
    if (!one)
        flatten(f.index, f);
    return f;
}

// Frames completed in (from_ns, to_ns] while nothing changes: counted.
void Beam::count_frames(uint64_t from_ns, uint64_t to_ns) {
    uint64_t fd = t_.frame_dots(), off = static_cast<uint64_t>(layout_.complete_line) * t_.line_dots();
    uint64_t before = (dots_at(t_, from_ns) + fd - off) / fd, after = (dots_at(t_, to_ns) + fd - off) / fd;
    if (after > before) {
        frames_ += after - before;
        frame_ns_ = time_of_dot(t_, (after - 1) * fd + off);
    }
}

void Beam::set_next(uint64_t ns) {
    uint64_t ld = t_.line_dots();
    next_ns_ = time_of_dot(t_, (dots_at(t_, ns) / ld + 1) * ld);
}

void Beam::advance(uint64_t ns) {
    ns = std::max(ns, pos_ns_);
    if (registers_written_)
        take_registers();
    take_writes();
    uint64_t from = pos_ns_;
    while (!settled_) {
        uint64_t d = dots_at(t_, ns);
        if (!drawing_) {
            if (d < line_start_dot(frame_no_, 0))
                break;
            begin_frame();
        }
        uint64_t f0 = line_start_dot(frame_no_, 0);
        uint64_t begun = (d - f0) / t_.line_dots();  // the last line begun, maybe of a later frame
        uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(begun + 1, layout_.complete_line));
        if (layout_.kind != Kind::Pixels)
            line_ = std::max(line_, end);
        else if (sparse_)
            draw_stale(end);
        for (; line_ < end; line_++)
            if (line_ < layout_.lines)
                draw_line(line_);
        if (begun < layout_.complete_line)
            break;
        complete();
        // the start address, taken at the start of the vertical retrace
        latched_start_ = t_.start;
        drawing_ = false;
        frame_no_++;
        from = frame_ns_;
    }
    if (settled_)
        count_frames(from, ns);
    pos_ns_ = ns;
    set_next(ns);
}

uint64_t Beam::next_frame_ns(uint64_t ns) const {
    uint64_t fd = t_.frame_dots(), off = static_cast<uint64_t>(layout_.complete_line) * t_.line_dots();
    uint64_t k = (dots_at(t_, ns) + fd - off) / fd;  // the next completion's frame
    return time_of_dot(t_, k * fd + off);
}

uint64_t Beam::frame_period_ns() const {
    return time_of_dot(t_, t_.frame_dots());
}

} // namespace sim
