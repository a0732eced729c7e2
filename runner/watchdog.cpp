#include "runner/watchdog.h"

#include "hostio/message.h"
#include "runner/runner.h"
#include "hostio/signals.h"
#include "inspect/symbols.h"
#include "platform/sim/calls.h"
#include "platform/sim/machine.h"

#include <chrono>
#include <cstdio>

namespace runner {
using hostio::printable;
using hostio::stop_process;
using inspect::program_symbols;

Watchdog::Watchdog(const std::string &name, sim::Machine &machine, uint64_t bound_ns, const std::string &what)
    : name_(name), what_(what), machine_(machine), bound_ns_(bound_ns) {
    thread_ = std::thread([this] { watch(); });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool StallJudge::stalled(uint64_t progress, uint64_t now_ns) {
    if (progress != seen_) {
        seen_ = progress;
        since_ns_ = now_ns;
        return false;
    }
    return now_ns - since_ns_ >= bound_ns_;
}

void Watchdog::watch() {
    using clock = std::chrono::steady_clock;
    auto now_ns = [] {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now().time_since_epoch()).count());
    };
    const auto look = std::min<clock::duration>(std::chrono::nanoseconds(bound_ns_) / 4, std::chrono::milliseconds(100));
    StallJudge judge(machine_.progress.load(std::memory_order_relaxed), now_ns(), bound_ns_);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, look, [this] { return done_; })) {
        if (!judge.stalled(machine_.progress.load(std::memory_order_relaxed), now_ns()))
            continue;
        // The program's thread makes no call while it is stuck: its
        // innermost function stays what it was.
        const void *fn = sim::program_calls.at(0);
        std::string where = fn ? program_symbols().name(fn) : "the program";
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(bound_ns_) / 1e9);
        stop_process(EXIT_TIMEOUT, printable(name_),
                     std::string("no progress for ") + seconds + " s of host time (" + what_ + "): stuck in " + where +
                         " without an access or a call; stopped");
    }
}

} // namespace runner
