/*
 * Models the counter by arithmetic on the time since the count was loaded, without stepping it
 * clock by clock. Only one end of count is posted at a time, and in the repeating modes its action
 * posts the next. The scheduler must be attached before start, or the channel counts without
 * posting pulses.
 */
#include "timer.h"

#include "speaker.h"

namespace sim {

namespace {
__extension__ typedef unsigned __int128 wide;
}

uint64_t Timer::pulse_ns(uint64_t k) const {
    // the first ns at which k * reload input clocks have passed
    wide clocks = static_cast<wide>(k) * reload;
    // Reckoned from the load each time, so rounding up does not add up: with 65,536 the first two
    // pulses come at 54925402 and 109850803 ns, not at twice the first.
    return epoch_ns + static_cast<uint64_t>((clocks * 1000000000u + timer_input_hz - 1) / timer_input_hz);
}

uint16_t Timer::count(uint64_t ns) const {
    if (!running)
        return static_cast<uint16_t>(reload);
    uint64_t clocks = static_cast<uint64_t>(static_cast<wide>(ns - epoch_ns) * timer_input_hz / 1000000000u);
    return static_cast<uint16_t>(reload - clocks % reload);
}

void Timer::start(uint32_t value, uint64_t ns) {
    reload = value ? value : 65536;
    epoch_ns = ns;
    pulses = 0;
    running = true;
    // The old count's pending pulse has to go first, or it would still fire beside the new one.
    stop_pulses();
    schedule();
}

void Timer::stop_pulses() {
    if (scheduler)
        scheduler->cancel(next_pulse);
    next_pulse = 0;
}

void Timer::schedule() {
    if (!scheduler)
        return;
    next_pulse = scheduler->at_time(pulse_ns(pulses + 1), EventKind::Background, [this] {
        // This event has left the queue, so its id is dropped before schedule may store a new one.
        next_pulse = 0;
        pulses++;
        if (pic)
            pic->raise(0, scheduler->running);
        if (mode != 0 && mode != 4)
            schedule();
    });
}

void Timer::out(uint16_t port, uint8_t value, uint64_t ns) {
    if (port == PIT_CONTROL) {
        if ((value >> 6) == 2 && channel2)
            channel2->control_word(value, ns);
        if ((value >> 6) != 0)
            return;  // channels 1 and 2, read-back
        // The count is taken while running is still set; afterwards count would return just the
        // reload value.
        if (control_word(value, count(ns))) {
            running = false;
            stop_pulses();  // stopped until a count is written
        }
        return;
    }
    uint32_t c;
    if (write_byte(value, &c))
        start(c, ns);
}

uint8_t Timer::in(uint16_t port, uint64_t ns) {
    if (port != PIT_CHANNEL0)
        return 0xFF;
    return read_byte(count(ns));
}

RegisterName timer_register_name(const PortAccess &a) {
    RegisterName r;
    r.name = a.port == PIT_CHANNEL0 ? "PIT channel 0" : a.port == PIT_CONTROL ? "PIT control" : nullptr;
    return r;
}

void reset(Timer &timer) {
    // Must come before the assignment below, which wipes next_pulse and with it the only handle on
    // the posted event.
    if (timer.scheduler)
        timer.scheduler->cancel(timer.next_pulse);
    Scheduler *scheduler = timer.scheduler;
    Pic *pic = timer.pic;
    Speaker *channel2 = timer.channel2;
    timer = Timer{};
    timer.scheduler = scheduler;
    timer.pic = pic;
    timer.channel2 = channel2;
}

void attach(Timer &timer, IoTable &io, Scheduler &scheduler, Pic &pic) {
    timer.scheduler = &scheduler;
    timer.pic = &pic;
    PortHandler h;
    h.device = &timer;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Timer *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t ns) { static_cast<Timer *>(d)->out(port, value, ns); };
    h.name = timer_register_name;
    io.attach(PIT_CHANNEL0, h);
    io.attach(PIT_CONTROL, h);
}

} // namespace sim
