// The mouse library's contract, checked at every access of a run:
// - while the cursor is shown, nothing but the library writes video
//   memory (the block saved under the cursor would go stale) or sets a
//   video mode, and while its handler is installed besides, nothing else
//   writes a VGA register: the handler would restore and save under the
//   other routine's register settings, and that routine would go on with
//   the handler's;
// - nothing but the library writes its cells CURSCOLOR and SAVEAREA, in
//   any plane, once minitialize has stored the cursor colour;
// - the handler does not come in while the cursor is shown and the
//   interrupted routine has left the Map Mask at less than all four planes;
// - the program does not end with its handler still installed, nor with
//   an interrupt vector still leading to a handler of its own.
// Each fault is reported once per kind and place (the function that made
// it and its caller) to the checker's report, as one line naming the
// fault, the function, the virtual time and the access; what follows (a
// warning, the end of the run) is the report's to decide.
#ifndef INSPECT_CHECKER_H
#define INSPECT_CHECKER_H

#include "inspect/symbols.h"
#include "platform/sim/machine.h"
#include "platform/sim/trace.h"

#include <stdint.h>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace inspect {

enum class Fault {
    VideoWhileShown,     // video memory written while the cursor is shown
    RegisterWhileShown,  // a VGA register written (or a mode set) while it is shown
    MouseCells,          // CURSCOLOR or SAVEAREA written
    HandlerMapMask,      // the handler came in with the Map Mask not at all four planes
    HandlerInstalled,    // the program ended with the handler installed
    VectorInstalled,     // the program ended with a vector leading to its own handler
};

// Called with each fault's kind and its line; it may throw to end the run
// (not for HandlerInstalled and VectorInstalled, which ended() reports at
// the program's end).
using FaultReport = std::function<void(Fault kind, const std::string &line)>;

class Checker final : public sim::AccessObserver {
  public:
    Checker(sim::Machine &machine, Symbols &symbols, FaultReport report);

    void observe(const sim::Access &a) override;
    // A block store made at once: looked at access by access only where
    // it could be a fault.
    void observe_run(sim::Access first, uint64_t n, uint64_t step_ns) override;
    // A polling loop's reads made at once: a read breaks no rule, so
    // looked at once, as its first.
    void observe_repeated(sim::Access first, uint64_t n, uint64_t step_ns) override;
    // A block copy made at once: looked at pair by pair only where its
    // writes could be a fault.
    void observe_copy(sim::Access read, sim::Access write, uint64_t n, uint64_t step_ns, bool down,
                      const uint8_t *values) override;
    // At the program's end: the handler's check and the vectors'; true if
    // the handler or a vector of the program's own was left installed (a
    // fault, reported).
    bool ended();

    uint64_t faults() const { return faults_; }  // faults reported

  private:
    bool by_mouse_library();
    void check_handler_entry();
    void fault(Fault kind, const void *fn, const void *caller, const std::string &what, uint64_t ns,
               const std::string &access);

    sim::Machine &machine_;
    Symbols &symbols_;
    FaultReport report_;
    uint64_t handled_interrupts_ = 0;      // interrupts whose handler has been looked at
    uint64_t library_known_at_ = ~0ull;    // the call stack's changes when library_ was found
    bool library_ = false;                 // a routine of the mouse library is running
    std::vector<const void *> seen_;       // the call stack when library_ was found
    uint32_t first_library_ = UINT32_MAX;  // the outermost of its calls that is the library's
    bool cells_taken_ = false;             // the library has stored the cursor colour
    std::set<std::tuple<int, const void *, const void *>> reported_;
    uint64_t faults_ = 0;
    // the last write of the Map Mask: what, by whom, when
    sim::Access mapmask_write_{};
    const void *mapmask_fn_ = nullptr;
    bool mapmask_written_ = false;
};

// An access as a checker's line shows it: "write8 A000:1E00 20",
// "out16 3C4 0102 (SEQ 02 Map Mask)".
std::string describe_access(const sim::IoTable &io, const sim::Access &a);

} // namespace inspect

#endif
