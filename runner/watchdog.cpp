/*
 * Ends a run whose program thread burns processor time without moving the machine's progress
 * counter. The constructor takes that thread's processor clock and starts a second thread in
 * watch(), which sleeps, samples the counter, the busy state and the clock through WatchHost, and
 * lets StallJudge decide. A stall is reported through on_stall_, and the loop then ends.
 * Destruction wakes the sleeping thread and joins it.
 */
#include "runner/watchdog.h"

#include "inspect/symbols.h"
#include "platform/sim/calls.h"
#include "platform/sim/machine.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace runner {
using inspect::program_symbols;

bool StallJudge::stalled(uint64_t progress, uint64_t now_ns, bool busy) {
    // was_busy_ restarts the count once more at the first idle look, since part of the time before
    // it went to the runner's work.
    if (progress != seen_ || busy || was_busy_) {
        seen_ = progress;
        since_ns_ = now_ns;
        was_busy_ = busy;
        return false;
    }
    return now_ns - since_ns_ >= bound_ns_;
}

void watch(WatchHost &host, uint64_t bound_ns, const std::string &what) {
    // A 2 s bound gives looks 100 ms apart, a 0.2 s bound 50 ms.
    const uint64_t look = std::min<uint64_t>(bound_ns / 4, 100'000'000);
    uint64_t now = 0;
    if (!host.processor_ns(now))
        return;
    StallJudge judge(host.progress(), now, bound_ns);
    while (host.wait(look)) {
        // the counter before the clock: progress made meanwhile is not
        // taken for time without it
        uint64_t progress = host.progress();
        bool busy = host.busy();
        if (!host.processor_ns(now))
            return;
        if (!judge.stalled(progress, now, busy))
            continue;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(bound_ns) / 1e9);
        host.stalled(std::string("no progress for ") + seconds + " s of the program's processor time (" + what +
                     "): stuck in " + host.where() + " without an access or a call; stopped");
        return;
    }
}

Watchdog::Watchdog(sim::Machine &machine, std::thread &program, uint64_t bound_ns, const std::string &what,
                   std::function<void(const std::string &)> on_stall)
    : machine_(machine), on_stall_(std::move(on_stall)) {
    have_clock_ = pthread_getcpuclockid(program.native_handle(), &clock_) == 0;
    // Started last, as the new thread uses clock_ and have_clock_ at once; what is copied because
    // the caller's string may not outlive the constructor.
    thread_ = std::thread([this, bound_ns, what] { runner::watch(*this, bound_ns, what); });
}

Watchdog::~Watchdog() {
    {
        // Set under the mutex, so the wake-up cannot fall between wait()'s test of done_ and its
        // sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

uint64_t Watchdog::progress() { return machine_.progress.load(std::memory_order_acquire); }

bool Watchdog::busy() { return machine_.host_work.load(std::memory_order_relaxed) != 0; }

bool Watchdog::processor_ns(uint64_t &ns) {
    timespec t;
    if (!have_clock_ || ::clock_gettime(clock_, &t) != 0)
        return false;
    ns = static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
    return true;
}

bool Watchdog::wait(uint64_t ns) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns done_, so a timeout gives true and another look.
    return !wake_.wait_for(lock, std::chrono::nanoseconds(ns), [this] { return done_; });
}

std::string Watchdog::where() {
    // the program's thread makes no call while it is stuck: its innermost
    // function stays what it was
    return program_symbols().lookup(sim::program_innermost.load(std::memory_order_acquire));
}

void Watchdog::stalled(const std::string &message) { on_stall_(message); }

} // namespace runner
