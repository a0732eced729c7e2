// The trace file's lines for calls whose accesses are known, the function
// named in each (a library routine, the program's own code, an interrupt's
// handler), the filters, and the names as a reader of the source writes them.
#include "programs.h"
#include "tests/support/machine.h"

#include "graphics/modex.h"
#include "graphics/modexplus.h"
#include "inspect/symbols.h"
#include "inspect/trace_writer.h"
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::string>;

Fields split(const std::string &line) {
    Fields f;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        f.push_back(field);
    return f;
}

// The planar mode set, then a trace file written from here on.
class Traced : public ::testing::Test {
  protected:
    void SetUp() override {
        test::reset_program_state();
        sim::power_on();
        setmodex();
        path_ = fs::temp_directory_path() /
                ("modex-trace-lines-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    }
    void TearDown() override {
        sim::pc().trace.observers.clear();
        writer_.reset();
        fs::remove(path_);
    }
    void start(const inspect::TraceFilter &filter = {}) {
        writer_.emplace(filter, inspect::program_symbols());
        std::string error;
        ASSERT_TRUE(writer_->open(path_, error)) << error;
        sim::pc().trace.observers.push_back(&*writer_);
    }
    // The lines written, each split at its tabs.
    std::vector<Fields> lines() {
        sim::pc().trace.observers.clear();
        std::string error;
        EXPECT_TRUE(writer_->finish(error)) << error;
        std::vector<Fields> all;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);)
            all.push_back(split(line));
        return all;
    }
    fs::path path_;
    std::optional<inspect::TraceWriter> writer_;
};

// Each call's lines: operation, where, value, register, function; the
// times one microsecond (one access) apart.
TEST_F(Traced, KnownCallsGiveTheirLines) {
    struct Case {
        const char *what;
        std::function<void()> call;
        std::vector<Fields> want;  // without the time
    } cases[] = {
        {"a pixel", [] { xputpix(5, 0, 0, 9); },
         {{"out16", "3C4", "0202", "SEQ 02 Map Mask", "xputpix"}, {"write8", "A000:0001", "09", "-", "xputpix"}}},
        {"a bar's row of eight pixels", [] { xbar(4, 2, 12, 3, 0, 3); },
         {{"out8", "3C4", "02", "SEQ index", "xbar"},
          {"out8", "3C5", "0F", "SEQ 02 Map Mask", "xbar"},
          {"write8", "A000:00A1", "03", "-", "xbar"},
          {"out8", "3C5", "0F", "SEQ 02 Map Mask", "xbar"},
          {"write8", "A000:00A2", "03", "-", "xbar"},
          {"out16", "3CE", "FF08", "GC 08 Bit Mask", "xbar"}}},
        {"a DAC entry", [] { chgcolor(3, 1, 2, 0x3F); },
         {{"out8", "3C8", "03", "DAC write index", "chgcolor"},
          {"out8", "3C9", "01", "DAC data", "chgcolor"},
          {"out8", "3C9", "02", "DAC data", "chgcolor"},
          {"out8", "3C9", "3F", "DAC data", "chgcolor"}}},
        {"an INT 0x33 call", [] { setmpos(10, 20); }, {{"int", "33", "0004", "-", "mousedriver"}}},
        {"a wait of 60 ms", [] { diag::waits(); }, {{"wait", "-", "EA60", "-", "diag::waits"}}},
        {"the program's own access", [] { diag::plots_itself(); },
         {{"write8", "A000:0007", "09", "-", "diag::plots_itself"}}},
        {"a read of the retrace bit", [] { inportb(0x3DA); }, {{"in8", "3DA", "00", "Input Status 1", "-"}}},
        {"a DOS file call", [] {
             uint16_t handle;
             dosopen("NOSUCH.TXT", 0, &handle);
         },
         {{"int", "21", "3D00", "-", "dosopen"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.call();
        std::vector<Fields> got = lines();
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); i++) {
            ASSERT_EQ(got[i].size(), 7u);
            // the calls end at the routine called here, the library's internal ones left out
            const std::string &function = c.want[i][4];
            std::string called = function == "-" ? "-" : function == "mousedriver" ? "setmpos > mousedriver" : function;
            EXPECT_TRUE(got[i][6] == called || got[i][6].ends_with(" > " + called))
                << "line " << i << ": " << got[i][6];
            Fields rest(got[i].begin() + 1, got[i].end() - 1);
            if (c.want[i][0] == "in8")
                rest[2] = c.want[i][2];  // the retrace bit's value depends on the moment
            EXPECT_EQ(rest, c.want[i]) << "line " << i;
            if (i > 0) {
                EXPECT_EQ(std::stoull(got[i][0]), std::stoull(got[i - 1][0]) + 1) << "line " << i;
            }
        }
    }
}

// An interrupt's accesses lie among those of the function it came into,
// each named by the handler's routine that made it; then the interrupted
// function goes on.
TEST_F(Traced, InterruptShowsItsHandlersRoutines) {
    minitialize(160, 120, 15);
    mshowcursor();
    sim::Machine &bus = sim::pc();
    start();
    bus.interrupt_after(1, [&bus] { sim::mouse_move_to(bus, 200, 100, 0); });
    diag::plots_itself();
    std::vector<Fields> got = lines();
    ASSERT_GT(got.size(), 10u);
    EXPECT_EQ(got.front()[1], "cli");
    EXPECT_EQ(got.front()[5], "MCursorDisplay");
    EXPECT_EQ((Fields(got.back().begin() + 1, got.back().end() - 1)),
              (Fields{"write8", "A000:0007", "09", "-", "diag::plots_itself"}));
    std::set<std::string> handler;
    for (size_t i = 0; i + 1 < got.size(); i++)
        handler.insert(got[i][5]);
    EXPECT_EQ(handler, (std::set<std::string>{"MCursorDisplay", "copyblock", "paint", "draw"}));
    mhidecursor();
    muninitialize();
}

// The calls column names what the program called when a library's
// internal routine made the access: a pixel the cursor paints while the
// mouse interrupt comes into a latch copy is the copy's, interrupted by
// MCursorDisplay.
TEST_F(Traced, CallsLeadFromTheProgramToTheRoutineItCalled) {
    minitialize(160, 120, 15);
    mshowcursor();
    sim::Machine &bus = sim::pc();
    start();
    // the pointer moved in the copy's middle: the handler paints the cursor
    bus.interrupt_after(200, [&bus] { sim::mouse_move_to(bus, 40, 30, 0); });
    xcopyrect(0, 100, 0, 64, 40, 100, 0, 0);
    std::vector<Fields> got = lines();
    mhidecursor();
    struct Want {
        const char *function;
        const char *calls_end;
    } wants[] = {{"latchcopy", "xcopyrect"}, {"paint", "xcopyrect > interrupt > MCursorDisplay"}};
    for (const Want &w : wants) {
        SCOPED_TRACE(w.function);
        int seen = 0;
        for (const Fields &f : got)
            if (f[1] == "write8" && f[5] == w.function) {
                EXPECT_TRUE(f[6].ends_with(w.calls_end)) << f[6];
                EXPECT_EQ(f[6].find("latchcopy"), std::string::npos) << f[6];
                EXPECT_EQ(f[6].find("paint"), std::string::npos) << f[6];
                seen++;
            }
        EXPECT_GT(seen, 0);
    }
    muninitialize();
}

// A handler of the program's own that its vector reaches is named in the
// calls, though it is an internal routine: a key's IRQ 1 into INT 09h, and
// an INT 60h.
TEST_F(Traced, CallsNameTheProgramsOwnHandlers) {
    sim::Machine &bus = sim::pc();
    bus.at_time(bus.clock.ns + 1'000'000, [&bus] { sim::key_event(bus, 0x1E, true); });
    start();
    diag::hooks_its_vectors();
    struct Want {
        const char *op, *where, *function, *calls_end;
        int seen = 0;
    } wants[] = {{"in8", "60", "diag::hears", "diag::hooks_its_vectors > interrupt > diag::hears"},
                 {"write8", "A000:0008", "diag::answers", "diag::hooks_its_vectors > diag::answers"}};
    for (const Fields &f : lines())
        for (Want &w : wants)
            if (f[1] == w.op && f[2] == w.where) {
                EXPECT_EQ(f[5], w.function);
                EXPECT_TRUE(f[6].ends_with(w.calls_end)) << f[6];
                w.seen++;
            }
    for (const Want &w : wants)
        EXPECT_EQ(w.seen, 1) << w.function;
}

// Deep calls are cut in the middle; the program's end and the routine
// called stay.
TEST(TraceCalls, ALongChainIsBounded) {
    sim::CallStack stack;
    void (*const functions[])() = {diag::plots_itself, diag::waits};
    for (uint32_t i = 0; i < 40; i++)
        stack.fn[stack.depth++] = reinterpret_cast<const void *>(functions[i % 2]);
    std::string chain = inspect::call_chain(stack, false, inspect::program_symbols());
    EXPECT_TRUE(chain.starts_with("diag::plots_itself > diag::waits > ")) << chain;
    EXPECT_TRUE(chain.ends_with(" > diag::plots_itself > diag::waits")) << chain;
    EXPECT_NE(chain.find(" > ... > "), std::string::npos) << chain;
    EXPECT_EQ(std::count(chain.begin(), chain.end(), '>'), inspect::max_calls - 1) << chain;
}

// --trace-only and the time window: only the accesses asked for.
TEST_F(Traced, FiltersKeepWhatTheyName) {
    struct Case {
        const char *kinds;
        std::set<std::string> ops;
    } cases[] = {
        {"ports", {"out16", "in8"}},
        {"vga", {"out16", "in8"}},
        {"memory", {"read8", "write8", "read16"}},
        {"video", {"write8", "read8"}},
        {"int,wait", {"int", "wait"}},
        {"flag", {"cli", "sti"}},
        {"all", {"out16", "in8", "read8", "write8", "read16", "int", "wait", "cli", "sti"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kinds);
        inspect::TraceFilter filter;
        std::string error;
        ASSERT_TRUE(inspect::parse_trace_kinds(c.kinds, filter.kinds, error)) << error;
        start(filter);
        xputpix(1, 1, 0, 2);
        inportb(0x3DA);
        peek(0x0040, 0x006C);  // not video memory
        xgetpix(1, 1, 0);
        setmpos(1, 1);
        diag::waits();
        disable();
        enable();
        std::set<std::string> ops;
        for (const Fields &f : lines())
            ops.insert(f[1]);
        EXPECT_EQ(ops, c.ops);
    }
    inspect::TraceFilter window;
    window.from_ns = sim::pc().clock.ns + 3000;
    window.until_ns = window.from_ns + 4000;
    start(window);
    for (int i = 0; i < 20; i++)
        pokeb(0xA000, static_cast<uint16_t>(i), 0);
    std::vector<Fields> got = lines();
    ASSERT_EQ(got.size(), 4u);  // one access a microsecond
    for (const Fields &f : got) {
        uint64_t us = std::stoull(f[0]);
        EXPECT_GE(us * 1000, window.from_ns);
        EXPECT_LT(us * 1000, window.until_ns);
    }
}

// The compact trace (a block store's run, a polling loop's repeat on one
// line) is, its lines expanded, the trace of every access on a line of its
// own; with a time window that cuts runs and repeats too.
TEST_F(Traced, CompactLinesExpandToEveryAccess) {
    struct Window {
        const char *name;
        uint64_t from_ns, until_ns;  // from the start, between two accesses
    } windows[] = {{"everything", 0, 0},
                   {"a window cutting runs", 1'000'500, 31'000'250},
                   {"a window inside a run", 10'300, 20'700}};
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        test::reset_program_state();
        sim::power_on();
        setmodex();
        inspect::TraceFilter filter;
        if (w.until_ns) {
            filter.from_ns = sim::pc().clock.ns + w.from_ns;
            filter.until_ns = sim::pc().clock.ns + w.until_ns;
        }
        start(filter);
        fs::path full_path = path_.string() + ".full";
        inspect::TraceWriter full(filter, inspect::program_symbols(), false);
        std::string error;
        ASSERT_TRUE(full.open(full_path, error)) << error;
        sim::pc().trace.observers.push_back(&full);
        xbar(0, 0, 320, 240, 0, 130);        // block stores
        fillw(0xA000, 0x0100, 0x1234, 300);  // a word's
        xwaitretrace();                      // repeats of Input Status 1
        uint16_t t = peek(0x0040, 0x006C);   // and of the tick word
        while (peek(0x0040, 0x006C) == t) {
        }
        sim::pc().trace.observers.clear();
        ASSERT_TRUE(full.finish(error)) << error;
        std::vector<Fields> compact = lines();
        std::string expanded;
        size_t runs = 0;
        for (const Fields &f : compact) {
            std::string line;
            for (size_t i = 0; i < f.size(); i++)
                line += (i ? "\t" : "") + f[i];
            runs += f.size() == 9;
            ASSERT_TRUE(inspect::expand_trace_line(line + "\n", expanded)) << line;
        }
        std::ifstream in(full_path);
        std::stringstream whole;
        whole << in.rdbuf();
        EXPECT_EQ(expanded, whole.str());
        EXPECT_GT(runs, 0u);
        EXPECT_LT(compact.size(), static_cast<size_t>(std::count(expanded.begin(), expanded.end(), '\n')));
        fs::remove(full_path);
    }
}

// Lines that are neither a trace line nor a run or repeat are refused.
TEST(TraceLines, ExpandRefusesOthers) {
    std::string out;
    for (const char *bad : {"", "1\twrite8", "1\twrite8\tA000:0000\t00\t-\tf\t-\trun x\t1",
                            "1\twrite8\tA000:0000\t00\t-\tf\t-\tmany 3\t1",
                            "1\tin8\t3DA\t00\t-\tf\t-\trun 3\t1"})
        EXPECT_FALSE(inspect::expand_trace_line(bad, out)) << bad;
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(inspect::expand_trace_line("1.500\tin8\t3DA\t09\tInput Status 1\tf\tmain\trepeat 3\t1", out));
    EXPECT_EQ(out, "1.500\tin8\t3DA\t09\tInput Status 1\tf\tmain\n"
                   "2.500\tin8\t3DA\t09\tInput Status 1\tf\tmain\n"
                   "3.500\tin8\t3DA\t09\tInput Status 1\tf\tmain\n");
    out.clear();
    ASSERT_TRUE(inspect::expand_trace_line("7\twrite16\tA000:FFFE\t0102\t-\tf\t-\trun 2\t1", out));
    EXPECT_EQ(out, "7\twrite16\tA000:FFFE\t0102\t-\tf\t-\n8\twrite16\tA000:0000\t0102\t-\tf\t-\n");
}

TEST(TraceKinds, BadListsAreRefused) {
    for (const char *bad : {"", "port", "ports,", ",ports", "ports,,int", "PORTS"}) {
        unsigned kinds;
        std::string error;
        EXPECT_FALSE(inspect::parse_trace_kinds(bad, kinds, error)) << bad;
        EXPECT_NE(error.find("--trace-only"), std::string::npos) << error;
    }
}

// Demangled names as the trace shows them.
TEST(Symbols, NamesAsTheSourceWritesThem) {
    const struct {
        const char *demangled, *shown;
    } cases[] = {
        {"xbar(short, short, short, short, unsigned short, unsigned short)", "xbar"},
        {"(anonymous namespace)::paint(unsigned short, unsigned short)", "paint"},
        {"diag::spins_until(bool const volatile&)", "diag::spins_until"},
        {"Sprite::draw() const", "Sprite::draw"},
        {"Sprite::operator()(int) &&", "Sprite::operator()"},
        {"void twice<int>(int)", "twice<int>"},
        {"std::function<void (int)>::operator()(int) const", "std::function<void (int)>::operator()"},
        {"main", "main"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inspect::short_name(c.demangled), c.shown) << c.demangled;
}

// The executable's own symbols, static functions included; the entry's
// alias; no function for an access outside the program's code.
TEST(Symbols, FunctionsOfThisProgram) {
    inspect::Symbols s;
    std::string error;
    ASSERT_TRUE(s.load(error)) << error;
    EXPECT_EQ(s.name(reinterpret_cast<const void *>(&xbar)), "xbar");
    EXPECT_EQ(s.name(reinterpret_cast<const void *>(&MCursorDisplay)), "MCursorDisplay");
    EXPECT_EQ(s.name(reinterpret_cast<const void *>(&diag::leaves_handler)), "diag::leaves_handler");
    // an address inside a function names it too
    EXPECT_EQ(s.name(reinterpret_cast<const char *>(&xbar) + 4), "xbar");
    s.alias(reinterpret_cast<const void *>(&diag::leaves_handler), "main");
    EXPECT_EQ(s.name(reinterpret_cast<const void *>(&diag::leaves_handler)), "main");
    EXPECT_EQ(s.name(nullptr), "-");
}

} // namespace
