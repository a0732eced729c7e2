#include "runner/scripted_run.h"

#include "hostio/message.h"
#include "runner/player.h"
#include "platform/sim/machine.h"

#include <algorithm>
#include <cstring>

namespace runner {
using hostio::message;

int ScriptedRun::run(ProgramEntry entry) {
    sim::Machine &machine = sim::pc();
    machine.before_mode_set = [this, &machine] { keep(machine.beam.picture_now(machine.clock.ns)); };
    // every refresh the picture, when it may have changed since the last look
    MonitorRefresh &refresh = refresh_.emplace(machine, [this](const sim::Frame &f) { refreshed(f); });
    refresh.after_look = [this] { host_.refreshed(shown_ ? &last_ : nullptr); };
    refresh.start_now();
    Player player(o_, script_, machine, [this](const std::string &name) { snapshot(name); });
    player.start();
    int status = run_entry(o_, trace_, entry);
    player.report();
    machine.before_mode_set = nullptr;
    for (const ScriptEvent &e : script_.events)
        if (e.action == Action::Snapshot && std::find(taken_.begin(), taken_.end(), e.name) == taken_.end())
            message(o_.name, "snapshot %s (line %d) not taken: the program ended at %.2f s", e.name.c_str(), e.line,
                    static_cast<double>(machine.clock.ns) / 1e9);
    keep(machine.beam.picture_now(machine.clock.ns));
    bool written = host_.finish(shown_ ? &last_ : nullptr);
    return written || status ? status : EXIT_RUNNER;
}

// The picture as the program left it, whole (Beam::picture_now): just
// before a mode set and at the end, the frame under way then not having
// shown it whole.
void ScriptedRun::keep(const sim::Frame &f) {
    take(f, 0, f.height);
    kept_scan_ = 0;
}

// A completed frame: where the change of the picture before it was the
// frame kept, only the rows this change reached can differ from it.
void ScriptedRun::refreshed(const sim::Frame &f) {
    const sim::Beam &b = refresh_->beam();
    if (kept_scan_ != 0 && b.changes() == kept_scan_ + 1)
        take(f, b.first_changed(), b.last_changed());
    else
        take(f, 0, f.height);
    kept_scan_ = planar_picture(f) ? b.changes() : 0;
}

// f, if planar, as the last frame shown, of which rows [first_row,
// last_row) only may differ from the one before.
void ScriptedRun::take(const sim::Frame &f, int first_row, int last_row) {
    if (!planar_picture(f))
        return;
    if (!shown_ || (first_row == 0 && last_row == f.height)) {
        last_ = f;
    } else {
        const size_t begin = static_cast<size_t>(first_row) * static_cast<size_t>(f.width);
        const size_t end = static_cast<size_t>(last_row) * static_cast<size_t>(f.width);
        std::copy(f.index.begin() + static_cast<std::ptrdiff_t>(begin),
                  f.index.begin() + static_cast<std::ptrdiff_t>(end),
                  last_.index.begin() + static_cast<std::ptrdiff_t>(begin));
        std::memcpy(last_.rgb, f.rgb, sizeof last_.rgb);
        last_.scan_lines = f.scan_lines, last_.monitor_lines = f.monitor_lines, last_.in_sync = f.in_sync;
    }
    shown_ = true;
    host_.frame(f, first_row, last_row);
}

void ScriptedRun::snapshot(const std::string &name) {
    taken_.push_back(name);
    // the picture: the last frame the monitor completed
    sim::Machine &machine = sim::pc();
    machine.beam.catch_up(machine.clock.ns);
    const sim::Frame &f = machine.beam.frame();
    if (f.width <= 0)
        message(o_.name, "snapshot %s: the adapter is in a text mode; %s", name.c_str(),
                host_.missing_picture(name).c_str());
    host_.snapshot(name, f.width > 0 ? &f : nullptr);
}

} // namespace runner
