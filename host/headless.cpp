// Headless runs: virtual time, the mouse from a script, pictures of the run.
#include "host/gif.h"
#include "host/png.h"
#include "host/run.h"
#include "platform/sim/bus.h"
#include "platform/sim/mouse.h"
#include "platform/sim/scanout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace host {

namespace {

// Collects the pictures of a run from three sides: the refresh timer, the hook before a mode set,
// and the snapshots of the script. show feeds the GIF and keeps the latest planar frame in last_,
// so final.png still has a picture when the program ends in text mode.
class Recorder {
  public:
    Recorder(const Options &o, sim::Bus &bus) : o_(o), bus_(bus) {}

    bool start(std::string &error) { return gif_.open(o_.out + "/demo.gif", error); }

    // Every refresh of the monitor: the picture, if anything could have
    // changed it, into the GIF.
    void refresh() {
        // The scanout is skipped while this count stays the same.
        uint64_t n = picture_changes();
        if (n != seen_) {
            seen_ = n;
            show(sim::scanout(bus_.vga));
        }
        // Each refresh books the next one, so the chain runs as long as the bus handles events.
        // The callback holds this, so the recorder must outlive that.
        bus_.at_time(bus_.clock.ns + refresh_ns, [this] { refresh(); });
    }

    // The planar frame on the screen now, e.g. just before a mode set.
    void show(sim::Frame f) {
        // Other sizes are dropped here, before they can replace last_.
        if (f.width != 320 || f.height != 240)
            return;
        // After the first failure no more frames go to the GIF, but last_ is still kept up to date
        // for final.png.
        if (!failed_ && !gif_.add(f, bus_.clock.ns, error_))
            failed_ = true;
        last_ = std::move(f);
    }

    void snapshot(const std::string &name) {
        // Noted before the attempt, so a snapshot that fails is reported once and not again by
        // finish as never taken.
        taken_.push_back(name);
        sim::Frame f = sim::scanout(bus_.vga);
        std::string path = o_.out + "/" + name + ".png", why;
        if (f.width <= 0) {
            std::fprintf(stderr, "%s: snapshot %s: the adapter is in a text mode; %s not written\n", o_.name.c_str(),
                         name.c_str(), path.c_str());
            failed_ = true;
        } else if (!write_png(f, path, why)) {
            std::fprintf(stderr, "%s: %s\n", o_.name.c_str(), why.c_str());
            failed_ = true;
        }
    }

    // The pictures of the whole run; false if one could not be written.
    bool finish(const Script &script) {
        for (const ScriptEvent &e : script.events)
            if (e.action == Action::Snapshot &&
                std::find(taken_.begin(), taken_.end(), e.name) == taken_.end())
                std::fprintf(stderr, "%s: snapshot %s (line %d) not taken: the program ended at %.2f s\n",
                             o_.name.c_str(), e.name.c_str(), e.line, static_cast<double>(bus_.clock.ns) / 1e9);
        // Catches what was drawn after the last refresh; if nothing was, the GIF drops the equal
        // frame.
        show(sim::scanout(bus_.vga));
        bool ok = !failed_;
        if (failed_ && !error_.empty())
            std::fprintf(stderr, "%s: %s\n", o_.name.c_str(), error_.c_str());
        std::string why;
        // A run without a planar frame is not a failure in itself: ok stays true unless something
        // else went wrong. The GIF is left unfinished, and its destructor removes the .part file.
        if (last_.width == 0) {
            std::fprintf(stderr, "%s: the program never showed a planar frame; no final.png or demo.gif\n",
                         o_.name.c_str());
            return ok;
        }
        // The GIF and the PNG are tried independently, so losing one does not cost the other.
        if (!gif_.finish(bus_.clock.ns, why)) {
            std::fprintf(stderr, "%s: %s\n", o_.name.c_str(), why.c_str());
            ok = false;
        }
        if (!write_png(last_, o_.out + "/final.png", why)) {
            std::fprintf(stderr, "%s: %s\n", o_.name.c_str(), why.c_str());
            ok = false;
        }
        if (ok)
            std::fprintf(stderr, "%s: wrote %s/final.png and %s/demo.gif (%d frames), virtual time %.2f s\n",
                         o_.name.c_str(), o_.out.c_str(), o_.out.c_str(), gif_.frames(),
                         static_cast<double>(bus_.clock.ns) / 1e9);
        return ok;
    }

  private:
    const Options &o_;
    sim::Bus &bus_;
    GifWriter gif_;
    sim::Frame last_;
    // No real count is expected to reach this value, so the first refresh takes a picture.
    uint64_t seen_ = ~0ull;
    std::vector<std::string> taken_;
    bool failed_ = false;
    std::string error_;
};

// Plays the script: its mouse events as interrupts of the mouse hardware,
// its snapshots as moments of the run, each scheduled only when the one
// before has come, so that the machine never holds more than one of each
// however long the script is; then the end of the run, once the script
// and the timeout are both over.
class Player {
  public:
    // Splits the script into mouse events and snapshots and works out the button state after each
    // event. Pressing 1, pressing 2 and releasing 1 gives the states 1, 3 and 2. Only pointers to
    // the events are kept, so the script must outlive the player.
    Player(const Options &o, const Script &script, sim::Bus &bus, Recorder &recorder)
        : bus_(bus), recorder_(recorder) {
        uint16_t buttons = 0;
        end_ = static_cast<uint64_t>(o.timeout * 1e9);
        for (const ScriptEvent &e : script.events) {
            // A script that runs past the timeout extends the run: with a timeout of 2 s and a
            // last event at 5 s the end is at 5 s.
            end_ = std::max(end_, e.ns);
            if (e.action == Action::Snapshot) {
                snapshots_.push_back(&e);
                continue;
            }
            if (e.action == Action::Press)
                buttons |= e.buttons;
            else if (e.action == Action::Release)
                buttons &= static_cast<uint16_t>(~e.buttons);
            mouse_.push_back({&e, buttons});
        }
    }

    void start() {
        next_mouse();
        next_snapshot();
        double seconds = static_cast<double>(end_) / 1e9;
        // The exception leaves from inside the bus callback, which stops a program that would not
        // return by itself.
        bus_.at_time(end_, [seconds] {
            char why[96];
            std::snprintf(why, sizeof why, "still running at %.2f virtual seconds (--timeout); stopped", seconds);
            throw RunStop{EXIT_TIMEOUT, why};
        });
    }

  private:
    struct MouseEvent {
        const ScriptEvent *event;
        uint16_t buttons;  // the buttons' state after it
    };

    // Ends the chain when the list is used up; otherwise books one event, whose handler books its
    // successor.
    void next_mouse() {
        if (mouse_at_ == mouse_.size())
            return;
        bus_.interrupt_at(mouse_[mouse_at_].event->ns, [this] {
            // The index moves on before next_mouse is called again, or the same event would be
            // booked for ever. The reference stays valid because mouse_ does not change after the
            // constructor.
            const MouseEvent &m = mouse_[mouse_at_++];
            // A move passes the held buttons along, so a drag keeps them down; a press or release
            // passes no movement, only the new state.
            if (m.event->action == Action::Move)
                sim::mouse_move_to(bus_, m.event->x, m.event->y, m.buttons);
            else
                sim::mouse_event(bus_, 0, 0, m.buttons);
            next_mouse();
        });
    }

    void next_snapshot() {
        if (snapshot_at_ == snapshots_.size())
            return;
        bus_.at_time(snapshots_[snapshot_at_]->ns, [this] {
            // The index advances while the name is fetched, so next_snapshot then sees the
            // following entry.
            recorder_.snapshot(snapshots_[snapshot_at_++]->name);
            next_snapshot();
        });
    }

    sim::Bus &bus_;
    Recorder &recorder_;
    std::vector<MouseEvent> mouse_;
    std::vector<const ScriptEvent *> snapshots_;
    size_t mouse_at_ = 0, snapshot_at_ = 0;
    uint64_t end_ = 0;
};

} // namespace

// Sets up the output directory, machine, recorder and player in that order, runs the program, then
// writes the pictures. A failure before the program starts returns EXIT_RUNNER.
int run_headless(const Options &o, const Script &script, ProgramEntry entry) {
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", o.name.c_str(), o.out.c_str(), ec.message().c_str());
        return EXIT_RUNNER;
    }
    if (!start_machine(o))
        return EXIT_RUNNER;
    sim::Bus &bus = sim::pc();
    Recorder recorder(o, bus);
    std::string error;
    if (!recorder.start(error)) {
        std::fprintf(stderr, "%s: %s\n", o.name.c_str(), error.c_str());
        return EXIT_RUNNER;
    }
    // A mode set can replace the picture between two refreshes, so it is captured first.
    bus.before_mode_set = [&] { recorder.show(sim::scanout(bus.vga)); };
    // Called directly once, which takes the first picture and starts the chain of refreshes.
    recorder.refresh();
    Player player(o, script, bus, recorder);
    player.start();
    int status = run_entry(o, entry);
    // The hook refers to the local recorder, so it must be gone before this function returns.
    bus.before_mode_set = nullptr;
    bool pictures = recorder.finish(script);
    // The program's own status wins: with pictures failed, a status of 0 becomes EXIT_RUNNER,
    // while 3 stays 3.
    return pictures || status ? status : EXIT_RUNNER;
}

} // namespace host
