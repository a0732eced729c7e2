#include "runner/program_thread.h"

#include "runner/watchdog.h"
#include "platform/sim/calls.h"
#include "platform/sim/machine.h"

#include <cstdio>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace runner {

namespace {

struct Outcome {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    bool stranded = false;
    int status = 0;
    std::exception_ptr error;

    // The first outcome stands: the program's end, or the watchdog's.
    void finish(int s, std::exception_ptr e, bool left) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done)
                return;
            status = s;
            error = e;
            stranded = left;
            done = true;
        }
        done_changed.notify_all();
    }
};

// entry on the program's thread, watched by a watchdog of bound_ns.
int call_on_own_thread(ProgramEntry entry, uint64_t bound_ns, const std::string &what) {
    sim::program_halted.store(false);
    sim::program_innermost.store(nullptr);
    auto outcome = std::make_shared<Outcome>();
    std::thread program([outcome, entry] {
        sim::stranded = [outcome](std::exception_ptr e) {
            outcome->finish(0, e, true);
            std::unique_lock<std::mutex> lock(outcome->mutex);
            for (;;)  // the program's frames stay as they are, never resumed
                outcome->done_changed.wait(lock);
        };
        int status = 0;
        std::exception_ptr error;
        try {
            status = entry();
        } catch (...) {
            error = std::current_exception();
        }
        sim::stranded = nullptr;
        outcome->finish(status, error, false);
    });
    bool stranded;
    {
        // The program stuck where nothing can take the end: the run ends as
        // a stop does, its thread left where it is and halted at its next
        // hook, so that nothing it does touches the run's outputs.
        Watchdog watchdog(sim::pc(), program, bound_ns, what, [outcome](const std::string &message) {
            sim::program_halted.store(true);
            outcome->finish(0, std::make_exception_ptr(RunStop{EXIT_TIMEOUT, message, true}), true);
        });
        std::unique_lock<std::mutex> lock(outcome->mutex);
        outcome->done_changed.wait(lock, [&] { return outcome->done; });
        stranded = outcome->stranded;
    }
    if (stranded)
        program.detach();
    else
        program.join();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return outcome->status;
}

} // namespace

int call_program(const Options &o, ProgramEntry entry) {
    uint64_t bound_ns = o.window ? default_stall_seconds * 1'000'000'000 : o.timeout_ns;
    char bound[64];
    std::snprintf(bound, sizeof bound, o.window ? "the runner's bound of %g s for a window" : "--timeout %g",
                  static_cast<double>(bound_ns) / 1e9);
    return call_on_own_thread(entry, bound_ns, bound);
}

} // namespace runner
