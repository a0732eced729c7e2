// --trace FILE: every access of the run as one tab-separated line,
//   TIME  OP  WHERE  VALUE  REGISTER  FUNCTION  CALLS
// TIME in virtual microseconds since power-on; OP read8, write8, read16,
// write16, in8, out8, out16, int, wait, cli or sti; WHERE SSSS:OOOO for
// memory, the port or the interrupt number, in hex ("-" for wait, cli,
// sti); VALUE in hex: the byte or word, AX for int, the length in
// microseconds for wait; REGISTER the register the access reaches by its
// name, "-" for none; FUNCTION the innermost function of the program or
// its libraries that made it; CALLS the chain of calls that led to it,
// outermost first, joined by " > ", of the functions a header declares or
// the program's own (a library's internal routines left out), an
// interrupt's handler after "interrupt >"; "-" for none. An interrupt's
// accesses lie among those of the function it came into. A frame the
// monitor completed that showed the page being drawn is a line of its
// own among them, at the moment it completed: OP "frame", REGISTER
// "torn: row R" (the first row written both before and after the beam
// passed it), the other columns "-".
//
// What the virtual PC makes at once is one line with two columns more:
//   ...  CALLS  run N  STEP       a block store (fillb, fillw): N writes of
//                                 VALUE, the first at WHERE and TIME, each
//                                 next one a byte (a word for write16)
//                                 further and STEP microseconds later
//   ...  CALLS  repeat N  STEP    a polling loop's reads: N reads of WHERE
//                                 that gave VALUE, the first at TIME, each
//                                 next one STEP microseconds later
// expand_trace_line() (trace_text.h) and modex-trace-expand give such a
// line's accesses as lines of their own.
#ifndef INSPECT_TRACE_WRITER_H
#define INSPECT_TRACE_WRITER_H

#include "inspect/trace_text.h"
#include "hostio/atomic_file.h"
#include "platform/pc.h"
#include "inspect/symbols.h"
#include "platform/sim/calls.h"
#include "platform/sim/trace.h"

#include <stdint.h>
#include <cstdio>
#include <string>
#include <vector>

namespace inspect {

// The kinds of access --trace-only chooses from, any joined by commas.
enum TraceKind : unsigned {
    TRACE_MEMORY = 1 << 0,  // reads and writes of memory
    TRACE_VIDEO = 1 << 1,   // of the video memory (A000:0000 to B000:FFFF) only
    TRACE_PORTS = 1 << 2,   // every port access
    TRACE_VGA = 1 << 3,     // of the VGA's ports (3B0 to 3DF) only
    TRACE_INT = 1 << 4,     // software interrupts
    TRACE_WAIT = 1 << 5,    // the program's waits
    TRACE_FLAG = 1 << 6,    // cli, sti
};
constexpr unsigned trace_everything = TRACE_MEMORY | TRACE_PORTS | TRACE_INT | TRACE_WAIT | TRACE_FLAG;

// "ports,int" to its kinds; the names are those of --help.
bool parse_trace_kinds(const std::string &list, unsigned &kinds, std::string &error);
extern const char *const trace_kind_names;  // for --help

struct TraceFilter {
    unsigned kinds = trace_everything;
    uint64_t from_ns = 0;            // accesses at or after
    uint64_t until_ns = UINT64_MAX;  // and before
    bool wants(const sim::Access &a) const;
};

// The register an access reaches, by the name the device that answers
// the port gives it ("SEQ 02 Map Mask", "DAC data"), "-" for none.
std::string register_label(const sim::IoTable &io, const sim::Access &a);

// An access's fields as the trace prints them ("-" for none): the one
// printer of accesses, for the trace and the checker's lines.
struct TraceFields {
    std::string time, op, where, value, reg;
};
TraceFields trace_fields(const sim::IoTable &io, const sim::Access &a);

// One line of the trace, newline included.
std::string trace_line(const sim::IoTable &io, const sim::Access &a, const std::string &function,
                       const std::string &calls = "-");

// The CALLS column for the program's calls now: "main > xcopyrect >
// interrupt > MCursorDisplay". Any of handlers (the interrupt handlers of
// the program and its libraries, which vectors reach) is named even when
// it is an internal routine: "main > interrupt > key_interrupt". At most
// max_calls names, the outermost and the innermost, "..." for those
// between.
std::string call_chain(const sim::CallStack &calls, bool in_interrupt, Symbols &symbols,
                       const std::vector<INTHANDLER> &handlers = {});
constexpr int max_calls = 12;

class TraceWriter final : public sim::AccessObserver {
  public:
    // compact: runs and repeats as one line each (above); else every
    // access on a line of its own.
    TraceWriter(const TraceFilter &filter, Symbols &symbols, bool compact = true)
        : filter_(filter), symbols_(symbols), compact_(compact) {}
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    // A regular file or a new name (or the file a symbolic link leads to)
    // is written as PATH.part, which finish() renames to it: a run that
    // fails, or a signal, leaves nothing half-written. Anything else, a
    // device, a FIFO, or "-" for standard output, is written in place as
    // the run goes.
    bool open(const std::string &path, std::string &error);
    void observe(const sim::Access &a) override;
    // A torn frame, completed at ns, its first torn row row.
    void torn_frame(uint64_t ns, int row);
    void observe_run(sim::Access first, uint64_t n, uint64_t step_ns) override;
    void observe_repeated(sim::Access first, uint64_t n, uint64_t step_ns) override;
    // The trace complete; false, with the reason, if it could not be written.
    bool finish(std::string &error);
    // The file removed (the run failed).
    void discard();
    uint64_t lines() const { return lines_; }

  private:
    TraceFilter filter_;
    Symbols &symbols_;
    bool compact_;
    // The line of a, then " run N STEP" or " repeat N STEP" for n > 1.
    void write_line(const sim::Access &a, const char *kind = nullptr, uint64_t n = 1, uint64_t step_ns = 0);
    // The accesses of a run or repeat that the filter's window keeps:
    // from the k-th, n of them.
    void window(const sim::Access &first, uint64_t n, uint64_t step_ns, uint64_t &k, uint64_t &kept) const;
    void write_batch(sim::Access first, uint64_t n, uint64_t step_ns, bool advancing, const char *kind);
    const std::string &function_name(const void *fn);
    const std::string &register_name(const sim::Access &a);
    std::string line_;              // the line being written
    const void *name_fn_ = nullptr;  // function_name()'s last
    const std::string *name_ = nullptr;
    struct RegisterCached {
        bool known = false;
        sim::Op op;
        uint16_t addr, value;
        int16_t reg;
        std::string name;
    } registers_[64];
    std::FILE *stream() const { return in_place_ ? in_place_ : file_.stream(); }

    hostio::AtomicFile file_;        // a regular file or a new name
    std::FILE *in_place_ = nullptr;  // anything else
    std::string path_;             // as given, for messages
    uint64_t lines_ = 0;
    std::string calls_;            // call_chain() at
    uint64_t calls_at_ = ~0ull;    // ... this many changes of the stack
    bool calls_in_interrupt_ = false;
};

} // namespace inspect

#endif
