// The bound in host time: a run is stalled once the bound has passed since
// the machine's progress counter last moved, judged with a counter and a
// clock of the test's own.
#include "runner/watchdog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint64_t ms = 1000000;

TEST(Watchdog, StalledOnceTheBoundPassesWithoutProgress) {
    const struct Case {
        const char *name;
        struct Look {
            uint64_t progress, at_ms;
            bool stalled;
        };
        std::vector<Look> looks;  // from progress 0 at 0 ms, bound 1,000 ms
    } cases[] = {
        {"no progress", {{0, 100, false}, {0, 999, false}, {0, 1000, true}}},
        {"progress at 900 ms: the bound counts from there",
         {{0, 800, false}, {1, 900, false}, {1, 1000, false}, {1, 1899, false}, {1, 1900, true}}},
        {"progress at every look, for longer than the bound",
         {{1, 100, false}, {2, 200, false}, {3, 300, false}, {4, 1200, false}, {5, 2100, false}, {6, 3000, false},
          {6, 3100, false}, {6, 3999, false}, {6, 4000, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runner::StallJudge judge(0, 0, 1000 * ms);
        for (const auto &l : c.looks)
            EXPECT_EQ(judge.stalled(l.progress, l.at_ms * ms), l.stalled) << "at " << l.at_ms << " ms";
    }
}

} // namespace
