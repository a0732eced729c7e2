// The page's side of the runner's two runs (web/page.js is the page's
// own half, web/page_interface.h the contract between them):
// - live (the runner's --window, runner/live_run.h): time follows real
//   time, the page's pointer over the canvas is the virtual mouse, the
//   keys typed on the focused canvas are the keyboard's, the speaker's
//   sound goes to the page's audio once a click has started it, each
//   picture goes to the canvas;
// - scripted (--headless, NAME.html?script=FILE, runner/scripted_run.h):
//   virtual time and the mouse script as in a headless run, the last
//   planar frame shown at the end, from which the page makes its
//   final.png.
//
// The program runs on the page's own thread, built with Asyncify: at every
// refresh of the virtual monitor (each frame the adapter completes, reached from the
// program's function entries, accesses and waits) a live run sleeps until
// real time has caught up with virtual time, and so gives the browser its
// turn; a scripted run gives it a turn ten times a second of real time
// without sleeping, so that the page stays responsive and virtual time
// stays as in a headless run.
#include "hostio/message.h"
#include "hostio/wav.h"
#include "runner/keys.h"
#include "runner/live_run.h"
#include "runner/scripted_run.h"
#include "platform/sim/machine.h"
#include "platform/sim/scanout.h"
#include "web/page_interface.h"

#include <emscripten.h>

#include <string>
#include <vector>

namespace {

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
    std::vector<uint8_t> pixels = rgba(f);
    page::show_frame(pixels.data(), f.width, f.height, final);
}

// The browser's turn: everything the page has to do runs while the
// program sleeps here, for ms milliseconds at least.
void yield_to_page(double ms) { emscripten_sleep(ms > 0 ? static_cast<unsigned>(ms + 0.5) : 0); }

// A turn at least this often when the run does not wait for real time:
// live, often enough for the picture's 60 Hz; scripted, for a page that
// answers, at little cost to the run (a turn takes some milliseconds).
constexpr double live_turn_ms = 15, scripted_turn_ms = 100;

// The page's side of a live run.
class LivePage final : public runner::LiveHost {
  public:
    explicit LivePage(const runner::Options &o) : o_(o) { last_turn_ms_ = now_ms(); }

    void show(const sim::Frame &f) override { ::show(f, false); }
    // muted, and before a click has started the page's audio, no sound
    bool sound_on() override { return !o_.mute && page::audio_running(); }
    void play(const std::vector<int16_t> &s) override {
        page::sound(s.data(), static_cast<int>(s.size()), static_cast<int>(hostio::wav_rate));
    }
    bool next_pointer(runner::PointerChange &change) override {
        int p[4];
        if (!page::next_pointer(p))
            return false;
        change = {p[0], p[1], static_cast<uint16_t>(p[2]), p[3] != 0};
        return true;
    }
    bool next_key(runner::KeyChange &change) override {
        char code[32];
        for (int k; (k = page::next_key(code, sizeof code)) >= 0;) {
            if (k == 2) {
                change = {runner::KeyChange::FocusLost};
                return true;
            }
            if (uint16_t key = runner::key_by_browser_code(code)) {
                change = {k ? runner::KeyChange::Down : runner::KeyChange::Up, key};
                return true;
            }
        }
        return false;
    }
    void wait(uint64_t ns) override {
        double ms = static_cast<double>(ns) / 1e6;
        if (ms > 0 || now_ms() - last_turn_ms_ >= live_turn_ms) {
            yield_to_page(ms);
            last_turn_ms_ = now_ms();
        }
    }
    bool closed() override { return false; }  // a page closed ends the program with it

  private:
    const runner::Options &o_;
    double last_turn_ms_ = 0;
};

// The page's side of a scripted run.
class ScriptedPage final : public runner::ScriptedHost {
  public:
    explicit ScriptedPage(const runner::Options &o) : o_(o) { last_turn_ms_ = now_ms(); }

    void frame(const sim::Frame &, int, int) override {}  // the run keeps the last
    void refreshed(const sim::Frame *last) override {
        if (now_ms() - last_turn_ms_ >= scripted_turn_ms) {
            if (last)
                show(*last, false);
            yield_to_page(0);
            last_turn_ms_ = now_ms();
        }
    }
    std::string missing_picture(const std::string &) override { return "no picture"; }
    void snapshot(const std::string &name, const sim::Frame *picture) override {
        if (!picture)
            return;
        std::vector<uint8_t> pixels = rgba(*picture);
        page::snapshot(name.c_str(), pixels.data(), picture->width, picture->height);
    }
    bool finish(const sim::Frame *last) override {
        if (!last) {
            hostio::message(o_.name, "the program never showed a planar frame; no final picture");
            return true;
        }
        show(*last, true);
        hostio::message(o_.name, "final picture at virtual time %.2f s",
                        static_cast<double>(sim::pc().clock.ns) / 1e9);
        return true;
    }

  private:
    const runner::Options &o_;
    double last_turn_ms_ = 0;
};

} // namespace

namespace runner {

using inspect::TraceWriter;

// The page is the host of live runs.
const bool window_built = true;

int run_live(const Options &o, TraceWriter *trace, ProgramEntry entry) {
    page::keys(browser_key_codes().c_str());
    if (!start_machine(o))
        return EXIT_RUNNER;
    LivePage host(o);
    return LiveRun(o, trace, host).run(entry);
}

int run_scripted(const Options &o, const Script &script, TraceWriter *trace, ProgramEntry entry) {
    page::keys(browser_key_codes().c_str());
    if (!start_machine(o))
        return EXIT_RUNNER;
    // the trace opened here, as a headless run opens it once its folder is there
    std::string error;
    if (trace && !trace->open(o.trace, error)) {
        hostio::message(o.name, "%s", error.c_str());
        return EXIT_RUNNER;
    }
    ScriptedPage host(o);
    return ScriptedRun(o, script, trace, host).run(entry);
}

} // namespace runner
