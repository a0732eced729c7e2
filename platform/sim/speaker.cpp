/*
 * Turns port writes into a list of signal pieces and works out levels, edges and samples from that
 * list on demand. A write that matters updates the counter's fields, and changed then freezes them
 * into a piece through channel_piece, so later writes do not alter the past. edges walks the
 * pieces with level_at and next_change, and render averages those edges over sample intervals. The
 * walk relies on pieces being in time order, so writes must come with times that do not run
 * backwards.
 */
#include "speaker.h"

#include "timer.h"

#include <algorithm>

namespace sim {

namespace {

__extension__ typedef unsigned __int128 wide;

// The first ns at which k input clocks have passed since epoch.
uint64_t clock_ns(uint64_t epoch, uint64_t k) {
    // Rounded up to match the rounding down in clocks_at: clock 1 falls at 838.1 ns, so this gives
    // 839, where clocks_at first returns 1. The 128-bit product is needed because k * 1000000000
    // passes 64 bits after about 4.3 hours of clocks.
    return epoch + static_cast<uint64_t>((static_cast<wide>(k) * 1000000000u + timer_input_hz - 1) / timer_input_hz);
}

// The input clocks passed since epoch by ns.
uint64_t clocks_at(uint64_t epoch, uint64_t ns) {
    return ns <= epoch ? 0 : static_cast<uint64_t>(static_cast<wide>(ns - epoch) * timer_input_hz / 1000000000u);
}

using Piece = Speaker::Piece;

bool level_at(const Piece &p, uint64_t ns) {
    switch (p.kind) {
    case Piece::Constant: return p.level;
    case Piece::Periodic: return clocks_at(p.epoch, ns) % p.period < p.high;
    case Piece::Edges: {
        uint64_t c = clocks_at(p.epoch, ns);
        bool l = p.level;
        // Each edge already reached flips the level, so two edges make a pulse: with 100 and 101
        // and a high start, the level is low during clock 100 only.
        for (uint32_t e : p.edge)
            if (e && c >= e)
                l = !l;
        return l;
    }
    }
    return false;
}

// The next change of p's level after ns (strictly), or UINT64_MAX.
uint64_t next_change(const Piece &p, uint64_t ns) {
    switch (p.kind) {
    case Piece::Constant: return UINT64_MAX;
    case Piece::Periodic: {
        uint64_t c = clocks_at(p.epoch, ns);
        uint64_t phase = c % p.period, base = c - phase;
        // In the high part the next change is the fall, otherwise it is the start of the next
        // period. With period 5 and high 3, clock 1 leads to 3 and clock 4 leads to 5. As k is
        // beyond the clocks passed by ns, the result is later than ns, which keeps the loop in
        // edges moving forward.
        uint64_t k = phase < p.high ? base + p.high : base + p.period;
        return clock_ns(p.epoch, k);
    }
    case Piece::Edges:
        for (uint32_t e : p.edge)
            if (e && clock_ns(p.epoch, e) > ns)
                return clock_ns(p.epoch, e);
        return UINT64_MAX;
    }
    return UINT64_MAX;
}

} // namespace

// The channel's output as a piece from ns on.
static Piece channel_piece(const Speaker &s, uint64_t ns) {
    // Starts as a constant high, which is what remains when a case below breaks off early: modes 1
    // and 5 before their trigger, modes 2 and 3 with the gate low.
    Piece p{ns, Piece::Constant, true, s.epoch_ns, 0, 0, {0, 0}};
    bool gate = s.control & SPEAKER_GATE;
    if (!s.loaded) {
        // Between a control word and its count the output rests low in mode 0 and high in the
        // others.
        p.level = s.mode != 0;
        return p;
    }
    switch (s.mode) {
    case 0:
        p.kind = Piece::Edges;
        p.level = false;
        p.edge[0] = s.reload;
        break;
    case 1:
    case 5:
        if (!s.triggered)
            break;
        p.kind = Piece::Edges;
        p.level = s.mode == 5;
        p.edge[0] = s.reload;
        p.edge[1] = s.mode == 5 ? s.reload + 1 : 0;
        break;
    case 4:
        p.kind = Piece::Edges;
        p.edge[0] = s.reload;
        p.edge[1] = s.reload + 1;
        break;
    case 2:
    case 3:
        if (!gate || s.reload < 2)
            break;
        p.kind = Piece::Periodic;
        p.period = s.reload;
        // Mode 2 is low for the last clock only; mode 3 gives an odd count's extra clock to the
        // high part, so 5 becomes 3 high and 2 low.
        p.high = s.mode == 2 ? s.reload - 1 : (s.reload + 1) / 2;
        break;
    }
    return p;
}

bool Speaker::out2(uint64_t ns) const { return level_at(channel_piece(*this, ns), ns); }

void Speaker::changed(uint64_t ns) {
    // With the data bit clear the cone rests whatever the channel does, so the piece is a constant
    // low.
    Piece p = control & SPEAKER_DATA ? channel_piece(*this, ns) : Piece{ns, Piece::Constant, false, 0, 0, 0, {0, 0}};
    // A second change in the same nanosecond replaces the first, so no piece has zero length.
    if (!pieces.empty() && pieces.back().ns == ns)
        pieces.back() = p;
    else
        pieces.push_back(p);
}

bool Speaker::sounded() const {
    // Only pieces still in the list are looked at, so what forget_before dropped no longer counts.
    for (const Piece &p : pieces)
        if (p.kind != Piece::Constant || p.level)
            return true;
    return false;
}

std::vector<std::pair<uint64_t, bool>> Speaker::edges(uint64_t from, uint64_t to, bool *start_level) const {
    std::vector<std::pair<uint64_t, bool>> out;
    // the piece in force at from
    size_t i = 0;
    // Stops at the last piece that starts no later than from.
    while (i + 1 < pieces.size() && pieces[i + 1].ns <= from)
        i++;
    bool level = pieces[i].ns <= from && level_at(pieces[i], from);
    if (start_level)
        *start_level = level;
    uint64_t t = from;
    for (size_t first = i; i < pieces.size() && t < to; i++) {
        const Piece &p = pieces[i];
        uint64_t end = i + 1 < pieces.size() ? std::min(pieces[i + 1].ns, to) : to;
        if (i > first) {
            t = p.ns;
            bool l = level_at(p, t);
            // A new piece is an edge only if its level differs from the one before; a write that
            // leaves the level alone adds nothing.
            if (l != level)
                out.push_back({t, l});
            level = l;
        }
        // A change falling exactly on end is left out here, since from that moment the next piece
        // decides the level.
        for (uint64_t next = next_change(p, t); next < end; next = next_change(p, next)) {
            level = level_at(p, next);
            out.push_back({next, level});
        }
        t = end;
    }
    return out;
}

std::vector<float> Speaker::render(uint64_t from, uint32_t rate, size_t count) const {
    std::vector<float> samples(count);
    // Each boundary is computed from the start and not from its neighbour, so rounding does not
    // build up: at 44100 Hz the intervals are 22675 or 22676 ns long.
    auto boundary = [&](size_t i) { return from + static_cast<uint64_t>(static_cast<wide>(i) * 1000000000u / rate); };
    bool level = false;
    std::vector<std::pair<uint64_t, bool>> e = edges(from, boundary(count), &level);
    size_t k = 0;
    for (size_t i = 0; i < count; i++) {
        uint64_t a = boundary(i), b = boundary(i + 1), t = a, high = 0;
        // k and level carry over from sample to sample, so the edges are passed through once. In
        // an interval of 22675 ns, a rise 10000 ns in leaves 12675 ns high, a sample of about
        // 0.56.
        for (; k < e.size() && e[k].first < b; k++) {
            if (level)
                high += e[k].first - t;
            t = e[k].first;
            level = e[k].second;
        }
        if (level)
            high += b - t;
        samples[i] = b > a ? static_cast<float>(static_cast<double>(high) / static_cast<double>(b - a)) : 0.0f;
    }
    return samples;
}

void Speaker::forget_before(uint64_t ns) {
    size_t i = 0;
    // The piece in force at ns is kept even though it began earlier, because edges needs it for
    // the level there.
    while (i + 1 < pieces.size() && pieces[i + 1].ns <= ns)
        i++;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i));
}

uint16_t Speaker::count(uint64_t ns) const {
    if (!loaded)
        return static_cast<uint16_t>(reload);
    uint64_t c = clocks_at(epoch_ns, ns);
    // Runs from reload down to 1 and then starts over; a full 65536 does not fit 16 bits and reads
    // as 0.
    return static_cast<uint16_t>(reload - c % reload);
}

void Speaker::control_word(uint8_t value, uint64_t ns) {
    if (!PitCounter::control_word(value, count(ns)))
        return;
    loaded = triggered = false;
    changed(ns);
}

void Speaker::out(uint16_t port, uint8_t value, uint64_t ns) {
    if (port == SYSTEM_CONTROL) {
        uint8_t old = control;
        control = value & 0x0F;
        // Only a rise of the gate restarts the count; writing the port again with the gate already
        // open leaves the phase of the tone alone.
        if (!(old & SPEAKER_GATE) && (control & SPEAKER_GATE) && mode != 0 && mode != 4) {
            triggered = true;  // modes 1 and 5 start, 2 and 3 start their count afresh
            epoch_ns = ns;
        }
        if ((old ^ control) & (SPEAKER_GATE | SPEAKER_DATA))
            changed(ns);
        return;
    }
    uint32_t v;
    if (!write_byte(value, &v))
        return;
    reload = v ? v : 65536;
    loaded = true;
    // A new count makes modes 1 and 5 wait for another rise of the gate.
    triggered = false;
    epoch_ns = ns;
    changed(ns);
}

uint8_t Speaker::in(uint16_t port, uint64_t ns) {
    // Bit 4 is the parity of the refresh periods passed: clear at 0 ns, set at 20000 ns, clear
    // again at 40000 ns.
    if (port == SYSTEM_CONTROL)
        return static_cast<uint8_t>(control | ((ns / refresh_toggle_ns) & 1 ? 0x10 : 0) | (out2(ns) ? SPEAKER_OUT2 : 0));
    return read_byte(count(ns));
}

RegisterName speaker_register_name(const PortAccess &a) {
    RegisterName r;
    r.name = a.port == PIT_CHANNEL2 ? "PIT channel 2" : a.port == SYSTEM_CONTROL ? "system control (speaker)" : nullptr;
    return r;
}

void attach(Speaker &speaker, IoTable &io) {
    PortHandler h;
    // Both ports share this handler, and in and out tell them apart by number. It holds a plain
    // pointer, so the speaker must stay in place while the table is in use.
    h.device = &speaker;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Speaker *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t ns) { static_cast<Speaker *>(d)->out(port, value, ns); };
    h.name = speaker_register_name;
    io.attach(PIT_CHANNEL2, h);
    io.attach(SYSTEM_CONTROL, h);
}

} // namespace sim
