// The machine's one queue of timed events. A device or a test posts an
// action for a moment of virtual time or for the n-th access from power-on;
// the machine runs what is due at every point where the program can be
// interrupted, earliest first, and events due at the same moment in the
// order they were posted.
//
// An event is one of three kinds:
//   Interrupt   maskable: it waits while the interrupt flag is clear or
//               while another interrupt is served, and then runs as an
//               interrupt (the machine clears the flag around it);
//   Happening   not maskable and not an interrupt: something outside the
//               processor (the monitor's refresh, a photograph, the end of
//               a run); it runs at once when due, whatever the flag;
//   Background  a happening that a loop waiting without accesses need not
//               wake for (the timer's ticks): the machine's skip over such
//               a loop runs them on the way to the next other event.
#ifndef SIM_SCHEDULER_H
#define SIM_SCHEDULER_H

#include <stdint.h>
#include <functional>
#include <map>
#include <utility>

namespace sim {

enum class EventKind : uint8_t { Interrupt, Happening, Background };

// When an event came due and the order it was posted in: the key by which
// due events are taken.
struct Stamp {
    uint64_t ns = UINT64_MAX;
    uint64_t seq = UINT64_MAX;
    bool operator<(const Stamp &o) const { return ns != o.ns ? ns < o.ns : seq < o.seq; }
    bool none() const { return ns == UINT64_MAX; }
};

// What posting an event hands back, to cancel it with; never 0, so that 0
// can stand for no event.
using EventId = uint64_t;

class Scheduler {
  public:
    using Action = std::function<void()>;

    // An event at virtual time ns.
    EventId at_time(uint64_t ns, EventKind kind, Action action);
    // An event at the moment access number n is made (before it).
    EventId at_access(uint64_t n, EventKind kind, Action action);
    // The event is dropped if it has not run yet; nothing for 0 or an
    // event that has run.
    void cancel(EventId id);

    // Events posted by access count that access number `accesses` has
    // reached become due now: they join the timed ones, stamped with now.
    void promote(uint64_t accesses, uint64_t now);

    // The earliest timed event of a kind (Stamp::none() when there is none).
    Stamp first(EventKind kind) const;
    // Removes and returns the earliest timed event of a kind, which must exist.
    Action take(EventKind kind);

    // The first access number an access-counted event waits for, or UINT64_MAX.
    uint64_t first_access() const { return by_access_.empty() ? UINT64_MAX : by_access_.begin()->first.first; }
    // The earliest time any timed event is due at, or UINT64_MAX.
    uint64_t first_ns() const;

    // Drops every pending interrupt, timed or counted (the happenings stay).
    void clear_interrupts();
    // Interrupts waiting, timed or counted.
    size_t interrupts() const;

    // The stamp of the event being run, for a device that passes it on
    // (the timer's tick to the interrupt controller's request).
    Stamp running;

  private:
    struct Counted {
        EventKind kind;
        Action action;
    };
    uint64_t seq_ = 1;  // the next event's order and id
    std::map<std::pair<uint64_t, uint64_t>, Counted> by_access_;  // (access, seq)
    std::map<Stamp, Action> timed_[3];                             // per kind, by stamp
};

} // namespace sim

#endif
