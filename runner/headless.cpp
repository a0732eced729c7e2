// Headless runs: the scripted run (scripted_run.h) with its pictures, its
// sound and the machine's state at its snapshots written to files.
#include "hostio/gif.h"
#include "hostio/message.h"
#include "hostio/png.h"
#include "runner/scripted_run.h"
#include "hostio/signals.h"
#include "inspect/state_dump.h"
#include "platform/sim/machine.h"
#include "hostio/wav.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace runner {
using hostio::GifWriter;
using hostio::Unfinished;
using hostio::message;
using hostio::shown_path;
using hostio::wav_rate;
using hostio::write_png;
using inspect::TraceWriter;
using inspect::write_planes;
using inspect::write_state;

namespace {

// The files of a headless run: the GIF as the run goes, a PNG and the
// machine's state at each snapshot, final.png and the speaker's WAV at
// the end.
class Files final : public ScriptedHost {
  public:
    Files(const Options &o, sim::Machine &machine)
        : o_(o), machine_(machine), sound_(o.out + "/" + o.animation + ".wav") {}

    bool start(std::string &error) { return gif_.open(gif_path(), error); }
    std::string gif_path() const { return o_.out + "/" + o_.animation + ".gif"; }

    void frame(const sim::Frame &f, int first_row, int last_row) override {
        if (gif_failed_)
            return;
        if (!gif_.add(f, machine_.clock.ns, error_, first_row, last_row))
            gif_failed_ = failed_ = true;  // no more frames for it
    }

    std::string missing_picture(const std::string &name) override {
        return shown_path(o_.out + "/" + name + ".png") + " not written";
    }

    void snapshot(const std::string &name, const sim::Frame *picture) override {
        std::string why;
        if (!picture)
            failed_ = true;
        else if (!write_png(*picture, o_.out + "/" + name + ".png", why)) {
            message(o_.name, "%s", why.c_str());
            failed_ = true;
        }
        // what the picture does not show: the registers, the mouse, the planes
        std::string base = o_.out + "/" + name;
        if (!write_state(machine_, base + ".state.txt", why) || !write_planes(machine_, base + ".planes.png", why)) {
            message(o_.name, "%s", why.c_str());
            failed_ = true;
        }
    }

    // the speaker's sound to the WAV as the run goes
    void refreshed(const sim::Frame *) override {
        if (!o_.mute)
            sound_.listen(machine_.speaker, machine_.clock.ns);
    }

    bool finish(const sim::Frame *last) override {
        bool ok = pictures(last);
        return sound() && ok;
    }

  private:
    // The pictures of the whole run; false if one could not be written.
    bool pictures(const sim::Frame *last) {
        bool ok = !failed_;
        if (failed_ && !error_.empty())
            message(o_.name, "%s", error_.c_str());
        std::string why;
        if (!last) {
            message(o_.name, "the program never showed a planar frame; no final.png or %s.gif", o_.animation.c_str());
            return ok;
        }
        if (gif_failed_) {
            ok = false;
        } else if (!gif_.finish(machine_.clock.ns, why)) {
            message(o_.name, "%s", why.c_str());
            ok = false;
        }
        if (!write_png(*last, o_.out + "/final.png", why)) {
            message(o_.name, "%s", why.c_str());
            ok = false;
        }
        if (ok)
            message(o_.name, "wrote %s/final.png and %s (%d frames), virtual time %.2f s", shown_path(o_.out).c_str(),
                    shown_path(gif_path()).c_str(), gif_.frames(), static_cast<double>(machine_.clock.ns) / 1e9);
        return ok;
    }

    // The speaker's sound of the whole run, if it made any.
    bool sound() {
        if (o_.mute)
            return true;
        std::string path = o_.out + "/" + o_.animation + ".wav", why;
        bool made = false;
        if (!sound_.finish(machine_.speaker, machine_.clock.ns, made, why)) {
            message(o_.name, "%s", why.c_str());
            return false;
        }
        if (made && sound_.full())
            message(o_.name, "warning: %s holds the first %.2f s of the run only, as much as a WAV file can",
                    shown_path(path).c_str(), static_cast<double>(sound_.samples()) / wav_rate);
        if (made)
            message(o_.name, "wrote %s (%.2f s of the PC speaker)", shown_path(path).c_str(),
                    static_cast<double>(machine_.clock.ns) / 1e9);
        return true;
    }

    const Options &o_;
    sim::Machine &machine_;
    GifWriter gif_;
    hostio::SpeakerRecording sound_;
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

int run_scripted(const Options &o, const Script &script, TraceWriter *trace, ProgramEntry entry) {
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
    Files files(o, sim::pc());
    if (!files.start(error)) {
        message(o.name, "%s", error.c_str());
        return EXIT_RUNNER;
    }
    return ScriptedRun(o, script, trace, files).run(entry);
}

} // namespace runner
