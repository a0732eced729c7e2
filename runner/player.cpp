/*
 * Plays a script's events on the simulated machine at their virtual times. The constructor splits
 * them into mouse events, key steps and snapshots; start() schedules the first of each list and
 * the timeout that ends the run. From then on the machine calls back: a callback delivers what is
 * due, advances its list's index and schedules the successor. The mouse and snapshot lists point
 * into the script and the callbacks hold this player, so both must stay in place until the run is
 * over.
 */
#include "runner/player.h"

#include "hostio/message.h"

#include "platform/sim/keyboard_bios.h"
#include "platform/sim/mouse_driver.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <utility>

namespace runner {
using hostio::message;

Player::Player(const Options &o, const Script &script, sim::Machine &machine, Snapshot snapshot)
    : o_(o), machine_(machine), snapshot_(std::move(snapshot)) {
    uint16_t buttons = 0;
    std::map<uint16_t, size_t> release;  // the step that releases a key a line holds
    for (const ScriptEvent &e : script.events) {
        last_ns_ = std::max(last_ns_, e.ns);
        if (e.action == Action::Snapshot) {
            snapshots_.push_back(&e);
            continue;
        }
        if (e.action == Action::Key || e.action == Action::KeyDown || e.action == Action::KeyUp) {
            // a key held comes up before its own next line
            auto held = release.find(e.key);
            // A key line lists its release at once, so a later line for the same key may have to
            // pull it forward. With "key a 100" at 1.00 s and "key a" at 1.05 s, the release moves
            // from 1.10 s to 1.05 s; the min leaves an earlier release where it is.
            if (held != release.end()) {
                keys_[held->second].ns = std::min(keys_[held->second].ns, e.ns);
                release.erase(held);
            }
            if (e.action != Action::KeyUp)
                keys_.push_back({e.ns, e.key, true});
            if (e.action == Action::Key) {
                release[e.key] = keys_.size();
                keys_.push_back({e.ns + e.hold_ns, e.key, false});
                // The timeout counts from the end of the hold, not from the press.
                last_ns_ = std::max(last_ns_, e.ns + e.hold_ns);
            } else if (e.action == Action::KeyUp) {
                keys_.push_back({e.ns, e.key, false});
            }
            continue;
        }
        if (e.action == Action::Press)
            buttons |= e.buttons;
        else if (e.action == Action::Release)
            buttons &= static_cast<uint16_t>(~e.buttons);
        // The full button state goes with the event, moves included, so a merged move loses no
        // button.
        mouse_.push_back({&e, buttons});
    }
    // by time; at one time in the script's order, a release before the press it makes way for
    std::stable_sort(keys_.begin(), keys_.end(), [](const KeyStep &a, const KeyStep &b) { return a.ns < b.ns; });
}

void Player::start() {
    next_mouse();
    next_key();
    next_snapshot();
    machine_.at_time(last_ns_ + o_.timeout_ns, [this] { stop(); });
}

void Player::report() const {
    if (merged_ == 0)
        return;
    message(o_.name,
            "%llu of the script's moves (the first at line %d) came faster than a mouse reports (%llu a "
            "second) or while the handler still ran; each was merged into the move after it",
            static_cast<unsigned long long>(merged_), first_merged_line_,
            static_cast<unsigned long long>(1000000000 / report_ns));
}

void Player::stop() {
    char why[200];
    double now = static_cast<double>(machine_.clock.ns) / 1e9, timeout = static_cast<double>(o_.timeout_ns) / 1e9;
    // An event is still pending in the first two cases; the clear interrupt flag is tested first
    // because it tells why the event could not come.
    if (mouse_at_ < mouse_.size() && !machine_.interrupts_enabled)
        std::snprintf(why, sizeof why,
                      "still running at %.2f virtual seconds (--timeout %g), with the interrupt flag clear "
                      "since the script's line %d was due; stopped",
                      now, timeout, mouse_[mouse_at_].event->line);
    else if (mouse_at_ < mouse_.size())
        std::snprintf(why, sizeof why,
                      "still running at %.2f virtual seconds (--timeout %g), the script's line %d not "
                      "yet delivered; stopped",
                      now, timeout, mouse_[mouse_at_].event->line);
    else if (last_ns_ > 0)
        std::snprintf(why, sizeof why,
                      "still running at %.2f virtual seconds, %g after the script's last event "
                      "(--timeout); stopped",
                      now, timeout);
    else
        std::snprintf(why, sizeof why, "still running at %.2f virtual seconds (--timeout %g); stopped", now,
                      timeout);
    throw RunStop{EXIT_TIMEOUT, why};
}

void Player::next_mouse() {
    if (mouse_at_ == mouse_.size())
        return;
    const ScriptEvent &e = *mouse_[mouse_at_].event;
    uint64_t due = e.ns;
    // With a report at 1.000 s, a move for 1.004 s waits until 1.010 s. A button change keeps its
    // own time, but is scheduled only once the move before it is delivered.
    if (e.action == Action::Move && reported_ && due < last_report_ns_ + report_ns)
        due = last_report_ns_ + report_ns;
    machine_.interrupt_at(due, [this] {
        // the moves due by now, the last of them reported
        while (mouse_at_ + 1 < mouse_.size() && mouse_[mouse_at_].event->action == Action::Move &&
               mouse_[mouse_at_ + 1].event->action == Action::Move &&
               mouse_[mouse_at_ + 1].event->ns <= machine_.clock.ns) {
            // At 1.010 s, with moves for 1.004, 1.007 and 1.012 s, the first is skipped, the
            // second reported and the third left for later. A button change between two moves ends
            // the merging.
            if (merged_++ == 0)
                first_merged_line_ = mouse_[mouse_at_].event->line;
            mouse_at_++;
        }
        const MouseEvent &m = mouse_[mouse_at_++];
        if (m.event->action == Action::Move) {
            // The time of delivery, not due, since the interrupt may come later than asked.
            last_report_ns_ = machine_.clock.ns;
            reported_ = true;
        }
        if (m.event->action == Action::Move)
            sim::mouse_move_to(machine_, m.event->x, m.event->y, m.buttons);
        else
            sim::mouse_event(machine_, 0, 0, m.buttons);
        next_mouse();
    });
}

// The keyboard's events as moments of the run: the keyboard is no
// interrupt, its controller raises IRQ 1.
void Player::next_key() {
    if (key_at_ == keys_.size())
        return;
    machine_.at_time(keys_[key_at_].ns, [this] {
        // Copied before the loop moves key_at_ on: the steps of one moment go together, in sorted
        // order.
        uint64_t now = keys_[key_at_].ns;
        for (; key_at_ < keys_.size() && keys_[key_at_].ns == now; key_at_++)
            sim::key_event(machine_, keys_[key_at_].key, keys_[key_at_].down);
        next_key();
    });
}

void Player::next_snapshot() {
    if (snapshot_at_ == snapshots_.size())
        return;
    machine_.at_time(snapshots_[snapshot_at_]->ns, [this] {
        snapshot_(snapshots_[snapshot_at_++]->name);
        next_snapshot();
    });
}

} // namespace runner
