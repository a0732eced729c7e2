// The runner's two ways of running, in a web page (web/page.js is the
// other half):
// - live (the runner's --window): time follows real time, the page's
//   pointer over the canvas is the virtual mouse, the keys typed on the
//   focused canvas are the keyboard's, the speaker's sound goes to the
//   page's audio once a click has started it, each finished frame goes to
//   the canvas;
// - scripted (--headless, NAME.html?script=FILE): virtual time and the
//   mouse script as in a headless run, the last planar frame shown at the
//   end, from which the page makes its final.png.
//
// The program runs on the page's own thread, built with Asyncify: at every
// refresh of the virtual monitor (60 Hz of virtual time, reached from the
// program's function entries, accesses and waits) the run sleeps until
// real time has caught up with virtual time, and so gives the browser its
// turn; a scripted run gives it a turn ten times a second of real time
// without sleeping, so that the page stays responsive and virtual time
// stays as in a headless run.
#include "hostio/message.h"
#include "hostio/wav.h"
#include "runner/keys.h"
#include "runner/player.h"
#include "runner/session.h"
#include "platform/sim/keyboard_bios.h"
#include "platform/sim/machine.h"
#include "platform/sim/mouse_driver.h"
#include "platform/sim/scanout.h"

#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The frame's pixels as RGBA to the canvas.
EM_JS(void, page_show_frame, (const uint8_t *rgba, int width, int height, int final), {
    Module.modexPage.showFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, final);
});

// The oldest change of the page's pointer not yet delivered: 1 and its
// position in frame pixels and buttons in out[0..2], or 0 for none.
EM_JS(int, page_next_pointer, (int *out), {
    const p = Module.modexPage.nextPointer();
    if (!p)
        return 0;
    HEAP32[out >> 2] = p.x;
    HEAP32[(out >> 2) + 1] = p.y;
    HEAP32[(out >> 2) + 2] = p.buttons;
    return 1;
});

// The oldest change of the page's keys not yet delivered: its X keysym
// name (the runner's key names) in name, and 1 for down, 0 for up; -1 for
// none.
EM_JS(int, page_next_key, (char *name, int size), {
    const k = Module.modexPage.nextKey();
    if (!k)
        return -1;
    stringToUTF8(k.name, name, size);
    return k.down ? 1 : 0;
});

// Whether the page's audio runs (a click has started it).
EM_JS(int, page_audio_running, (), { return Module.modexPage.speaker.running() ? 1 : 0; });

// Samples of the speaker, at rate Hz, to be played after those before.
EM_JS(void, page_sound, (const int16_t *samples, int count, int rate), {
    Module.modexPage.speaker.play(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});

// A snapshot line of the script: its picture beside the canvas.
EM_JS(void, page_snapshot, (const char *name, const uint8_t *rgba, int width, int height), {
    Module.modexPage.snapshot(UTF8ToString(name), HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// Milliseconds of real time.
double now_ms() { return emscripten_get_now(); }

std::vector<uint8_t> rgba(const sim::Frame &f) {
    std::vector<uint8_t> out(f.index.size() * 4);
    for (size_t i = 0; i < f.index.size(); i++) {
        const uint8_t *c = f.rgb[f.index[i]];
        out[4 * i] = c[0], out[4 * i + 1] = c[1], out[4 * i + 2] = c[2], out[4 * i + 3] = 255;
    }
    return out;
}

void show(const sim::Frame &f, bool final) {
    if (f.width <= 0 || f.height <= 0)
        return;  // a text mode: the canvas keeps the last picture
    std::vector<uint8_t> pixels = rgba(f);
    page_show_frame(pixels.data(), f.width, f.height, final);
}

// The browser's turn: everything the page has to do runs while the
// program sleeps here, for ms milliseconds at least.
void yield_to_page(double ms) { emscripten_sleep(ms > 0 ? static_cast<unsigned>(ms + 0.5) : 0); }

// A turn at least this often when the run does not wait for real time:
// live, often enough for the picture's 60 Hz; scripted, for a page that
// answers, at little cost to the run (a turn takes some milliseconds).
constexpr double live_turn_ms = 15, scripted_turn_ms = 100;

class LiveRun {
  public:
    LiveRun(const runner::Options &o, inspect::TraceWriter *trace)
        : o_(o), trace_(trace), refresh_(sim::pc(), [](const sim::Frame &f) { show(f, false); }) {}

    int run(runner::ProgramEntry entry) {
        start_ms_ = last_turn_ms_ = now_ms();
        // the picture to the page when it may have changed since the last
        refresh_.after_look = [this] { after_picture(sim::pc()); };
        refresh_.start_at(runner::refresh_ns);
        int status = runner::run_entry(o_, trace_, entry);
        refresh_.look();
        return status;
    }

  private:

    // The speaker's sound since the last refresh to the page's audio, as
    // the window's does to its audio device; before a click has started
    // the audio, and muted, it is dropped. Its signal before now is
    // forgotten either way.
    void play(sim::Machine &bus) {
        uint64_t upto = bus.clock.ns * hostio::wav_rate / 1000000000u;
        if (!o_.mute && upto > played_ && bus.speaker.sounded() && page_audio_running()) {
            std::vector<int16_t> s = hostio::speaker_samples(bus.speaker, played_ * 1000000000u / hostio::wav_rate,
                                                           static_cast<size_t>(upto - played_));
            page_sound(s.data(), static_cast<int>(s.size()), static_cast<int>(hostio::wav_rate));
        }
        played_ = upto;
        bus.speaker.forget_before(played_ * 1000000000u / hostio::wav_rate);
    }

    // Every key change typed since the last refresh, in order, to the
    // keyboard, as the window does; names the PC keyboard has no key
    // for are left out.
    void keys(sim::Machine &bus) {
        char name[32];
        for (int down; (down = page_next_key(name, sizeof name)) >= 0;)
            if (uint16_t code = runner::key_by_name(name))
                sim::key_event(bus, code, down != 0);
    }

    // Every refresh, after its picture: sound, keys, pointer, and the
    // page's turn.
    void after_picture(sim::Machine &bus) {
        play(bus);
        keys(bus);
        // one change of the pointer a refresh keeps a click's press and
        // release apart, so that a program that polls sees the press
        int p[3];
        if (page_next_pointer(p)) {
            int16_t x = static_cast<int16_t>(p[0]), y = static_cast<int16_t>(p[1]);
            uint16_t buttons = static_cast<uint16_t>(p[2]);
            bus.interrupt_at(bus.clock.ns, [&bus, x, y, buttons] { sim::mouse_move_to(bus, x, y, buttons); });
        }
        // real time catches up with virtual time
        double due = start_ms_ + static_cast<double>(bus.clock.ns) / 1e6, now = now_ms();
        if (due > now || now - last_turn_ms_ >= live_turn_ms) {
            yield_to_page(due - now);
            last_turn_ms_ = now_ms();
        }
    }

    const runner::Options &o_;
    inspect::TraceWriter *trace_;
    runner::MonitorRefresh refresh_;
    double start_ms_ = 0, last_turn_ms_ = 0;
    uint64_t played_ = 0;  // samples of the speaker handed to the page
};

class ScriptedRun {
  public:
    ScriptedRun(const runner::Options &o, const runner::Script &script, inspect::TraceWriter *trace)
        : o_(o), script_(script), trace_(trace), refresh_(sim::pc(), [this](const sim::Frame &f) { refreshed(f); }) {}

    int run(runner::ProgramEntry entry) {
        sim::Machine &bus = sim::pc();
        last_turn_ms_ = now_ms();
        bus.before_mode_set = [this] { keep(sim::scanout(sim::pc().vga)); };
        // every refresh the picture kept when it may have changed, and the
        // page's turn now and then
        refresh_.after_look = [this] { turn(); };
        refresh_.start_now();
        runner::Player player(o_, script_, bus, [this](const std::string &name) { snapshot(name); });
        player.start();
        int status = runner::run_entry(o_, trace_, entry);
        bus.before_mode_set = nullptr;
        keep(sim::scanout(bus.vga));
        if (last_.width == 0) {
            hostio::message(o_.name, "the program never showed a planar frame; no final picture");
            return status;
        }
        show(last_, true);
        hostio::message(o_.name, "final picture at virtual time %.2f s", static_cast<double>(bus.clock.ns) / 1e9);
        return status;
    }

  private:
    // The planar frame on the screen now: the final picture, as headless.
    void keep(const sim::Frame &f) {
        kept_scan_ = 0;
        if (f.width == 320 && f.height == 240)
            last_ = f;
    }

    // A refresh's frame: where the scan before it was the frame kept, only
    // the rows this scan fetched again can differ from it.
    void refreshed(const sim::Frame &f) {
        const sim::Scanner &s = refresh_.scanner();
        if (kept_scan_ != 0 && s.scans() == kept_scan_ + 1 && f.width == 320 && f.height == 240) {
            const size_t begin = static_cast<size_t>(s.first_fetched()) * 320;
            const size_t end = static_cast<size_t>(s.last_fetched()) * 320;
            std::copy(f.index.begin() + static_cast<std::ptrdiff_t>(begin),
                      f.index.begin() + static_cast<std::ptrdiff_t>(end),
                      last_.index.begin() + static_cast<std::ptrdiff_t>(begin));
            std::memcpy(last_.rgb, f.rgb, sizeof last_.rgb);
            last_.scan_lines = f.scan_lines, last_.monitor_lines = f.monitor_lines, last_.in_sync = f.in_sync;
        } else {
            keep(f);
        }
        kept_scan_ = f.width == 320 && f.height == 240 ? s.scans() : 0;
    }

    void turn() {
        if (now_ms() - last_turn_ms_ >= scripted_turn_ms) {
            if (last_.width)
                show(last_, false);
            yield_to_page(0);
            last_turn_ms_ = now_ms();
        }
    }

    void snapshot(const std::string &name) {
        sim::Frame f = sim::scanout(sim::pc().vga);
        if (f.width <= 0) {
            hostio::message(o_.name, "snapshot %s: the adapter is in a text mode; no picture", name.c_str());
            return;
        }
        std::vector<uint8_t> pixels = rgba(f);
        page_snapshot(name.c_str(), pixels.data(), f.width, f.height);
    }

    const runner::Options &o_;
    const runner::Script &script_;
    inspect::TraceWriter *trace_;
    runner::MonitorRefresh refresh_;
    sim::Frame last_;
    uint64_t kept_scan_ = 0;  // the scan whose frame last_ is, 0 if none or another's
    double last_turn_ms_ = 0;
};

} // namespace

namespace runner {

using inspect::TraceWriter;

const bool window_built = true;

int run_window(const Options &o, TraceWriter *trace, ProgramEntry entry) {
    if (!start_machine(o))
        return EXIT_RUNNER;
    LiveRun run(o, trace);
    return run.run(entry);
}

int run_headless(const Options &o, const Script &script, TraceWriter *trace, ProgramEntry entry) {
    if (!start_machine(o))
        return EXIT_RUNNER;
    ScriptedRun run(o, script, trace);
    return run.run(entry);
}

} // namespace runner
