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
// - the program does not end with its handler still installed.
// Each fault is reported once per kind and place (the function that made
// it and its caller), on one line naming the fault, the function, the
// virtual time and the access. Strict, the first fault ends the run.
#ifndef HOST_CHECKER_H
#define HOST_CHECKER_H

#include "inspect/symbols.h"
#include "platform/sim/machine.h"
#include "platform/sim/trace.h"

#include <stdint.h>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>

namespace host {

enum class Fault {
    VideoWhileShown,     // video memory written while the cursor is shown
    RegisterWhileShown,  // a VGA register written (or a mode set) while it is shown
    MouseCells,          // CURSCOLOR or SAVEAREA written
    HandlerMapMask,      // the handler came in with the Map Mask not at all four planes
    HandlerInstalled,    // the program ended with the handler installed
};

class Checker : public sim::AccessObserver {
  public:
    // program: the name the warnings begin with. Strict: the first fault
    // throws RunStop with EXIT_STRICT after its warning.
    Checker(const std::string &program, sim::Machine &bus, Symbols &symbols, bool strict, FILE *out = stderr);

    void observe(const sim::Access &a) override;
    // A block store made at once: looked at access by access only where
    // it could be a fault.
    void observe_run(sim::Access first, uint64_t n, uint64_t step_ns) override;
    // At the program's end with status: the handler's check; the status to
    // end with (EXIT_STRICT for that fault under strict).
    int ended(int status);

    uint64_t faults() const { return faults_; }  // warnings given
    bool committed(Fault f) const { return kinds_ & (1u << static_cast<int>(f)); }

  private:
    bool by_mouse_library();
    void check_handler_entry();
    void fault(Fault kind, const void *fn, const void *caller, const std::string &what, uint64_t ns,
               const std::string &access);

    std::string program_;
    sim::Machine &bus_;
    Symbols &symbols_;
    bool strict_;
    FILE *out_;
    uint64_t handled_interrupts_ = 0;
    uint64_t library_known_at_ = ~0ull;  // the call stack's changes when library_ was found
    bool library_ = false;               // a routine of the mouse library is running
    bool cells_taken_ = false;  // the library has stored the cursor colour  // interrupts whose handler has been looked at
    std::set<std::tuple<int, const void *, const void *>> reported_;
    uint64_t faults_ = 0;
    unsigned kinds_ = 0;
    // the last write of the Map Mask: what, by whom, when
    sim::Access mapmask_write_{};
    const void *mapmask_fn_ = nullptr;
    bool mapmask_written_ = false;
};

// An access as a checker's line shows it: "write8 A000:1E00 20",
// "out16 3C4 0102 (SEQ 02 Map Mask)".
std::string describe_access(const sim::Access &a);

} // namespace host

#endif
