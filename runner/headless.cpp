// Headless runs: virtual time, the mouse from a script, pictures of the run.
#include "hostio/gif.h"
#include "hostio/message.h"
#include "hostio/png.h"
#include "runner/player.h"
#include "runner/session.h"
#include "hostio/signals.h"
#include "inspect/state_dump.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "hostio/wav.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/scanout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace runner {
using hostio::GifWriter;
using hostio::Unfinished;
using hostio::message;
using hostio::shown_path;
using hostio::speaker_samples;
using hostio::wav_rate;
using hostio::write_png;
using hostio::write_wav;
using inspect::TraceWriter;
using inspect::write_planes;
using inspect::write_state;

namespace {

class Recorder {
  public:
    Recorder(const Options &o, sim::Machine &bus)
        : o_(o), bus_(bus), refresh_(bus, [this](const sim::Frame &f) { refreshed(f); }) {}

    bool start(std::string &error) { return gif_.open(gif_path(), error); }
    std::string gif_path() const { return o_.out + "/" + o_.animation + ".gif"; }

    // Every refresh of the monitor from now on: the picture, if anything
    // could have changed it, into the GIF.
    void start_refresh() { refresh_.start_now(); }

    // The planar frame on the screen now, e.g. just before a mode set.
    void show(const sim::Frame &f) {
        take(f, 0, f.height);
        scan_taken_ = 0;
    }

    // The last planar frame shown.
    const sim::Frame &last() const { return gif_failed_ ? last_ : gif_.latest(); }

    void snapshot(const std::string &name) {
        taken_.push_back(name);
        sim::Frame f = sim::scanout(bus_.vga);
        std::string path = o_.out + "/" + name + ".png", why;
        if (f.width <= 0) {
            message(o_.name, "snapshot %s: the adapter is in a text mode; %s not written", name.c_str(),
                    shown_path(path).c_str());
            failed_ = true;
        } else if (!write_png(f, path, why)) {
            message(o_.name, "%s", why.c_str());
            failed_ = true;
        }
        // what the picture does not show: the registers, the mouse, the planes
        std::string base = o_.out + "/" + name;
        if (!write_state(bus_, base + ".state.txt", why) || !write_planes(bus_, base + ".planes.png", why)) {
            message(o_.name, "%s", why.c_str());
            failed_ = true;
        }
    }

    // The speaker's sound of the whole run, if it made any.
    bool sound() {
        if (o_.mute || !bus_.speaker.sounded())
            return true;
        std::string path = o_.out + "/" + o_.animation + ".wav", why;
        // a day of virtual time at the rate still fits in 64 bits
        size_t count = static_cast<size_t>((bus_.clock.ns * wav_rate + 999999999) / 1000000000u);
        if (!write_wav(speaker_samples(bus_.speaker, 0, count), wav_rate, path, why)) {
            message(o_.name, "%s", why.c_str());
            return false;
        }
        message(o_.name, "wrote %s (%.2f s of the PC speaker)", shown_path(path).c_str(),
                static_cast<double>(bus_.clock.ns) / 1e9);
        return true;
    }

    // The pictures of the whole run; false if one could not be written.
    bool finish(const Script &script) {
        for (const ScriptEvent &e : script.events)
            if (e.action == Action::Snapshot &&
                std::find(taken_.begin(), taken_.end(), e.name) == taken_.end())
                message(o_.name, "snapshot %s (line %d) not taken: the program ended at %.2f s", e.name.c_str(), e.line,
                        static_cast<double>(bus_.clock.ns) / 1e9);
        show(sim::scanout(bus_.vga));
        bool ok = !failed_;
        if (failed_ && !error_.empty())
            message(o_.name, "%s", error_.c_str());
        std::string why;
        if (!shown_) {
            message(o_.name, "the program never showed a planar frame; no final.png or %s.gif", o_.animation.c_str());
            return ok;
        }
        if (gif_failed_) {
            ok = false;
        } else if (!gif_.finish(bus_.clock.ns, why)) {
            message(o_.name, "%s", why.c_str());
            ok = false;
        }
        if (!write_png(last(), o_.out + "/final.png", why)) {
            message(o_.name, "%s", why.c_str());
            ok = false;
        }
        if (ok)
            message(o_.name, "wrote %s/final.png and %s (%d frames), virtual time %.2f s", shown_path(o_.out).c_str(),
                    shown_path(gif_path()).c_str(), gif_.frames(), static_cast<double>(bus_.clock.ns) / 1e9);
        return ok;
    }

  private:
    // f to the GIF, if planar, of which rows [first_row, last_row) only
    // may differ from the frame taken before.
    void take(const sim::Frame &f, int first_row, int last_row) {
        if (f.width != 320 || f.height != 240)
            return;
        shown_ = true;
        if (!gif_failed_) {
            if (gif_.add(f, bus_.clock.ns, error_, first_row, last_row))
                return;  // the GIF keeps it
            gif_failed_ = failed_ = true;
        }
        last_ = f;
    }

    // A refresh's frame: the rows its scan did not fetch again are those
    // of the scan before, if that was the frame taken last.
    void refreshed(const sim::Frame &f) {
        const sim::Scanner &s = refresh_.scanner();
        if (scan_taken_ != 0 && s.scans() == scan_taken_ + 1)
            take(f, s.first_fetched(), s.last_fetched());
        else
            take(f, 0, f.height);
        scan_taken_ = f.width == 320 && f.height == 240 ? s.scans() : 0;
    }

    const Options &o_;
    sim::Machine &bus_;
    GifWriter gif_;
    sim::Frame last_;  // the last planar frame, once the GIF no longer keeps it
    bool shown_ = false;  // a planar frame was shown
    uint64_t scan_taken_ = 0;  // the refresh's scan that the frame taken last was, if it was one
    MonitorRefresh refresh_;
    std::vector<std::string> taken_;
    bool failed_ = false;      // a picture could not be written
    bool gif_failed_ = false;  // the GIF could not: no more frames for it
    std::string error_;
};

// The output folder, created when the run starts with the folders above it
// that are missing: those this run made are removed again, innermost
// first, if the run ends (by a signal too) with nothing in them.
class OutputFolder {
  public:
    bool create(const Options &o) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::file_status link = fs::symlink_status(o.out, ec);
        if (fs::is_symlink(link) && !fs::exists(fs::status(o.out, ec))) {
            message(o.name, "cannot create the output folder %s: a symbolic link to %s, which does not exist",
                    shown_path(o.out).c_str(), shown_path(fs::read_symlink(o.out, ec).string()).c_str());
            return false;
        }
        // the missing folders, outermost first
        for (fs::path p = fs::path(o.out).lexically_normal(); !p.empty() && p != p.root_path();
             p = p.parent_path()) {
            if (p.filename().empty()) {  // a trailing '/'
                continue;
            }
            if (fs::exists(fs::symlink_status(p, ec)))
                break;
            made_.insert(made_.begin(), p.string());
            if (p.parent_path() == p)
                break;
        }
        holds_.reserve(made_.size());
        for (const std::string &p : made_)
            holds_.emplace_back(std::make_unique<Unfinished>(Unfinished::Folder, p));
        fs::create_directories(o.out, ec);
        if (ec || !fs::is_directory(o.out, ec)) {
            message(o.name, "cannot create the output folder %s: %s", shown_path(o.out).c_str(),
                    ec ? ec.message().c_str() : "a file of that name is in the way");
            return false;
        }
        return true;
    }
    ~OutputFolder() {
        holds_.clear();
        for (auto p = made_.rbegin(); p != made_.rend(); ++p) {
            std::error_code ec;
            if (!std::filesystem::is_empty(*p, ec) || ec)
                break;
            std::filesystem::remove(*p, ec);
        }
    }

  private:
    std::vector<std::unique_ptr<Unfinished>> holds_;
    std::vector<std::string> made_;  // made by this run, outermost first
};

} // namespace

int run_headless(const Options &o, const Script &script, TraceWriter *trace, ProgramEntry entry) {
    if (!start_machine(o))
        return EXIT_RUNNER;
    OutputFolder folder;
    if (!folder.create(o))
        return EXIT_RUNNER;
    std::string error;
    // the trace, which may lie in the folder, opened once it is there, and
    // removed before the folder if the run does not finish it
    struct TraceHold {
        TraceWriter *trace;
        ~TraceHold() {
            if (trace)
                trace->discard();
        }
    } hold{trace};
    if (trace && !trace->open(o.trace, error)) {
        message(o.name, "%s", error.c_str());
        return EXIT_RUNNER;
    }
    sim::Machine &bus = sim::pc();
    Recorder recorder(o, bus);
    if (!recorder.start(error)) {
        message(o.name, "%s", error.c_str());
        return EXIT_RUNNER;
    }
    bus.before_mode_set = [&] { recorder.show(sim::scanout(bus.vga)); };
    recorder.start_refresh();
    Player player(o, script, bus, [&recorder](const std::string &name) { recorder.snapshot(name); });
    player.start();
    int status = run_entry(o, trace, entry);
    player.report();
    bus.before_mode_set = nullptr;
    bool pictures = recorder.finish(script);
    bool sound = recorder.sound();
    return (pictures && sound) || status ? status : EXIT_RUNNER;
}

} // namespace runner
