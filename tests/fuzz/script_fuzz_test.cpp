// Mutation fuzzing of the mouse script parser: good scripts, damaged in
// many seeded ways, must each either parse into events that keep the
// script's rules or be refused with "NAME:LINE: why" naming a line of the
// input. Under the Sanitize build an out-of-bounds access or undefined
// behaviour ends the run with the case that caused it.
//
// MODEX_SCRIPT_FUZZ_CASES=N runs N cases instead of 20,000;
// MODEX_SCRIPT_FUZZ_CASE=K runs case K alone. Every case depends on its
// number only.
#include "demo/default_script.h"
#include "runner/keys.h"
#include "runner/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const char *const seeds[] = {
    demo::default_script,
    "0 move 0 0\n0.5 press left+right+middle\n0.5 release middle # one of three\n1 snapshot a-b_C9\n",
    "\n# nothing but comments\n   \t\n",
    "1.000000001 move -32768 32767\r\n2 release left\r\n",
    "0.1 keydown Shift_L\n0.2 key a\n0.25 key KP_Enter\n0.3 keyup Shift_L\n0.4 move 5 5\n",
};

// Pieces that mean something to the parser, spliced in at random.
const char *const tokens[] = {" ",  "\t", "\n", "#",     ".",     "+",      "-",     "0",        "9",
                              "99999999", "1.5", "move", "press", "left", "right", "middle", "snapshot",
                              "release", "final", "..", "/",  "\r", "key", "keydown", "keyup", "Return",
                              "Left", "F12"};

std::string mutate(std::string s, uint32_t seed) {
    std::mt19937 gen(seed);
    auto below = [&](size_t n) { return static_cast<size_t>(gen() % n); };
    int edits = 1 + static_cast<int>(below(4));
    for (int e = 0; e < edits; e++) {
        size_t at = s.empty() ? 0 : below(s.size() + 1);
        switch (below(5)) {
        case 0:  // a byte changed
            if (!s.empty())
                s[below(s.size())] = static_cast<char>(gen());
            break;
        case 1:  // a token put in
            s.insert(at, tokens[below(std::size(tokens))]);
            break;
        case 2:  // a stretch taken out
            if (!s.empty())
                s.erase(at == s.size() ? at - 1 : at, 1 + below(12));
            break;
        case 3: {  // a stretch repeated
            if (s.empty())
                break;
            size_t from = below(s.size());
            s.insert(at, s.substr(from, 1 + below(40)));
            break;
        }
        default:  // a NUL byte, as a file may hold
            s.insert(at, 1, '\0');
            break;
        }
    }
    return s;
}

// The rules a parsed script keeps, or the reason it was refused.
void check(const std::string &text, uint32_t k) {
    runner::Script script;
    std::string error;
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (runner::parse_script(text, "in.mouse", script, error)) {
        uint64_t last = 0;
        std::set<std::string> names;
        for (const runner::ScriptEvent &e : script.events) {
            ASSERT_GE(e.ns, last) << "case " << k;
            last = e.ns;
            ASSERT_GE(e.line, 1) << "case " << k;
            ASSERT_LE(static_cast<size_t>(e.line), lines) << "case " << k;
            if (e.action == runner::Action::Snapshot) {
                ASSERT_TRUE(names.insert(e.name).second) << "case " << k;
                ASSERT_FALSE(e.name.empty());
                ASSERT_EQ(e.name.find_first_not_of(
                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                          std::string::npos)
                    << "case " << k;
            }
            if (e.action == runner::Action::Press || e.action == runner::Action::Release) {
                ASSERT_TRUE(e.buttons >= 1 && e.buttons <= 7) << "case " << k;
            }
            if (e.action == runner::Action::Key || e.action == runner::Action::KeyDown ||
                e.action == runner::Action::KeyUp) {
                ASSERT_NE(e.key, 0) << "case " << k;
                ASSERT_EQ(e.key, runner::key_by_name(e.name)) << "case " << k;
            }
        }
        return;
    }
    ASSERT_EQ(error.rfind("in.mouse:", 0), 0u) << "case " << k << ": " << error;
    size_t colon = error.find(':', 9);
    ASSERT_NE(colon, std::string::npos) << "case " << k << ": " << error;
    unsigned long line = std::strtoul(error.substr(9, colon - 9).c_str(), nullptr, 10);
    ASSERT_GE(line, 1u) << "case " << k << ": " << error;
    ASSERT_LE(line, lines) << "case " << k << ": " << error;
    ASSERT_GT(error.size(), colon + 2) << "case " << k << ": a reason is given";
    // one line of printable bytes, however long the bad word
    ASSERT_LT(error.size(), 600u) << "case " << k << ": " << error.substr(0, 600);
    for (char c : error)
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "case " << k << ": byte " << int(c) << " in " << error;
}

TEST(ScriptFuzz, MutatedScriptsParseOrAreRefusedWithTheirLine) {
    const char *one = std::getenv("MODEX_SCRIPT_FUZZ_CASE");
    const char *count = std::getenv("MODEX_SCRIPT_FUZZ_CASES");
    uint32_t first = one ? static_cast<uint32_t>(std::strtoul(one, nullptr, 10)) : 0;
    uint32_t n = one ? 1 : count ? static_cast<uint32_t>(std::strtoul(count, nullptr, 10)) : 20000;
    int parsed = 0;
    for (uint32_t k = first; k < first + n; k++) {
        std::string text = mutate(seeds[k % std::size(seeds)], k);
        check(text, k);
        if (HasFatalFailure())
            return;
        runner::Script s;
        std::string e;
        parsed += runner::parse_script(text, "in.mouse", s, e);
    }
    std::printf("[          ] %u cases, %d parsed, the rest refused\n", n, parsed);
}

} // namespace
