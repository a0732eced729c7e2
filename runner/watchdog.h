// The runner's bound in host time. However the program runs, a run in
// which the machine sees no progress (no access, no call, no virtual time
// passing: a loop in code that lets no time pass) for longer than the
// bound is stopped with EXIT_TIMEOUT and a message that names the function
// the program was in. The watch is a thread of its own, since the
// program's thread is the one that is stuck.
#ifndef RUNNER_WATCHDOG_H
#define RUNNER_WATCHDOG_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sim {
struct Machine;
}

namespace runner {

// Host seconds without progress that end a run with no --timeout given
// (a window).
constexpr uint64_t default_stall_seconds = 120;

// The watch's judgement, apart from its thread and the host's clock: told
// the machine's progress counter and the host time at each look, it says
// when bound_ns have passed since the counter last moved.
class StallJudge {
  public:
    StallJudge(uint64_t progress, uint64_t now_ns, uint64_t bound_ns)
        : seen_(progress), since_ns_(now_ns), bound_ns_(bound_ns) {}
    bool stalled(uint64_t progress, uint64_t now_ns);

  private:
    uint64_t seen_, since_ns_, bound_ns_;
};

class Watchdog {
  public:
    // bound_ns of host time; what says where it comes from ("--timeout 2").
    Watchdog(const std::string &name, sim::Machine &machine, uint64_t bound_ns, const std::string &what);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

  private:
    void watch();
    std::string name_, what_;
    sim::Machine &machine_;
    uint64_t bound_ns_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace runner

#endif
