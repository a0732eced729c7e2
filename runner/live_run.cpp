#include "runner/live_run.h"

#include "hostio/wav.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "platform/sim/scanout.h"
#include "runner/script.h"

#include <algorithm>

namespace runner {

namespace {

using Clock = std::chrono::steady_clock;

// Virtual time the handler has to answer a pointer change before its
// picture goes to the host: a call takes some 300 accesses (0.3 ms).
constexpr uint64_t answer_ns = 1'000'000;

} // namespace

void PointerQueue::add(const PointerChange &change) {
    if (change.motion_only && !changes_.empty() && changes_.back().motion_only)
        changes_.pop_back();
    changes_.push_back(change);
}

bool PointerQueue::take(PointerChange &change) {
    if (changes_.empty())
        return false;
    change = changes_.front();
    changes_.pop_front();
    return true;
}

int LiveRun::run(ProgramEntry entry) {
    sim::Machine &machine = sim::pc();
    start_ = Clock::now();
    // the picture to the host, when it may have changed since the last look
    MonitorRefresh &refresh = refresh_.emplace(machine, [this](const sim::Frame &f) {
        if (f.width > 0)  // a text mode: the host keeps the last picture
            host_.show(f);
    });
    refresh.before_look = [this] { keep_pace(); };
    refresh.after_look = [this] {
        play();
        take_input();
    };
    refresh.start_at(refresh_ns);
    int status = run_entry(o_, trace_, entry);
    refresh.look();
    return status;
}

// Real time catches up with virtual time.
void LiveRun::keep_pace() {
    auto due = start_ + std::chrono::nanoseconds(sim::pc().clock.ns);
    auto now = Clock::now();
    host_.wait(due > now ? static_cast<uint64_t>(std::chrono::nanoseconds(due - now).count()) : 0);
}

// The speaker's sound since the last refresh to the host, while it plays
// sound and the speaker has ever sounded; its signal before now is
// forgotten either way.
void LiveRun::play() {
    using hostio::wav_rate;
    sim::Machine &machine = sim::pc();
    uint64_t upto = machine.clock.ns * wav_rate / 1000000000u;
    if (upto > sound_.taken()) {
        size_t n = static_cast<size_t>(upto - sound_.taken());
        if (machine.speaker.sounded() && host_.sound_on())
            host_.play(sound_.take(machine.speaker, n));
        else
            sound_.skip(n);
    }
    machine.speaker.forget_before(sound_.taken_ns());
}

// The keys and the pointer the host took since the last refresh.
void LiveRun::take_input() {
    if (host_.closed())
        throw RunStop{EXIT_CLOSED, "the window was closed; the program was stopped"};
    sim::Machine &machine = sim::pc();
    for (KeyChange k; host_.next_key(k);)
        keys_.push_back(k);
    // A key comes up key_hold_ms of virtual time after it went down at the
    // earliest, as a script's key does, and the changes after its release
    // wait with it: a tap shorter than that (an on-screen keyboard sends
    // both at once) is held long enough for a program that reads the key
    // state once a frame to see it, and the keys stay in their order.
    auto young = [&](uint16_t code) {
        auto d = down_at_.find(code);
        return d != down_at_.end() && machine.clock.ns < d->second + key_hold_ms * 1000000;
    };
    for (; !keys_.empty(); keys_.pop_front()) {
        const KeyChange &k = keys_.front();
        if (k.kind == KeyChange::Up && young(k.code))
            break;
        if (k.kind == KeyChange::FocusLost &&
            std::any_of(held_.begin(), held_.end(), [&](uint16_t code) { return young(code); }))
            break;
        if (k.kind == KeyChange::FocusLost) {
            // the keys held come up: the program would see them held for ever
            for (uint16_t code : held_)
                sim::key_event(machine, code, false);
            held_.clear();
            down_at_.clear();
            continue;
        }
        bool down = k.kind == KeyChange::Down;  // a repeat is the keyboard's repeat too
        sim::key_event(machine, k.code, down);
        if (down) {
            if (held_.insert(k.code).second)  // a repeat does not make the key younger
                down_at_[k.code] = machine.clock.ns;
        } else {
            held_.erase(k.code);
            down_at_.erase(k.code);
        }
    }
    for (PointerChange p; host_.next_pointer(p);)
        pointer_.add(p);
    PointerChange p;
    if (!pointer_.take(p))
        return;
    // due now: by time, since a polling loop may make no accesses
    int16_t x = static_cast<int16_t>(p.x), y = static_cast<int16_t>(p.y);
    uint16_t buttons = p.buttons;
    machine.interrupt_at(machine.clock.ns, [&machine, x, y, buttons] { sim::mouse_move_to(machine, x, y, buttons); });
    // the handler's answer to the host before the next refresh
    MonitorRefresh *refresh = &*refresh_;
    machine.at_time(machine.clock.ns + answer_ns, [refresh] { refresh->look(); });
}

} // namespace runner
