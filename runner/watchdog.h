// The runner's bound in host time. A run in which the program makes no
// progress that the machine can see (no access, no call, no virtual time
// passing: a loop in code built without the virtual PC's hooks) for
// longer than the bound is ended with EXIT_TIMEOUT and a message that
// names the function the program was in, as --timeout ends a run: the
// run's outputs are finished and kept.
//
// The bound is of the program's own processor time: the time its thread
// spends running, less the runner's own work on it (the monitor's
// refreshes with the GIF and the WAV, snapshots, the script's events).
// Time the thread waits, for a reader of the trace or of standard output
// that does not read, for the disk, or for the host's processor, does not
// count: a run's status is the same however loaded the host is and
// however slowly its outputs are read. The watch is a thread of its own,
// since the program's thread is the one that is stuck.
#ifndef RUNNER_WATCHDOG_H
#define RUNNER_WATCHDOG_H

#include <stdint.h>

#include <condition_variable>
#include <functional>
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
// the machine's progress counter and the program's processor time at each
// look, it says when bound_ns have passed since the counter last moved.
// While the runner's own work is under way (busy) the program is not
// judged, and the bound counts from the first look after it.
class StallJudge {
  public:
    StallJudge(uint64_t progress, uint64_t now_ns, uint64_t bound_ns)
        : seen_(progress), since_ns_(now_ns), bound_ns_(bound_ns) {}
    bool stalled(uint64_t progress, uint64_t now_ns, bool busy = false);

  private:
    uint64_t seen_, since_ns_, bound_ns_;
    bool was_busy_ = false;  // at the last look
};

// What the watch looks at and how it waits: the program's thread and the
// real clock in a run (Watchdog), a counter and a clock of a test's own.
class WatchHost {
  public:
    // The machine's progress counter.
    virtual uint64_t progress() = 0;
    // Whether the runner's own work is under way on the program's thread.
    virtual bool busy() = 0;
    // The program's processor time so far; false once its thread is gone.
    virtual bool processor_ns(uint64_t &ns) = 0;
    // Waits ns of real time before the next look; false when the watch
    // is to end (the run is over).
    virtual bool wait(uint64_t ns) = 0;
    // The function the program is in, by name.
    virtual std::string where() = 0;
    // The program made no progress for the bound: message says so.
    virtual void stalled(const std::string &message) = 0;

  protected:
    ~WatchHost() = default;
};

// Looks every quarter of the bound (at most every 100 ms) until the host
// ends the watch or the program has stalled; what says where the bound
// comes from ("--timeout 2").
void watch(WatchHost &host, uint64_t bound_ns, const std::string &what);

// The watch of a run's program thread on a thread of its own, from
// construction to destruction; on_stall is called on it, at most once,
// with the message.
class Watchdog final : private WatchHost {
  public:
    Watchdog(sim::Machine &machine, std::thread &program, uint64_t bound_ns, const std::string &what,
             std::function<void(const std::string &)> on_stall);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

  private:
    uint64_t progress() override;
    bool busy() override;
    bool processor_ns(uint64_t &ns) override;
    bool wait(uint64_t ns) override;
    std::string where() override;
    void stalled(const std::string &message) override;

    sim::Machine &machine_;
    bool have_clock_ = false;
    clockid_t clock_{};  // the program's thread's processor time
    std::function<void(const std::string &)> on_stall_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace runner

#endif
