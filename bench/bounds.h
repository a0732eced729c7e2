// What the benchmarks of the virtual PC share: the machine in the planar
// mode, and the per-call measures held against their bounds, printed
// together once the benchmarks have run; a bound missed fails the run.
#ifndef BENCH_BOUNDS_H
#define BENCH_BOUNDS_H

#include "graphics/modex.h"
#include "platform/sim/machine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// The machine: powered on once with the configured font and in the
// planar mode.
inline sim::Machine &planar_machine() {
    static bool ready = false;
    if (!ready) {
        sim::power_on();
        setmodex();
        ready = true;
    }
    return sim::pc();
}

inline double num(uint64_t n) { return static_cast<double>(n); }

enum class Kind { AtMost, Exactly };
struct Check {
    std::string benchmark, measure;
    double value, bound;
    Kind kind;
    bool ok() const { return kind == Kind::AtMost ? value <= bound : value == bound; }
};
inline std::vector<Check> checks;

// The measure as the benchmark's counter, with its bound beside it, and
// once in the table of checks.
inline void check(benchmark::State &state, const std::string &name, const std::string &measure, double value,
                  double bound, Kind kind = Kind::AtMost) {
    state.counters[measure] = value;
    state.counters[measure + (kind == Kind::AtMost ? "_max" : "_want")] = bound;
    for (const Check &c : checks)
        if (c.benchmark == name && c.measure == measure)
            return;
    checks.push_back({name, measure, value, bound, kind});
}

// Prints the checks under a heading whose first column is `what`; false
// when one missed its bound, which `program` then says.
inline bool report_checks(const char *program, const char *what) {
    bool all_ok = true;
    if (checks.empty())
        return true;
    std::printf("\n%-28s %-26s %12s %12s\n", what, "per call", "measured", "bound");
    for (const Check &c : checks) {
        std::printf("%-28s %-26s %12.2f %s%10.2f  %s\n", c.benchmark.c_str(), c.measure.c_str(), c.value,
                    c.kind == Kind::AtMost ? "<=" : "==", c.bound, c.ok() ? "ok" : "MISSED");
        all_ok = all_ok && c.ok();
    }
    if (!all_ok)
        std::printf("\n%s: a call missed a bound (MISSED above)\n", program);
    return all_ok;
}

} // namespace bench

#endif
