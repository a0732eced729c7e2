// The live run and the scripted run with hosts of the test's own, which
// record what the run hands them: the rules the window, the files and the
// page share, seen apart from any of them.
#include "graphics/modex.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "runner/keys.h"
#include "runner/live_run.h"
#include "runner/scripted_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>
#include <vector>

namespace {

using runner::KeyChange;
using runner::PointerChange;

runner::Options options(bool window) {
    runner::Options o;
    o.name = "run_core_test";
    o.font = sim::configured_font_path();
    o.window = window;
    o.check = false;
    o.timeout_ns = 10'000'000'000;
    return o;
}

// Enters the planar mode, resets the mouse driver, then polls the
// keyboard controller's status until the host ends the run: every read an
// access at which an interrupt may come in.
int waiting_program() {
    setmodex();
    REGS r = {};
    int86(0x33, &r);
    for (;;)
        inportb(0x64);
}

// Whether the left shift key is down, by the BIOS's shift flags.
bool left_shift_down() { return (sim::pc().memory[0x417] & 0x02) != 0; }

using MouseState = std::tuple<int, int, int>;  // x, y, buttons

// Hands the run its pointer's and keys' changes at given refreshes and
// records, at every refresh, the mouse driver's state and the shift key.
class RecordingHost final : public runner::LiveHost {
  public:
    std::vector<std::vector<PointerChange>> pointer;  // by refresh
    std::vector<std::vector<KeyChange>> keys;         // by refresh
    int close_at = 1 << 30;                           // the refresh the host is closed at

    std::vector<MouseState> mouse;  // at each refresh, before its look
    std::vector<bool> shift;
    int shown = 0;

    void show(const sim::Frame &) override { shown++; }
    bool sound_on() override { return false; }
    void play(const std::vector<int16_t> &) override {}
    bool next_pointer(PointerChange &change) override { return next(pointer_, change); }
    bool next_key(KeyChange &change) override { return next(keys_, change); }
    // a refresh begins: the state its look and input find, then its changes
    void wait(uint64_t) override {
        const sim::MouseDriver &m = sim::pc().mouse;
        mouse.emplace_back(m.x, m.y, m.buttons);
        shift.push_back(left_shift_down());
        if (static_cast<size_t>(refreshes_) < pointer.size())
            pointer_.insert(pointer_.end(), pointer[refreshes_].begin(), pointer[refreshes_].end());
        if (static_cast<size_t>(refreshes_) < keys.size())
            keys_.insert(keys_.end(), keys[refreshes_].begin(), keys[refreshes_].end());
        refreshes_++;
    }
    bool closed() override { return refreshes_ >= close_at; }

  private:
    template <class T> static bool next(std::deque<T> &from, T &change) {
        if (from.empty())
            return false;
        change = from.front();
        from.pop_front();
        return true;
    }

    int refreshes_ = 0;
    std::deque<PointerChange> pointer_;
    std::deque<KeyChange> keys_;
};

int live_run(RecordingHost &host) {
    runner::Options o = options(true);
    EXPECT_TRUE(runner::start_machine(o));
    return runner::LiveRun(o, nullptr, host).run(waiting_program);
}

// The distinct states in the order they came, from the first that is not
// the one the run started with.
std::vector<MouseState> changes(const std::vector<MouseState> &states) {
    std::vector<MouseState> out;
    for (const MouseState &s : states)
        if (s != states.front() && (out.empty() || out.back() != s))
            out.push_back(s);
    return out;
}

// A move after a move replaces it; a button change never merges; one
// change goes to the mouse each refresh, so that every state of the
// pointer's queue is seen by the program at a refresh of its own.
TEST(LiveRun, PointerChangesAreMergedAndDeliveredOneARefresh) {
    RecordingHost host;
    // from the third refresh on, once the program has reset the driver
    host.pointer = {{},
                    {},
                    {
                        {10, 10, 0, true},
                        {20, 20, 0, true},                 // replaces the move before it
                        {20, 20, sim::MOUSE_LEFT, false},  // the press
                        {30, 30, sim::MOUSE_LEFT, true},   // a drag
                        {30, 30, 0, false},                // the release
                        {40, 40, 0, true},
                    }};
    host.close_at = 14;
    EXPECT_EQ(live_run(host), runner::EXIT_CLOSED);
    std::vector<MouseState> want = {
        {20, 20, 0}, {20, 20, sim::MOUSE_LEFT}, {30, 30, sim::MOUSE_LEFT}, {30, 30, 0}, {40, 40, 0}};
    EXPECT_EQ(changes(host.mouse), want);
    // and each at a refresh of its own: five changes, five refreshes apart at least
    size_t first = 0;
    while (first < host.mouse.size() && host.mouse[first] == host.mouse.front())
        first++;
    ASSERT_LT(first + 4, host.mouse.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(host.mouse[first + i], want[i]) << "refresh " << first + i;
    EXPECT_GT(host.shown, 0);
}

// The keys held come up when the host loses the focus, which the program
// would otherwise see held for ever; the host's closing ends the run.
TEST(LiveRun, HeldKeysComeUpWhenTheFocusGoes) {
    uint16_t shift = runner::key_by_name("Shift_L"), a = runner::key_by_name("a");
    RecordingHost host;
    // the changes of a refresh are taken after its look: they show at the next
    host.keys = {{{KeyChange::Down, shift}, {KeyChange::Down, a}}, {}, {}, {}, {{KeyChange::FocusLost}}};
    host.close_at = 8;
    EXPECT_EQ(live_run(host), runner::EXIT_CLOSED);
    std::vector<bool> want = {false, true, true, true, true, false, false, false};
    EXPECT_EQ(host.shift, want) << "held from the first refresh until the focus goes at the fifth";
}

// A key comes up key_hold_ms (50 ms, three refreshes of 16.7 ms) after it
// went down at the earliest: a tap shorter than that (an on-screen
// keyboard's key, both changes at once) is held long enough for a program
// that reads the key state once a frame to see it, the changes after the
// release wait behind it in their order, and a key held longer comes up
// when it does.
TEST(LiveRun, ATapIsHeldLongEnoughToBeSeen) {
    uint16_t shift = runner::key_by_name("Shift_L"), a = runner::key_by_name("a");
    using K = KeyChange;
    const struct {
        const char *name;
        std::vector<std::vector<KeyChange>> keys;  // by refresh
        size_t least, most;                        // refreshes with the shift down, from the second on
    } cases[] = {
        {"a tap", {{{K::Down, shift}, {K::Up, shift}}}, 3, 4},
        {"a tap among others", {{{K::Down, a}, {K::Down, shift}, {K::Up, shift}, {K::Up, a}}}, 3, 4},
        {"two taps", {{{K::Down, shift}, {K::Up, shift}, {K::Down, shift}, {K::Up, shift}}}, 6, 8},
        {"a tap, then the focus gone", {{{K::Down, shift}, {K::FocusLost}}}, 3, 4},
        {"a repeat does not hold it longer",
         {{{K::Down, shift}}, {{K::Down, shift}}, {{K::Down, shift}, {K::Up, shift}}},
         3,
         4},
        {"held for four refreshes", {{{K::Down, shift}}, {}, {}, {}, {{K::Up, shift}}}, 4, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost host;
        host.keys = c.keys;
        host.close_at = 14;
        EXPECT_EQ(live_run(host), runner::EXIT_CLOSED);
        ASSERT_EQ(host.shift.size(), 14u);
        EXPECT_FALSE(host.shift[0]);
        size_t down = 0;
        while (1 + down < host.shift.size() && host.shift[1 + down])
            down++;
        EXPECT_GE(down, c.least);
        EXPECT_LE(down, c.most);
        for (size_t i = 1 + down; i < host.shift.size(); i++)
            EXPECT_FALSE(host.shift[i]) << "down again at refresh " << i;
    }
}

// Draws in the planar mode, then goes back to text mode.
int planar_then_text() {
    setmodex();
    xbar(0, 0, 319, 239, 0, 3);
    xputpix(5, 7, 0, 12);
    delay(200);
    settext();
    delay(200);
    return 0;
}

class RecordingFiles final : public runner::ScriptedHost {
  public:
    int frames = 0, not_planar = 0;
    std::vector<std::pair<std::string, bool>> snapshots;  // name, with a picture
    bool finished = false, had_last = false;
    sim::Frame last;

    void frame(const sim::Frame &f, int, int) override {
        frames++;
        if (!runner::planar_picture(f))
            not_planar++;
    }
    void snapshot(const std::string &name, const sim::Frame *picture) override {
        snapshots.emplace_back(name, picture != nullptr);
    }
    std::string missing_picture(const std::string &) override { return "no picture"; }
    bool finish(const sim::Frame *l) override {
        finished = true;
        had_last = l != nullptr;
        if (l)
            last = *l;
        return true;
    }
};

// A program that ends in text mode still has its last planar picture,
// kept just before the mode set; a snapshot in text mode has none; only
// planar frames reach the host.
TEST(ScriptedRun, TheLastPlanarPictureOutlivesTextMode) {
    runner::Options o = options(false);
    runner::Script script;
    std::string error;
    ASSERT_TRUE(runner::parse_script("0.1 snapshot drawn\n0.3 snapshot text\n", "test", script, error)) << error;
    ASSERT_TRUE(runner::start_machine(o));
    RecordingFiles files;
    EXPECT_EQ(runner::ScriptedRun(o, script, nullptr, files).run(planar_then_text), 0);
    EXPECT_GT(files.frames, 0);
    EXPECT_EQ(files.not_planar, 0);
    std::vector<std::pair<std::string, bool>> want = {{"drawn", true}, {"text", false}};
    EXPECT_EQ(files.snapshots, want);
    ASSERT_TRUE(files.finished);
    ASSERT_TRUE(files.had_last);
    EXPECT_TRUE(runner::planar_picture(files.last));
    EXPECT_EQ(files.last.at(5, 7), 12);
    EXPECT_EQ(files.last.at(6, 7), 3);
}

// A program that never leaves text mode has no picture at all.
TEST(ScriptedRun, NoPlanarFrameNoPicture) {
    runner::Options o = options(false);
    runner::Script script;
    ASSERT_TRUE(runner::start_machine(o));
    RecordingFiles files;
    EXPECT_EQ(runner::ScriptedRun(o, script, nullptr, files).run([] {
        delay(100);
        return 0;
    }),
              0);
    EXPECT_EQ(files.frames, 0);
    ASSERT_TRUE(files.finished);
    EXPECT_FALSE(files.had_last);
}

} // namespace
