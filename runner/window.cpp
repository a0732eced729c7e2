// Window runs: the live run (live_run.h) on a thread of its own, the
// virtual PC's picture in an SDL window, the host pointer over the window
// as the virtual mouse, the keys typed on it as the keyboard, the
// speaker's sound on the host's audio device.
//
// The window thread draws the last frame whenever it is new and whenever
// the window was exposed or resized, scaled into the largest 4:3
// rectangle the window holds; the pointer is mapped through the same
// rectangle. It hands the run the pointer's and the keys' changes as they
// come, and is woken at once for each new frame.
#include "hostio/message.h"
#include "hostio/png.h"
#include "runner/live_run.h"
#include "platform/sim/mouse_driver.h"
#include "hostio/wav.h"
#include "runner/keys.h"
#include "platform/sim/scanout.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace runner {
using hostio::frame_rgb;
using hostio::message;
using hostio::printable;
using hostio::shown_path;
using hostio::wav_rate;
using inspect::TraceWriter;

namespace {

// What the window's thread and the run's share, under the lock.
struct Shared {
    std::mutex lock;
    sim::Frame frame;        // the last picture
    uint64_t frame_number = 0;
    uint16_t buttons = 0;                 // the host buttons held now
    std::deque<PointerChange> pointer;    // changes not yet taken by the run, oldest first
    std::deque<KeyChange> keys;           // the same of the keys
    bool closed = false;                  // the window was closed
    bool done = false;                    // the program has ended
};

// The window's side of the live run, on the run's thread.
class WindowHost final : public LiveHost {
  public:
    WindowHost(Shared &shared, SDL_AudioDeviceID audio) : shared_(shared), audio_(audio) {}

    void show(const sim::Frame &f) override {
        {
            std::lock_guard<std::mutex> g(shared_.lock);
            shared_.frame = f;
            shared_.frame_number++;
        }
        SDL_Event wake = {};
        wake.type = SDL_USEREVENT;  // a new frame: the window thread stops waiting
        SDL_PushEvent(&wake);
    }
    bool sound_on() override { return audio_ != 0; }
    void play(const std::vector<int16_t> &s) override {
        SDL_QueueAudio(audio_, s.data(), static_cast<Uint32>(s.size() * sizeof s[0]));
    }
    bool next_pointer(PointerChange &change) override { return take(shared_.pointer, change); }
    bool next_key(KeyChange &change) override { return take(shared_.keys, change); }
    void wait(uint64_t ns) override {
        if (ns)
            std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    }
    bool closed() override {
        std::lock_guard<std::mutex> g(shared_.lock);
        return shared_.closed;
    }

  private:
    template <class T> bool take(std::deque<T> &from, T &change) {
        std::lock_guard<std::mutex> g(shared_.lock);
        if (from.empty())
            return false;
        change = from.front();
        from.pop_front();
        return true;
    }

    Shared &shared_;
    SDL_AudioDeviceID audio_;
};

// The video drivers that show a window on the display the environment
// names: SDL_VIDEODRIVER if given, else Wayland and X11 by their variables.
// Never SDL's offscreen or dummy drivers, whose windows nobody sees.
bool open_video(const Options &o) {
    // a signal ends the run through the runner's handler, not as SDL_QUIT
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto env = [](const char *name) {
        const char *v = std::getenv(name);
        return std::string(v ? v : "");
    };
    std::vector<std::string> drivers;
    std::string chosen = env("SDL_VIDEODRIVER");
    if (!chosen.empty()) {
        if (chosen == "offscreen" || chosen == "dummy" || chosen == "evdev") {
            message(o.name,
                    "no window: SDL_VIDEODRIVER=%s shows nothing on a display; run with --headless "
                    "for pictures instead",
                    shown_path(chosen).c_str());
            return false;
        }
        drivers.push_back(chosen);
    } else {
        if (!env("WAYLAND_DISPLAY").empty())
            drivers.push_back("wayland");
        if (!env("DISPLAY").empty())
            drivers.push_back("x11");
    }
    if (drivers.empty()) {
        message(o.name, "no window: no display ($DISPLAY and $WAYLAND_DISPLAY are not set); run with "
                        "--headless for pictures instead");
        return false;
    }
    std::string failures;
    for (const std::string &d : drivers) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, d.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetCurrentVideoDriver() &&
            d == SDL_GetCurrentVideoDriver())
            return true;
        std::string where = d == "x11" ? " on $DISPLAY " + env("DISPLAY")
                            : d == "wayland" ? " on $WAYLAND_DISPLAY " + env("WAYLAND_DISPLAY")
                                             : "";
        failures += (failures.empty() ? "" : "; ") + d + where + ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    message(o.name,
            "no window: the display cannot be opened (%s); run with --headless for pictures "
            "instead",
            printable(failures).c_str());
    SDL_Quit();
    return false;
}

// --scale, made smaller when the window would not fit on the screen.
int fitting_scale(const Options &o) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return o.scale;
    int fits = std::max(1, std::min(usable.w / 320, usable.h / 240));
    if (o.scale <= fits)
        return o.scale;
    message(o.name, "--scale %d makes a %dx%d window, larger than the screen's %dx%d; --scale %d instead", o.scale,
            320 * o.scale, 240 * o.scale, usable.w, usable.h, fits);
    return fits;
}

// The largest 4:3 rectangle centred in a w x h area: where the picture goes.
SDL_Rect picture_rect(int w, int h) {
    int pw = std::min(w, h * 4 / 3), ph = std::min(h, w * 3 / 4);
    return {(w - pw) / 2, (h - ph) / 2, std::max(pw, 1), std::max(ph, 1)};
}

// A point of the window as a pixel of the frame (width x height), the
// edges where the point lies outside the picture.
void to_frame(SDL_Window *window, int x, int y, int width, int height, int &fx, int &fy) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_Rect r = picture_rect(w, h);
    fx = std::clamp(static_cast<int>((static_cast<int64_t>(x) - r.x) * width / r.w), 0, width - 1);
    fy = std::clamp(static_cast<int>((static_cast<int64_t>(y) - r.y) * height / r.h), 0, height - 1);
}


void ignore_alsa_error(const char *, int, const char *, int, const char *, ...) {}

// The ALSA library, which SDL loads for its sound, prints its own lines
// for every step of a failure (a host without a sound card) before SDL
// says what failed: its error handler silenced, in the one copy of the
// library SDL then finds loaded, so that the runner's one line says it.
void quiet_alsa() {
    void *alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept for SDL
    if (!alsa)
        return;
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    if (void *set = ::dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<int (*)(Handler)>(set)(ignore_alsa_error);
}

} // namespace

const bool window_built = true;

int run_live(const Options &o, TraceWriter *trace, ProgramEntry entry) {
    if (!open_video(o))
        return EXIT_RUNNER;
    int scale = fitting_scale(o);
    std::string title = o.name + " - virtual PC";
    SDL_Window *window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                                          240 * scale, SDL_WINDOW_RESIZABLE);
    // Drawn by the processor into the window's surface, and that surface
    // put on the display as it is (not through an OpenGL texture): a
    // picture this small needs no GPU, this works on any display, remote X
    // too, and no GL driver and its threads come into the process.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture *texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, 320, 240) : nullptr;
    auto close_all = [&] {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    };
    if (!texture) {
        message(o.name, "no window: %s; run with --headless for pictures instead", SDL_GetError());
        close_all();
        return EXIT_RUNNER;
    }
    if (!start_machine(o)) {
        close_all();
        return EXIT_RUNNER;
    }
    SDL_ShowCursor(SDL_DISABLE);  // over the window the program draws its own

    // The speaker, unless muted; a PC without sound when the host has none.
    SDL_AudioDeviceID audio = 0;
    if (!o.mute) {
        SDL_AudioSpec want = {}, have = {};
        want.freq = static_cast<int>(wav_rate);
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        quiet_alsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio)
            SDL_PauseAudioDevice(audio, 0);
        else
            message(o.name, "no sound: %s", SDL_GetError());
    }

    Shared shared;
    WindowHost host(shared, audio);
    int status = 0;
    // the run's thread, which runs the program's on a thread of its own (program_thread.h)
    std::thread run_thread([&] {
        status = LiveRun(o, trace, host).run(entry);
        std::lock_guard<std::mutex> g(shared.lock);
        shared.done = true;
    });

    uint64_t shown = 0;
    int width = 320, height = 240;     // of the frame shown
    int tex_w = 320, tex_h = 240;      // of the texture
    bool have_frame = false;
    std::vector<uint8_t> rgb(static_cast<size_t>(320) * 240 * 3);
    for (bool running = true; running;) {
        bool redraw = false;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 8)) {
            do {
                std::lock_guard<std::mutex> g(shared.lock);
                int fx, fy;
                switch (e.type) {
                case SDL_QUIT: shared.closed = true; break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_RESTORED)
                        redraw = true;
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        shared.keys.push_back({KeyChange::FocusLost});
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (uint16_t code = key_by_usage(e.key.keysym.scancode))
                        shared.keys.push_back({e.type == SDL_KEYDOWN ? KeyChange::Down : KeyChange::Up, code});
                    break;
                case SDL_MOUSEMOTION:
                    to_frame(window, e.motion.x, e.motion.y, width, height, fx, fy);
                    shared.pointer.push_back({fx, fy, shared.buttons, true});
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    uint16_t bit = e.button.button == SDL_BUTTON_LEFT    ? sim::MOUSE_LEFT
                                   : e.button.button == SDL_BUTTON_RIGHT ? sim::MOUSE_RIGHT
                                   : e.button.button == SDL_BUTTON_MIDDLE ? sim::MOUSE_MIDDLE
                                                                          : 0;
                    if (e.type == SDL_MOUSEBUTTONDOWN)
                        shared.buttons |= bit;
                    else
                        shared.buttons &= static_cast<uint16_t>(~bit);
                    to_frame(window, e.button.x, e.button.y, width, height, fx, fy);
                    shared.pointer.push_back({fx, fy, shared.buttons, false});
                    break;
                }
                default: break;
                }
            } while (SDL_PollEvent(&e));
        }
        bool fresh = false;
        {
            std::lock_guard<std::mutex> g(shared.lock);
            if (shared.done || shared.closed)
                running = false;
            if (shared.frame_number != shown && shared.frame.width > 0) {
                shown = shared.frame_number;
                width = shared.frame.width;
                height = shared.frame.height;
                frame_rgb(shared.frame, rgb);
                fresh = true;
            }
        }
        if (fresh) {
            if (width != tex_w || height != tex_h) {
                SDL_DestroyTexture(texture);
                texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width,
                                            height);
                tex_w = width, tex_h = height;
            }
            SDL_UpdateTexture(texture, nullptr, rgb.data(), width * 3);
            have_frame = true;
        }
        if (fresh || redraw) {
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer, &ow, &oh);
            SDL_Rect r = picture_rect(ow, oh);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            if (have_frame)
                SDL_RenderCopy(renderer, texture, nullptr, &r);
            SDL_RenderPresent(renderer);
        }
    }
    run_thread.join();
    if (audio)
        SDL_CloseAudioDevice(audio);
    close_all();
    return status;
}

} // namespace runner
