/*
 * Models the sound chip as a register file plus two timers that exist only as start times and
 * periods; nothing ticks. Port writes land in out(), which stores the register and, for the timer
 * control register, starts or stops the timers and calls plan(). plan() keeps one scheduler event
 * per timer, for the overflow that will set its flag, and the status byte is put together from
 * those flags on each read. The scheduler events hold the chip's address, so they have to be
 * cancelled before its state is replaced.
 */
#include "opl.h"

#include "machine.h"
#include "platform/ports.h"

#include <stdio.h>
#include <string>
#include <utility>

namespace sim {

namespace {

constexpr uint8_t start_bit[2] = {FM_START_T1, FM_START_T2};
constexpr uint8_t mask_bit[2] = {FM_MASK_T1, FM_MASK_T2};
constexpr uint8_t flag_bit[2] = {FM_STATUS_T1, FM_STATUS_T2};
constexpr uint8_t preset_reg[2] = {FM_TIMER1, FM_TIMER2};
constexpr uint32_t step_ns[2] = {FM_TIMER1_NS, FM_TIMER2_NS};

// Posts (or drops) the event of timer i's next overflow that sets a flag.
void plan(Opl &o, int i, uint64_t ns) {
    // Until connect() has supplied a scheduler, registers are stored and periods computed, but no
    // event is posted to set a flag.
    if (!o.scheduler)
        return;
    // The old event goes first, so that a timer never has two pending; the id is cleared as well
    // because the function may return without posting another.
    o.scheduler->cancel(o.event[i]);
    o.event[i] = 0;
    uint64_t at = o.next_flag(i, ns);
    if (at == UINT64_MAX)
        return;
    Opl *opl = &o;
    // The event does not post a successor: once the flag is set, next_flag() reports none, so
    // later overflows would change nothing visible. Clearing the flags in out() plans afresh.
    o.event[i] = o.scheduler->at_time(at, EventKind::Background, [opl, i] {
        opl->event[i] = 0;
        opl->flags |= flag_bit[i];
    });
    if (o.changed)
        o.changed();
}

} // namespace

uint64_t Opl::next_flag(int i, uint64_t ns) const {
    if (!running[i] || regs[FM_TIMER_CONTROL] & mask_bit[i] || flags & flag_bit[i] || period_ns[i] == 0)
        return UINT64_MAX;
    // the overflows come at started + k x period, k >= 1: the first after ns
    uint64_t k = ns < started_ns[i] ? 1 : (ns - started_ns[i]) / period_ns[i] + 1;
    // Strictly after ns: with a start at 1000 and a period of 80000, asking at 81000 gives k = 2
    // and the answer 161000, not the overflow happening at that moment.
    return started_ns[i] + k * period_ns[i];
}

uint8_t Opl::status() const {
    uint8_t f = flags & (FM_STATUS_T1 | FM_STATUS_T2);
    // The IRQ bit is not stored; it is on exactly when one of the two timer flags is.
    return static_cast<uint8_t>(f ? FM_STATUS_IRQ | f : 0);
}

void Opl::out(uint16_t port, uint8_t value, uint64_t ns) {
    if (port == FM_INDEX) {
        index = value;
        return;
    }
    if (port != FM_DATA)
        return;
    if (index == FM_TIMER_CONTROL && value & FM_IRQ_RESET) {
        // "IRQ-RESET": both flags cleared, the register's other bits left
        // as they were (AdLib programming guide, register 04h)
        flags = 0;
        // With the flags gone, timers still running can set them again, at their next overflow
        // counted from the original start.
        plan(*this, 0, ns);
        plan(*this, 1, ns);
        return;
    }
    regs[index] = value;
    if (index != FM_TIMER_CONTROL)
        return;  // a preset is taken at the next start or overflow; the rest are the voices'
    for (int i = 0; i < 2; i++) {
        bool start = value & start_bit[i];
        // Writing 1 to the start bit of a running timer leaves its phase and period alone; only a
        // change from 0 to 1 loads the preset.
        if (start && !running[i]) {
            started_ns[i] = ns;
            // Presets count upwards to 256, so 0xFF gives one step and 0 gives 256 steps; the
            // period is never zero once started.
            period_ns[i] = static_cast<uint64_t>(step_ns[i]) * (256u - regs[preset_reg[i]]);
        }
        running[i] = start;
        // Planned even if the start bit did not change, because the same write may have changed
        // the mask bit, which is already in regs here.
        plan(*this, i, ns);
    }
}

uint8_t Opl::in(uint16_t port, uint64_t) const { return port == FM_STATUS ? status() : 0xFF; }

void reset(Opl &o) {
    if (o.scheduler) {
        o.scheduler->cancel(o.event[0]);
        o.scheduler->cancel(o.event[1]);
    }
    // The connections to the machine outlive the reset; everything else, the event ids included,
    // is overwritten by a fresh chip.
    Scheduler *s = o.scheduler;
    std::function<void()> changed = std::move(o.changed);
    o = Opl{};
    o.scheduler = s;
    o.changed = std::move(changed);
}

RegisterName opl_register_name(const PortAccess &a) {
    RegisterName r;
    if (a.port == FM_INDEX)
        r.name = a.in ? "FM status" : "FM index";
    else if (a.port == FM_DATA)
        r.name = "FM data";
    return r;
}

PortHandler port_handler(Opl &opl) {
    PortHandler h;
    h.device = &opl;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Opl *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t ns) { static_cast<Opl *>(d)->out(port, value, ns); };
    h.name = opl_register_name;
    // the status changes only at a timer's overflow (or a write)
    h.steady = [](const void *d, uint16_t port, uint64_t ns) -> uint64_t {
        if (port != FM_STATUS)
            return UINT64_MAX;
        const Opl *o = static_cast<const Opl *>(d);
        uint64_t a = o->next_flag(0, ns), b = o->next_flag(1, ns);
        return a < b ? a : b;
    };
    return h;
}

void connect(Opl &opl, Scheduler &scheduler) { opl.scheduler = &scheduler; }

void remove_fm(Machine &m) {
    reset(m.opl);
    // This has to follow reset(), which sets present back to true.
    m.opl.present = false;
    m.io.detach({FM_INDEX, FM_DATA});
}

void describe(const Opl &o, uint64_t ns, StateText &t) {
    t.heading("YM3812 FM synthesis chip");
    if (!o.present) {
        t.line("FM card", "absent");
        return;
    }
    t.line("FM index", "%02X", o.index);
    t.line("FM status", "%02X", o.status());
    t.line("FM timer control", "%02X", o.regs[FM_TIMER_CONTROL]);
    for (int i = 0; i < 2; i++) {
        std::string name = "FM timer " + std::to_string(i + 1);
        if (o.running[i]) {
            // Time since the last overflow: 200 us after the start with a period of 80 us, 40 us
            // have passed and 40 us remain.
            uint64_t into = (ns - o.started_ns[i]) % o.period_ns[i];
            t.line(name, "preset %02X, counting, next overflow in %llu us", o.regs[preset_reg[i]],
                   static_cast<unsigned long long>((o.period_ns[i] - into) / 1000));
        } else {
            t.line(name, "preset %02X, stopped", o.regs[preset_reg[i]]);
        }
    }
    std::string written;
    for (int r = 0; r < 256; r++)
        if (o.regs[r]) {
            char b[8];
            std::snprintf(b, sizeof b, "%s%02X=%02X", written.empty() ? "" : " ", r, o.regs[r]);
            written += b;
        }
    t.line("FM registers not 0", "%s", written.empty() ? "none" : written.c_str());
}

} // namespace sim
