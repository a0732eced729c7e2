/*
 * Computes the three counters of the timer chip from timestamps instead of ticking them: a channel
 * keeps the moment its current run began and the clocks counted before it, and its value, output
 * and next edges follow by arithmetic. Port writes and gate changes update a channel and, if they
 * affect it, pass through channel_changed(), which tells the listener. For channel 0 that also
 * plans anew the chain of scheduler events that raise the interrupt line, one rising edge at a
 * time. Times passed in are nanoseconds of virtual time and must not run backwards within a run.
 */
#include "pit.h"

#include "platform/ports.h"
#include "wide.h"

#include <cstdio>
#include <string>

namespace sim {

// Rounds up, to the first whole nanosecond at which the clock has passed, while pit_clocks_at()
// rounds down; converting a clock number to a time and back therefore returns the same number. At
// the PC's 1.193182 MHz, clock 1 is at 839 ns. The wide type is needed because the product passes
// 64 bits after about four hours.
uint64_t pit_clock_ns(uint64_t epoch, uint64_t clocks) {
    return epoch + static_cast<uint64_t>((static_cast<wide>(clocks) * 1000000000u + PIT_HZ - 1) / PIT_HZ);
}

uint64_t pit_clocks_at(uint64_t epoch, uint64_t ns) {
    // A time before the epoch counts as no clocks; the unsigned subtraction would otherwise wrap
    // to a huge number.
    return ns <= epoch ? 0 : static_cast<uint64_t>(static_cast<wide>(ns - epoch) * PIT_HZ / 1000000000u);
}

bool level_at(const PitWave &w, uint64_t ns) {
    switch (w.kind) {
    case PitWave::Constant: return w.level;
    // Each period begins with its high part, w.high clocks long.
    case PitWave::Periodic: return pit_clocks_at(w.epoch, ns) % w.period < w.high;
    case PitWave::Edges: {
        uint64_t c = pit_clocks_at(w.epoch, ns);
        bool l = w.level;
        // Every edge already reached flips the starting level; an edge of 0 is an unused slot.
        for (uint32_t e : w.edge)
            if (e && c >= e)
                l = !l;
        return l;
    }
    }
    return false;
}

uint64_t next_change(const PitWave &w, uint64_t ns) {
    switch (w.kind) {
    case PitWave::Constant: return UINT64_MAX;
    case PitWave::Periodic: {
        uint64_t c = pit_clocks_at(w.epoch, ns);
        // With period 5 and 3 clocks high, clock 7 is phase 2 of the period that began at 5, so
        // the next change is the fall at clock 8; from clock 8 it is the rise at 10.
        uint64_t phase = c % w.period, base = c - phase;
        uint64_t k = phase < w.high ? base + w.high : base + w.period;
        return pit_clock_ns(w.epoch, k);
    }
    case PitWave::Edges:
        // Relies on the edges being in ascending order, as wave() fills them.
        for (uint32_t e : w.edge)
            if (e && pit_clock_ns(w.epoch, e) > ns)
                return pit_clock_ns(w.epoch, e);
        return UINT64_MAX;
    }
    return UINT64_MAX;
}

namespace {

// BCD counting (datasheet, "Control Word Format", BCD bit): four decades,
// 0-9999, a count of 0 being 10,000.
uint16_t to_bcd(uint32_t v) {
    // One decimal digit per four bits: 1234 becomes 0x1234, and 10,000 becomes 0.
    return static_cast<uint16_t>((v / 1000 % 10) << 12 | (v / 100 % 10) << 8 | (v / 10 % 10) << 4 | v % 10);
}
uint32_t from_bcd(uint32_t c) { return (c >> 12 & 15) * 1000 + (c >> 8 & 15) * 100 + (c >> 4 & 15) * 10 + (c & 15); }

// In these modes a rising gate starts the count, and the gate's level afterwards does not hold it.
bool gate_triggered(uint8_t mode) { return mode == 1 || mode == 5; }

} // namespace

// Clocks counted since the count was loaded: those saved in counted when counting last paused,
// plus those of the current run since epoch_ns. While paused only the saved part is returned,
// which freezes the value.
uint64_t PitChannel::elapsed(uint64_t ns) const {
    bool counting = gate_triggered(mode) ? triggered : gate && !stopped;
    return counted + (counting ? pit_clocks_at(epoch_ns, ns) : 0);
}

uint16_t PitChannel::value(uint64_t ns) const {
    uint32_t m = bcd ? 10000 : 65536;
    // The full count is shown as long as nothing has been loaded or a triggered mode still waits
    // for its gate.
    uint32_t n = reload, v = n;
    if (loaded && (!gate_triggered(mode) || triggered)) {
        uint64_t c = elapsed(ns);
        switch (mode) {
        // A count of 3 reads 3, 2, 1, 3 and so on.
        case 2: v = static_cast<uint32_t>(n - c % n); break;  // N down to 1, then N again
        case 3: {
            // "Mode 3": decremented by two; an odd count is first
            // decremented by one while OUT is high and by three after the
            // reload while it is low, so OUT is high for (N + 1) / 2
            // clocks and low for (N - 1) / 2.
            if (n < 2)
                break;
            // Position within the full square wave. A count of 4 reads 4, 2, 4, 2; a count of 5
            // reads 5, 4, 2 while the output is high and 5, 2 while it is low.
            uint32_t p = static_cast<uint32_t>(c % n);
            if (n % 2 == 0)
                v = n - 2 * (p % (n / 2));
            else if (p < (n + 1) / 2)
                v = p == 0 ? n : n + 1 - 2 * p;
            else
                v = p == (n + 1) / 2 ? n : n - 1 - 2 * (p - (n + 1) / 2);
            break;
        }
        // Adding m before subtracting keeps the difference positive: a binary count of 3 after 4
        // clocks gives 65535.
        default:
            // modes 0, 1, 4, 5: on through FFFFh (9999) after the terminal count
            v = static_cast<uint32_t>((n + m - c % m) % m);
            break;
        }
    }
    v %= m;  // 65,536 (10,000) reads as 0
    return bcd ? to_bcd(v) : static_cast<uint16_t>(v);
}

bool PitChannel::out(uint64_t ns) const {
    if (!loaded)
        return mode != 0;  // a control word sets OUT low in mode 0, high in the others
    uint64_t c = elapsed(ns);
    uint32_t n = reload;
    switch (mode) {
    case 0: return !stopped && c >= n;
    case 1: return !triggered || c >= n;
    // Low for the last clock of each period only; a low gate forces the output high, here and in
    // mode 3.
    case 2: return !gate || n < 2 || c % n != n - 1;
    case 3: return !gate || n < 2 || c % n < (n + 1) / 2;
    // A low pulse one clock long, at the terminal count; mode 5 gives the same pulse after its
    // trigger.
    case 4: return c != n;
    case 5: return !triggered || c != n;
    }
    return true;
}

// Describes the output from ns on as a level, a repeating pattern or up to two edges, so that
// level_at() and next_change() need no access to the channel. It holds until the channel is next
// changed.
PitWave PitChannel::wave(uint64_t ns) const {
    // The fallback, kept by every branch that breaks early: the present level with no further
    // change.
    PitWave w{ns, PitWave::Constant, out(ns), epoch_ns, 0, 0, {0, 0}};
    if (!loaded || stopped)
        return w;
    uint32_t n = reload;
    switch (mode) {
    case 0:
        if (!gate || counted >= n)
            break;
        w.kind = PitWave::Edges;
        w.level = false;
        // Edges are counted from epoch_ns, so clocks used up before a pause are taken off: a count
        // of 100 with 30 already counted ends at clock 70. The check above keeps the result from
        // being 0, which would mean no edge.
        w.edge[0] = static_cast<uint32_t>(n - counted);
        break;
    case 1:
    case 5:
        if (!triggered)
            break;
        w.kind = PitWave::Edges;
        w.level = mode == 5;
        w.edge[0] = n;
        // Mode 5 goes low at n and high again one clock later; mode 1 only rises, at n.
        w.edge[1] = mode == 5 ? n + 1 : 0;
        break;
    case 4:
        if (!gate || counted >= n)
            break;
        w.kind = PitWave::Edges;
        w.level = true;
        w.edge[0] = static_cast<uint32_t>(n - counted);
        w.edge[1] = static_cast<uint32_t>(n + 1 - counted);
        break;
    case 2:
    case 3:
        if (!gate || n < 2)
            break;
        w.kind = PitWave::Periodic;
        w.period = n;
        w.high = mode == 2 ? n - 1 : (n + 1) / 2;
        break;
    }
    return w;
}

uint8_t PitChannel::status_byte(uint64_t ns) const {
    // "Status Byte": NULL COUNT is 1 from a control word or a count's write
    // until the count reaches the counting element: at the next clock, in
    // modes 1 and 5 at the next trigger.
    bool null_count = !loaded || (gate_triggered(mode) ? !triggered || trigger_ns < load_ns
                                                        : ns < pit_clock_ns(load_ns, 1));
    return static_cast<uint8_t>((out(ns) ? PIT_STATUS_OUTPUT : 0) | (null_count ? PIT_STATUS_NULL_COUNT : 0) |
                                (control & PIT_STATUS_CONTROL));
}

// The clock, relative to epoch_ns, of the output's k-th rising edge, with k starting at 1, or
// UINT64_MAX if there is none. The periodic modes rise at each multiple of the count, so a count
// of 1000 has its third rise at 3000. The others rise once: modes 0 and 1 at the terminal count, 4
// and 5 a clock later, when their low pulse ends.
uint64_t PitChannel::rise(uint64_t k) const {
    if (!loaded || stopped)
        return UINT64_MAX;
    uint32_t n = reload;
    switch (mode) {
    case 0: return k == 1 && gate && counted < n ? n - counted : UINT64_MAX;
    case 1: return k == 1 && triggered ? n : UINT64_MAX;
    case 2:
    case 3: return gate ? k * n : UINT64_MAX;
    case 4: return k == 1 && gate && counted <= n ? n + 1 - counted : UINT64_MAX;
    case 5: return k == 1 && triggered ? n + 1 : UINT64_MAX;
    }
    return UINT64_MAX;
}

void PitChannel::control_word(uint8_t value, uint64_t) {
    // "Write Operations": a control word resets the counter's control
    // logic; the count it had goes on being read until a new one is written.
    control = value & PIT_STATUS_CONTROL;
    access = (value & PIT_ACCESS) >> 4;
    mode = (value & PIT_MODE) >> 1;
    if (mode > 5)
        mode -= 4;  // 6 and 7 are 2 and 3
    bcd = value & PIT_BCD;
    write_high = read_high = latched = status_latched = false;
    // Without a loaded count the channel produces no edges until write() completes one. reload is
    // kept, and so is the gate, which belongs to the wiring and not to the control word.
    loaded = triggered = stopped = false;
    counted = 0;
}

void PitChannel::latch_count(uint64_t ns) {
    // "Counter Latch Command": a second latch before the first is read is
    // ignored.
    if (latched)
        return;
    latch = value(ns);
    latched = true;
    // A latched count is read from its low byte, even if an earlier read stopped halfway.
    read_high = false;
}

void PitChannel::latch_status(uint64_t ns) {
    if (status_latched)
        return;
    status = status_byte(ns);
    status_latched = true;
}

// Takes one byte of a count and returns whether the channel's behaviour changed, which tells the
// caller to plan its edges again. With two-byte access the first byte is only remembered, so it
// normally returns false.
bool PitChannel::write(uint8_t value, uint64_t ns) {
    uint32_t c;
    if (access == 1) {
        // With one-byte access the other byte of the count is 0.
        c = value;
    } else if (access == 2) {
        c = static_cast<uint32_t>(value) << 8;
    } else if (!write_high) {
        low_written = value;
        write_high = true;
        if (mode != 0 || !loaded || stopped)
            return false;
        // "Mode 0": writing the first byte of a new count disables counting
        counted = elapsed(ns);
        // Set after elapsed() has been saved, since that function stops adding clocks once this is
        // true.
        stopped = true;
        return true;
    } else {
        write_high = false;
        c = low_written | static_cast<uint32_t>(value) << 8;
    }
    uint32_t n = bcd ? from_bcd(c) : c;
    // A count of 0 stands for the largest one, so reload is never 0 after a write and the
    // divisions by it are sound.
    written = n ? n : bcd ? 10000 : 65536;
    load_ns = ns;
    loaded = true;
    if (gate_triggered(mode)) {
        if (!triggered)
            reload = written;  // else the count runs on until the next trigger loads this one
        return true;
    }
    // In the modes without a trigger the new count takes over at once, and the clocks start again
    // from ns.
    reload = written;
    counted = 0;
    epoch_ns = ns;
    stopped = false;
    return true;
}

uint8_t PitChannel::read(uint64_t ns) {
    // "Read-Back Command": a latched status comes before a latched count.
    if (status_latched) {
        status_latched = false;
        return status;
    }
    uint16_t v = latched ? latch : value(ns);
    // With two-byte access the low and high bytes alternate, and read_high remembers which is due.
    bool high = access == 2 || (access == 3 && read_high);
    if (access == 3)
        read_high = !read_high;
    // read_high has just been toggled, so with two-byte access it is true after the low byte,
    // keeping the latch, and false after the high byte, releasing it. One-byte access releases it
    // at once.
    if (latched && (access != 3 || !read_high))
        latched = false;  // the latch holds until its bytes are read
    return static_cast<uint8_t>(high ? v >> 8 : v);
}

// Returns whether the level changed; setting the level it already has does nothing, so only a true
// rising edge triggers or reloads.
bool PitChannel::set_gate(bool level, uint64_t ns) {
    if (level == gate)
        return false;
    if (!level) {
        // modes 0, 2, 3, 4: "GATE = 0 disables counting"
        if (loaded && !gate_triggered(mode) && !stopped)
            counted = elapsed(ns);
        // Cleared only after the clocks so far are saved, because elapsed() itself tests the gate.
        gate = false;
        return true;
    }
    gate = true;
    if (!loaded)
        return true;
    switch (mode) {
    case 0:
    case 4: epoch_ns = ns; break;  // counting resumes where it stood
    case 2:
    case 3:  // the rising edge reloads the count
        counted = 0;
        epoch_ns = ns;
        break;
    default:  // 1 and 5: the rising edge triggers, loading the count
        // Picks up a count that was written while the previous one was still running.
        reload = written;
        counted = 0;
        epoch_ns = trigger_ns = ns;
        triggered = true;
        break;
    }
    return true;
}

// Called after each effective change of a channel. Channel 0's planned interrupt rests on the old
// count and epoch, so it is cancelled and the pulses are numbered from 1 again to suit rise().
void Pit::channel_changed(int c, uint64_t ns) {
    if (c == 0) {
        if (scheduler)
            scheduler->cancel(next_pulse);
        next_pulse = 0;
        pulses = 0;
        schedule();
    }
    if (changed)
        changed(c, ns);
}

// Posts only the next rising edge; its event then posts the one after. Each time is computed from
// the epoch and the pulse number and not from the previous event, so rounding to nanoseconds does
// not add up.
void Pit::schedule() {
    uint64_t r = channel[0].rise(pulses + 1);
    if (!scheduler || r == UINT64_MAX)
        return;
    next_pulse = scheduler->at_time(pit_clock_ns(channel[0].epoch_ns, r), EventKind::Background, [this] {
        // The id is cleared first, since this event is now spent and must not be cancelled later.
        next_pulse = 0;
        pulses++;
        if (pic)
            pic->raise(irq, scheduler->running);
        schedule();
    });
}

// Sets a channel through the same port writes a program would make. The control word goes first
// because it sets the access mode that decides which bytes of the count follow, low before high.
void Pit::program(int c, uint8_t control, uint16_t count, uint64_t ns) {
    out(PIT_CONTROL, static_cast<uint8_t>(c << 6 | (control & 0x3F)), ns);
    uint16_t port = static_cast<uint16_t>(PIT_CHANNEL0 + c);
    if (channel[c].access != 2)
        out(port, static_cast<uint8_t>(count), ns);
    if (channel[c].access != 1)
        out(port, static_cast<uint8_t>(count >> 8), ns);
}

void Pit::set_gate(int c, bool level, uint64_t ns) {
    if (channel[c].set_gate(level, ns))
        channel_changed(c, ns);
}

void Pit::out(uint16_t port, uint8_t value, uint64_t ns) {
    if (port != PIT_CONTROL) {
        int c = port - PIT_CHANNEL0;
        if (channel[c].write(value, ns))
            channel_changed(c, ns);
        return;
    }
    // One command can latch several channels. The two option bits work in reverse: a set bit means
    // that the count, or the status, is not latched.
    if ((value & PIT_SELECT) == PIT_READ_BACK) {
        for (int c = 0; c < 3; c++) {
            if (!(value & pit_read_back_channel(c)))
                continue;
            if (!(value & PIT_READ_BACK_NO_COUNT))
                channel[c].latch_count(ns);
            if (!(value & PIT_READ_BACK_NO_STATUS))
                channel[c].latch_status(ns);
        }
        return;
    }
    // Only 0 to 2 can occur here, as the fourth value of the select bits was the read-back command
    // above.
    int c = value >> 6;
    if ((value & PIT_ACCESS) == PIT_LATCH) {
        channel[c].latch_count(ns);
        return;
    }
    channel[c].control_word(value, ns);
    channel_changed(c, ns);
}

uint8_t Pit::in(uint16_t port, uint64_t ns) {
    if (port == PIT_CONTROL)
        return 0xFF;  // the control word register cannot be read
    return channel[port - PIT_CHANNEL0].read(ns);
}

RegisterName pit_register_name(const PortAccess &a) {
    static const char *const names[] = {"PIT channel 0", "PIT channel 1", "PIT channel 2", "PIT control"};
    RegisterName r;
    if (a.port >= PIT_CHANNEL0 && a.port <= PIT_CONTROL)
        r.name = names[a.port - PIT_CHANNEL0];
    return r;
}

void reset(Pit &pit) {
    // Cancelled before the assignment below erases its id; the event would otherwise still fire on
    // the reset timer.
    if (pit.scheduler)
        pit.scheduler->cancel(pit.next_pulse);
    Scheduler *scheduler = pit.scheduler;
    Pic *pic = pit.pic;
    std::function<void(int, uint64_t)> changed = std::move(pit.changed);
    pit = Pit{};
    pit.scheduler = scheduler;
    pit.pic = pic;
    pit.changed = std::move(changed);
}

PortHandler port_handler(Pit &pit) {
    PortHandler h;
    h.device = &pit;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Pit *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t ns) { static_cast<Pit *>(d)->out(port, value, ns); };
    h.name = pit_register_name;
    return h;
}

void describe(const Pit &pit, uint64_t ns, StateText &t) {
    static const char *const modes[] = {"interrupt on terminal count", "one-shot",       "rate generator",
                                        "square wave",                 "software strobe", "hardware strobe"};
    static const char *const accesses[] = {"", "low byte", "high byte", "low then high byte"};
    t.heading("8254 timer");
    for (int c = 0; c < 3; c++) {
        const PitChannel &ch = pit.channel[c];
        std::string name = "PIT channel " + std::to_string(c) + " ";
        // The channel's select bits are not kept in control, so they are put back to show the byte
        // as it was written.
        t.line(name + "control", "%02X: mode %u (%s), %s, %s", ch.control | c << 6, ch.mode, modes[ch.mode],
               accesses[ch.access], ch.bcd ? "BCD" : "binary");
        if (ch.loaded)
            t.line(name + "count", "%u", ch.written);
        else
            t.line(name + "count", "%s", "none since the control word");
        t.line(name + "counter", "%04X", ch.value(ns));
        t.line(name + "output", "%s", ch.out(ns) ? "high" : "low");
        t.line(name + "gate", "%s", ch.gate ? "high" : "low");
        std::string latched;
        if (ch.status_latched) {
            char b[24];
            std::snprintf(b, sizeof b, "status %02X ", ch.status);
            latched += b;
        }
        if (ch.latched) {
            char b[24];
            std::snprintf(b, sizeof b, "count %04X", ch.latch);
            latched += b;
        }
        t.line(name + "latched", "%s", latched.empty() ? "nothing" : latched.c_str());
    }
}

} // namespace sim
