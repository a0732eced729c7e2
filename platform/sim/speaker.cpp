/*
 * Keeps the speaker's signal as a list of dated pieces and works out edges and samples from it on
 * demand. A port write stores the control bits, passes the gate to channel 2 and calls changed()
 * when the data bit moved; changed() records the piece in force from that moment. edges() walks
 * the pieces and render() averages the edges. The searches rely on a list that is in order of time
 * and not empty.
 */
#include "speaker.h"

#include "platform/ports.h"
#include "wide.h"

#include <algorithm>

namespace sim {

bool Speaker::out2(uint64_t ns) const { return pit && pit->channel[2].out(ns); }

void Speaker::changed(uint64_t ns) {
    // With the data bit clear or no timer connected, the piece is constant low whatever the
    // channel does.
    Piece p = control & SC_SPEAKER_DATA && pit ? pit->channel[2].wave(ns) : Piece{ns, Piece::Constant, false, 0, 0, 0, {0, 0}};
    // Changes in the same nanosecond leave one piece, the latest: a write that moves both gate and
    // data bit can come here twice.
    if (!pieces.empty() && pieces.back().ns == ns)
        pieces.back() = p;
    else
        pieces.push_back(p);
}

bool Speaker::sounded() const {
    for (const Piece &p : pieces)
        if (p.kind != Piece::Constant || p.level)
            return true;
    return false;
}

std::vector<std::pair<uint64_t, bool>> Speaker::edges(uint64_t from, uint64_t to, bool *start_level) const {
    std::vector<std::pair<uint64_t, bool>> out;
    // the piece in force at from
    size_t i = 0;
    while (i + 1 < pieces.size() && pieces[i + 1].ns <= from)
        i++;
    bool level = pieces[i].ns <= from && level_at(pieces[i], from);
    if (start_level)
        *start_level = level;
    uint64_t t = from;
    for (size_t first = i; i < pieces.size() && t < to; i++) {
        const Piece &p = pieces[i];
        uint64_t end = i + 1 < pieces.size() ? std::min(pieces[i + 1].ns, to) : to;
        // The first piece's level is already the start level; a later piece adds an edge at its
        // border only if the level differs there.
        if (i > first) {
            t = p.ns;
            bool l = level_at(p, t);
            if (l != level)
                out.push_back({t, l});
            level = l;
        }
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
    // Each boundary is computed from the start, so rounding does not add up: at 44100 Hz the first
    // two lie 22675 and 45351 ns after from.
    auto boundary = [&](size_t i) { return from + static_cast<uint64_t>(static_cast<wide>(i) * 1000000000u / rate); };
    bool level = false;
    std::vector<std::pair<uint64_t, bool>> e = edges(from, boundary(count), &level);
    size_t k = 0;
    for (size_t i = 0; i < count; i++) {
        uint64_t a = boundary(i), b = boundary(i + 1), t = a, high = 0;
        // k runs on from sample to sample. A rising edge 10000 ns into an interval of 22675 ns
        // leaves high at 12675, a sample of about 0.56.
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
    // The piece in force at ns is kept, so at least one remains.
    while (i + 1 < pieces.size() && pieces[i + 1].ns <= ns)
        i++;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(i));
}

void Speaker::out(uint16_t port, uint8_t value, uint64_t ns) {
    if (port != SYSTEM_CONTROL)
        return;
    uint8_t old = control;
    // Stored before set_gate(), because changed() reads the new bits when the gate's move calls
    // it.
    control = value & SC_CONTROL_BITS;
    if (pit)
        pit->set_gate(2, control & SC_TIMER2_GATE, ns);  // the 8254 tells changed() when the gate moved
    if ((old ^ control) & SC_SPEAKER_DATA)
        changed(ns);
}

uint8_t Speaker::in(uint16_t port, uint64_t ns) {
    if (port != SYSTEM_CONTROL)
        return 0xFF;
    // The refresh bit is the parity of the whole toggles so far: 0 up to 15084 ns, 1 from 15085, 0
    // again from 30170.
    return static_cast<uint8_t>(control | ((ns / refresh_toggle_ns) & 1 ? SC_REFRESH : 0) | (out2(ns) ? SC_TIMER2_OUT : 0));
}

RegisterName speaker_register_name(const PortAccess &a) {
    RegisterName r;
    r.name = a.port == SYSTEM_CONTROL ? "system control (speaker)" : nullptr;
    return r;
}

PortHandler port_handler(Speaker &speaker) {
    PortHandler h;
    h.device = &speaker;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Speaker *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t ns) { static_cast<Speaker *>(d)->out(port, value, ns); };
    h.name = speaker_register_name;
    return h;
}

void connect(Speaker &speaker, Pit &pit) {
    speaker.pit = &pit;
    pit.channel[2].gate = speaker.control & SC_TIMER2_GATE;
}

void describe(const Speaker &s, uint64_t ns, StateText &t) {
    t.heading("PC speaker");
    t.line("port 61h as written", "%02X: channel 2's gate %s, speaker data %s", s.control, s.control & SC_TIMER2_GATE ? "on" : "off",
           s.control & SC_SPEAKER_DATA ? "on" : "off");
    t.line("speaker cone", "%s", s.control & SC_SPEAKER_DATA && s.out2(ns) ? "out" : "in");
    t.line("speaker sounded", "%s", s.sounded() ? "yes" : "no");
}

} // namespace sim
