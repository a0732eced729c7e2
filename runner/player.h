// Plays a script in a run of virtual time: its mouse events as
// interrupts of the mouse hardware, its keys as the keyboard's, its
// snapshots as moments of the run handed to the caller, each scheduled
// only when the one before has come, so that the machine never holds more
// than one of each however long the script is. The end of the run comes --timeout after the script's last
// event (after the start without one): the last events are delivered and
// the program has had the timeout to answer them. Headless runs and the
// page's scripted runs play their scripts with it.
//
// Motion comes as a real mouse reports it: at most one motion report each
// report_ns (a button change goes with the report it falls in), and the
// moves that fall due while the one before is still being handled, or
// before the mouse could report again, merged into the last of them
// (buttons are never merged). A script that asks for more is told so at
// the end of the run (report()).
#ifndef RUNNER_PLAYER_H
#define RUNNER_PLAYER_H

#include "runner/session.h"
#include "runner/script.h"
#include "platform/sim/machine.h"

#include <stddef.h>
#include <stdint.h>
#include <functional>
#include <string>
#include <vector>

namespace runner {

class Player {
  public:
    using Snapshot = std::function<void(const std::string &name)>;
    Player(const Options &o, const Script &script, sim::Machine &machine, Snapshot snapshot);

    // Schedules the first events and the end of the run.
    void start();

    // What the mouse could not report as the script asked, for the end.
    void report() const;

    // A PS/2 mouse's default sample rate: 100 reports a second.
    static constexpr uint64_t report_ns = 10'000'000;

  private:
    struct MouseEvent {
        const ScriptEvent *event;
        uint16_t buttons;  // the buttons' state after it
    };

    [[noreturn]] void stop();
    void next_mouse();
    void next_key();
    void next_snapshot();

    const Options &o_;
    sim::Machine &machine_;
    Snapshot snapshot_;
    std::vector<MouseEvent> mouse_;
    // A key going down or up, in the order the keyboard sees them.
    struct KeyStep {
        uint64_t ns;
        uint16_t key;
        bool down;
    };

    std::vector<const ScriptEvent *> snapshots_;
    std::vector<KeyStep> keys_;
    size_t mouse_at_ = 0, snapshot_at_ = 0, key_at_ = 0;
    uint64_t last_ns_ = 0;         // the script's last event
    uint64_t last_report_ns_ = 0;  // when the mouse last reported motion
    bool reported_ = false;
    uint64_t merged_ = 0;  // moves merged into later ones
    int first_merged_line_ = 0;
};

} // namespace runner

#endif
