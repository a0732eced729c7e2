// The live run (--window): the program in real time, its picture, sound
// and input through a host, the SDL window (window.cpp) or the page
// (web/page.cpp), which each do only their side.
//
// Only the run's thread touches the virtual PC. At every refresh of the
// virtual monitor (each frame the adapter completes) the run first waits until real
// time has caught up with virtual time, so that a program that spins
// costs little, a wait lasts as long as it says, and the input is taken
// as it is at that moment. Then the picture goes to the host if it may
// have changed since the last look, the speaker's sound since the last
// refresh goes to the host's audio, the keys pressed and released since
// go to the keyboard (as scan codes; a key comes up key_hold_ms after it
// went down at the earliest, as a script's key, so that a tap is seen held
// by a program that reads the key state once a frame), and the oldest change of the
// pointer not yet delivered goes to the mouse hardware as one event. One
// event a refresh keeps a click's press and release apart, however
// quickly they came, so that a program that polls sees the press.
//
// A pointer change is shown as soon as the handler has answered it: the
// picture is looked at again a millisecond of virtual time after the
// change was delivered, not at the next refresh.
#ifndef RUNNER_LIVE_RUN_H
#define RUNNER_LIVE_RUN_H

#include "hostio/wav.h"
#include "runner/session.h"

#include <stdint.h>
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace sim {
struct Frame;
}

namespace runner {

// A change of the host's pointer, in pixels of the frame shown.
struct PointerChange {
    int x = 0, y = 0;
    uint16_t buttons = 0;      // the buttons held after it (sim::MOUSE_LEFT, ...)
    bool motion_only = false;  // a move, the buttons as they were
};

// A change of the host's keyboard: a key of the PC keyboard (its set 1
// make code, runner/keys.h) down or up, or the host's focus gone.
struct KeyChange {
    enum Kind { Down, Up, FocusLost } kind = Down;
    uint16_t code = 0;  // Down, Up
};

// What a host does for a live run; called on the run's thread.
class LiveHost {
  public:
    // A picture to show; valid during the call.
    virtual void show(const sim::Frame &frame) = 0;
    // Whether the host plays sound now.
    virtual bool sound_on() = 0;
    // Samples of the speaker at hostio::wav_rate, to be played after
    // those before.
    virtual void play(const std::vector<int16_t> &samples) = 0;
    // The oldest change of the pointer or the keys that the run has not
    // taken yet; false when there is none.
    virtual bool next_pointer(PointerChange &change) = 0;
    virtual bool next_key(KeyChange &change) = 0;
    // Real time is behind virtual time by ns (0: not behind): wait that
    // long. The page gives the browser its turn here.
    virtual void wait(uint64_t ns) = 0;
    // Whether the user has closed the host: the run ends (EXIT_CLOSED).
    virtual bool closed() = 0;

  protected:
    ~LiveHost() = default;
};

// The pointer's changes not yet delivered, oldest first: a move after a
// move replaces it, so that only button changes queue up.
class PointerQueue {
  public:
    void add(const PointerChange &change);
    bool take(PointerChange &change);

  private:
    std::deque<PointerChange> changes_;
};

class LiveRun {
  public:
    LiveRun(const Options &o, inspect::TraceWriter *trace, LiveHost &host) : o_(o), trace_(trace), host_(host) {}
    LiveRun(const LiveRun &) = delete;
    LiveRun &operator=(const LiveRun &) = delete;

    // Runs entry on the machine started for the run; the run's status.
    int run(ProgramEntry entry);

  private:
    void keep_pace();
    void play();
    void take_input();

    const Options &o_;
    inspect::TraceWriter *trace_;
    LiveHost &host_;
    std::chrono::steady_clock::time_point start_;
    std::optional<MonitorRefresh> refresh_;  // the run's, from its start on
    PointerQueue pointer_;
    std::set<uint16_t> held_;               // keys down, which come up when the host loses the focus
    std::deque<KeyChange> keys_;            // the host's key changes not yet given to the keyboard
    std::map<uint16_t, uint64_t> down_at_;  // when each key held went down, in virtual time
    hostio::SpeakerSound sound_;            // the speaker's samples handed to the host
};

} // namespace runner

#endif
