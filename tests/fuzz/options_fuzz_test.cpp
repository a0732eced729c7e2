// Mutation fuzzing of the runner's command line: option words, values and
// bytes spliced, cut and repeated in seeded ways. Each command line is
// either taken, with every value in its range, or refused with status 125
// and one printable line of bounded length; --help alone prints the help.
// Under the Sanitize build an out-of-bounds access or undefined behaviour
// ends the run with the case that caused it.
//
// MODEX_OPTIONS_FUZZ_CASES=N runs N cases instead of 20,000;
// MODEX_OPTIONS_FUZZ_CASE=K runs case K alone. Every case depends on its
// number only.
#include "runner/session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Mixes full options, shortened ones such as --scr, ambiguous ones such as --m, and values on both
// sides of a limit, such as 16 and 17 for the scale. Changing the list changes the command lines
// that case numbers stand for.
const char *const words[] = {
    "--window", "--headless", "--scale", "--script", "--mouse", "--mute", "--m", "--scr", "--out", "--timeout",
    "--no-mouse", "--font", "--trace", "--dir", "--date", "--d", "2024-02-29 23:59:59", "1979-12-31",
    "--trace-only", "--trace-from", "--trace-to", "--strict", "--no-check", "--help", "-h", "--", "-",
    "--t", "--tr", "--no", "--s", "--trace=", "--scale=3", "--timeout=1.5", "1", "16", "17", "0", "-1", "2.5",
    "0x10", "1e3", "inf", "nan", "86400", "86401", "ports,int", "all", "video,", "x", "a/b", "", " ", "\n",
    "\x1b[31m", "999999999999999999999",
};

// Builds up to six arguments, each a word from the table with at most one kind of damage. Every
// draw comes from one generator seeded with the case number, so adding or reordering a draw alters
// what a given number produces.
std::vector<std::string> mutate(uint32_t seed) {
    std::mt19937 gen(seed);
    // Needs n above 0, since a remainder by zero is undefined; hence the empty() test before a
    // byte is changed and the + 1 where a word is cut.
    auto below = [&](size_t n) { return static_cast<size_t>(gen() % n); };
    std::vector<std::string> args;
    size_t n = below(7);
    for (size_t i = 0; i < n; i++) {
        std::string w = words[below(std::size(words))];
        switch (below(6)) {
        case 0:  // a byte changed
            if (!w.empty())
                w[below(w.size())] = static_cast<char>(gen());
            break;
        case 1:  // two words joined
            w += words[below(std::size(words))];
            break;
        case 2:  // cut short
            w = w.substr(0, below(w.size() + 1));
            break;
        case 3:  // made long
            // Adds up to 5,999 copies of 9, x or a newline, far beyond the 600 bytes a refusal
            // must stay under, so a message quoting such a word whole would fail the length check.
            w += std::string(below(6000), "9x\n"[below(3)]);
            break;
        default: break;
        }
        args.push_back(w);
    }
    return args;
}

// What parse_options() wrote to standard error, and its status.
struct Parsed {
    int status;
    std::string err;
    runner::Options o;
};

// Runs the parser inside this process with descriptors 1 and 2 redirected, so its messages are
// caught however they are written: standard error goes to a temporary file and is read back,
// standard output to /dev/null.
Parsed parse(const std::vector<std::string> &args) {
    Parsed p;
    p.o.name = "fuzzed";
    p.o.invoked = "fuzzed";
    p.o.animation = "fuzzed";
    // argv needs writable characters and args is const. The pointers go into this copy's strings,
    // so it must stay unchanged until the parser returns.
    std::vector<std::string> copy = args;
    std::vector<char *> argv{const_cast<char *>("fuzzed")};
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Text still buffered from before would otherwise be flushed into the redirected descriptors.
    std::fflush(stderr);
    std::fflush(stdout);
    FILE *capture = std::tmpfile();
    int saved_err = dup(2), saved_out = dup(1);
    dup2(fileno(capture), 2);
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    p.status = runner::parse_options(p.o, static_cast<int>(argv.size() - 1), argv.data());
    // Must come before the descriptors are restored: help text still in the stdout buffer would
    // otherwise reach the real output.
    std::fflush(stderr);
    std::fflush(stdout);
    dup2(saved_err, 2);
    dup2(saved_out, 1);
    ::close(saved_err);
    ::close(saved_out);
    ::close(null);
    // capture shares its file offset with descriptor 2, so after the parser's writes it stands at
    // the end.
    std::rewind(capture);
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, capture)) > 0)
        p.err.append(buf, got);
    std::fclose(capture);
    return p;
}

TEST(OptionsFuzz, MutatedCommandLinesAreTakenInRangeOrRefusedInOneLine) {
    const char *one = std::getenv("MODEX_OPTIONS_FUZZ_CASE");
    const char *count = std::getenv("MODEX_OPTIONS_FUZZ_CASES");
    // A single case K starts at K and runs once; otherwise cases start at 0.
    uint32_t first = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10)) : 0;
    uint32_t n = one ? 1 : count ? static_cast<uint32_t>(std::strtoul(count, nullptr, 10)) : 20000;
    int taken = 0, refused = 0;
    for (uint32_t k = first; k < first + n; k++) {
        Parsed p = parse(mutate(k));
        SCOPED_TRACE("case " + std::to_string(k));
        if (p.status == -1) {
            taken++;
            ASSERT_EQ(p.err, "");
            ASSERT_GE(p.o.scale, 1);
            ASSERT_LE(p.o.scale, 16);
            ASSERT_GT(p.o.timeout_ns, 0u);
            ASSERT_LE(p.o.timeout_ns, runner::max_run_seconds * 1000000000);
            // An empty or reversed trace window must have been refused, not taken.
            ASSERT_LT(p.o.trace_filter.from_ns, p.o.trace_filter.until_ns);
            ASSERT_FALSE(p.o.strict && !p.o.check);
        } else if (p.status == 0) {
            // Help counts as neither taken nor refused, so the two totals may fall short of the
            // number of cases.
            ASSERT_EQ(p.err, "") << "help asked for";
        } else {
            refused++;
            ASSERT_EQ(p.status, runner::EXIT_USAGE) << p.err;
            // This also proves the message is not empty, which back() below depends on; the two
            // checks together mean exactly one line.
            ASSERT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err.substr(0, 400);
            ASSERT_EQ(p.err.back(), '\n');
            ASSERT_LT(p.err.size(), 600u) << p.err.substr(0, 600);
            ASSERT_EQ(p.err.rfind("fuzzed: ", 0), 0u) << p.err;
            for (char c : p.err)
                ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in " << p.err;
        }
    }
    std::printf("[          ] %u cases, %d taken, %d refused\n", n, taken, refused);
}

// Command lines a user types, taken or refused as they mean.
TEST(Options, TakenOrRefusedAsMeant) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *says;  // in the message, when refused
    } cases[] = {
        {{"--window", "--scale", "1"}, -1, ""},
        {{"--window", "--scale=16"}, -1, ""},
        {{"--headless", "--time", "5"}, -1, ""},
        {{"--headless", "--timeout", "0.5"}, -1, ""},
        {{"--headless", "--timeout", "0x10"}, runner::EXIT_USAGE, "not '0x10'"},
        {{"--headless", "--timeout", "1e9"}, runner::EXIT_USAGE, "not '1e9'"},
        {{"--headless", "--trace-from", "0x1", "--trace", "t"}, runner::EXIT_USAGE, "not '0x1'"},
        {{"--t", "5"}, runner::EXIT_USAGE, "ambiguous option '--t': it could be --timeout, --trace"},
        {{"--no-"}, runner::EXIT_USAGE, "ambiguous option '--no-': it could be --no-mouse, --no-check"},
        {{"-hx"}, 0, ""},
        {{"-x"}, runner::EXIT_USAGE, "unknown option '-x'"},
        {{"--window", "--scale", "0"}, runner::EXIT_USAGE, "from 1 to 16"},
        {{"--headless", "--script", "s"}, -1, ""},
        {{"--headless", "--mouse", "m"}, -1, ""},
        {{"--headless", "--scr", "s", "--mute"}, -1, ""},
        {{"--m", "x"}, runner::EXIT_USAGE, "ambiguous option '--m': it could be --mouse, --mute"},
        {{"--d", "x"}, runner::EXIT_USAGE, "ambiguous option '--d': it could be --dir, --date"},
        {{"--headless", "--date", "2099-12-31 23:59"}, -1, ""},
        {{"--window", "--script", "s"}, runner::EXIT_USAGE, "--script is for --headless runs"},
        {{"--window", "--mouse", "m"}, runner::EXIT_USAGE, "--mouse is for --headless runs"},
        {{"--headless", "--mouse", ""}, runner::EXIT_USAGE, "--mouse needs a file name"},
        {{"--headless", "--trace", "t", "--script", "t"}, runner::EXIT_USAGE, "--trace and --script name the same file"},
        {{"--headless", "--trace", "t", "--mouse", "t"}, runner::EXIT_USAGE, "--trace and --mouse name the same file"},
    };
    for (const Case &c : cases) {
        // The label reads args[0], so a case needs at least one argument.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Parsed p = parse(c.args);
        EXPECT_EQ(p.status, c.status) << p.err;
        EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    }
    Parsed scale = parse({"--window", "--scale", "1"});
    EXPECT_EQ(scale.o.scale, 1);
    Parsed time = parse({"--headless", "--time", "5"});
    EXPECT_EQ(time.o.timeout_ns, 5000000000u);
    // Two names for one setting: the file name ends up in mouse_file either way.
    for (const char *option : {"--script", "--mouse"}) {
        Parsed script = parse({"--headless", option, "keys.script"});
        EXPECT_EQ(script.o.mouse_file, "keys.script") << option;
    }
    EXPECT_TRUE(parse({"--headless", "--mute"}).o.mute);
}

} // namespace
