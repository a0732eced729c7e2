/*
 * Keeps pending actions in ordered maps, one per kind for events with a set time and one for
 * events that wait for an access number. Both posting calls draw from one counter, so an id is
 * also the tie-break between events of equal time. A counted event shows up in first, take and
 * first_ns only once promote has moved it over.
 */
#include "scheduler.h"

#include <algorithm>

namespace sim {

EventId Scheduler::at_time(uint64_t ns, EventKind kind, Action action) {
    EventId id = seq_++;
    timed_[static_cast<int>(kind)].emplace(Stamp{ns, id}, std::move(action));
    return id;
}

EventId Scheduler::at_access(uint64_t n, EventKind kind, Action action) {
    EventId id = seq_++;
    by_access_.emplace(std::pair{n, id}, Counted{kind, std::move(action)});
    return id;
}

void Scheduler::cancel(EventId id) {
    if (id == 0)
        return;
    // No map is ordered by id alone, so this searches entry by entry; ids are unique, so the first
    // removal ends it.
    for (auto &q : timed_)
        if (std::erase_if(q, [id](const auto &e) { return e.first.seq == id; }))
            return;
    std::erase_if(by_access_, [id](const auto &e) { return e.first.second == id; });
}

void Scheduler::promote(uint64_t accesses, uint64_t now) {
    while (!by_access_.empty() && by_access_.begin()->first.first <= accesses) {
        auto it = by_access_.begin();
        // The posting id stays as seq, so events promoted with the same now still run in the order
        // they were posted.
        timed_[static_cast<int>(it->second.kind)].emplace(Stamp{now, it->first.second}, std::move(it->second.action));
        by_access_.erase(it);
    }
}

Stamp Scheduler::first(EventKind kind) const {
    const auto &q = timed_[static_cast<int>(kind)];
    return q.empty() ? Stamp{} : q.begin()->first;
}

Scheduler::Action Scheduler::take(EventKind kind) {
    auto &q = timed_[static_cast<int>(kind)];
    auto it = q.begin();
    // Stored before the entry is erased, because the action may read its own stamp from here when
    // it runs.
    running = it->first;
    Action a = std::move(it->second);
    q.erase(it);
    return a;
}

uint64_t Scheduler::first_ns() const {
    uint64_t t = UINT64_MAX;
    for (const auto &q : timed_)
        if (!q.empty())
            t = std::min(t, q.begin()->first.ns);
    return t;
}

void Scheduler::clear_interrupts() {
    timed_[static_cast<int>(EventKind::Interrupt)].clear();
    std::erase_if(by_access_, [](const auto &e) { return e.second.kind == EventKind::Interrupt; });
}

size_t Scheduler::interrupts() const {
    size_t n = timed_[static_cast<int>(EventKind::Interrupt)].size();
    for (const auto &e : by_access_)
        n += e.second.kind == EventKind::Interrupt;
    return n;
}

} // namespace sim
