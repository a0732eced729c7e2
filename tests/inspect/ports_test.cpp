// Ports no device answers: a read gives 0xFF, and the first access to
// each is named once on standard error, with the function that made it.
#include "programs.h"
#include "runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Ports, UnansweredPortsWarnOnceEach) {
    diag::Outcome r = diag::run("ports", diag::probes_ports, {}, nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(diag::ports_read[0], 0xFF);
    EXPECT_EQ(diag::ports_read[1], 0xFF);
    EXPECT_NE(diag::ports_read[2], 0xFF) << "port 0x61 is the speaker's";
    std::vector<std::string> w = diag::warnings(r.err);
    ASSERT_EQ(w.size(), 2u) << r.err;
    EXPECT_EQ(w[0].rfind("ports: warning: port 378h, which no device of the virtual PC answers, written by "
                         "diag::probe_printer at ",
                         0),
              0u)
        << w[0];
    EXPECT_NE(w[0].find("; it reads 0xFF and takes no writes"), std::string::npos) << w[0];
    EXPECT_EQ(w[1].rfind("ports: warning: port 379h, which no device of the virtual PC answers, read by "
                         "diag::probe_printer at ",
                         0),
              0u)
        << w[1];
}

} // namespace
