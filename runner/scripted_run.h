// The scripted run (--headless): virtual time, the script played as the
// run goes (player.h), and the run's pictures handed to a host, the files
// of a headless run (headless.cpp: PNG, GIF, WAV, state) or the page
// (web/page.cpp), which each do only their side.
//
// The run's pictures are its planar frames (the 320x240 of the planar
// mode; text mode and mode 0x13 are left out): each frame the monitor
// completes that differs from the one before, and the picture as the
// program left it just before a mode set and at the end, so that a
// program that ends in text mode still has its last picture. A snapshot
// is the last completed frame; in a text mode it has no picture; the run
// says so and goes on.
#ifndef RUNNER_SCRIPTED_RUN_H
#define RUNNER_SCRIPTED_RUN_H

#include "runner/script.h"
#include "runner/session.h"
#include "platform/sim/scanout.h"

#include <stdint.h>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// Whether f is a picture of the planar 320x240 mode: the frames a
// scripted run keeps.
inline bool planar_picture(const sim::Frame &f) { return f.width == 320 && f.height == 240; }

// What a host does for a scripted run.
class ScriptedHost {
  public:
    // A planar frame shown from now on, valid during the call, of which
    // the rows [first_row, last_row) only may differ from the one before.
    virtual void frame(const sim::Frame &f, int first_row, int last_row) = 0;
    // Every refresh, after its picture, with the last planar frame shown
    // (null while there was none). The page gives the browser its turn.
    virtual void refreshed(const sim::Frame *last) { (void)last; }
    // A snapshot line of the script at its moment: the picture on the
    // screen (null in a text mode, which the run has named), the machine
    // as it is now.
    virtual void snapshot(const std::string &name, const sim::Frame *picture) = 0;
    // What a snapshot without a picture leaves out, for its message
    // ("modex-out/NAME.png not written").
    virtual std::string missing_picture(const std::string &name) = 0;
    // The run over: the last planar frame shown (null: there was none);
    // false if an output could not be written.
    virtual bool finish(const sim::Frame *last) = 0;

  protected:
    ~ScriptedHost() = default;
};

class ScriptedRun {
  public:
    ScriptedRun(const Options &o, const Script &script, inspect::TraceWriter *trace, ScriptedHost &host)
        : o_(o), script_(script), trace_(trace), host_(host) {}
    ScriptedRun(const ScriptedRun &) = delete;
    ScriptedRun &operator=(const ScriptedRun &) = delete;

    // Runs entry on the machine started for the run; the run's status, or
    // EXIT_RUNNER for a program that ended well whose outputs could not
    // all be written.
    int run(ProgramEntry entry);

  private:
    void keep(const sim::Frame &f);
    void refreshed(const sim::Frame &f);
    void take(const sim::Frame &f, int first_row, int last_row);
    void snapshot(const std::string &name);

    const Options &o_;
    const Script &script_;
    inspect::TraceWriter *trace_;
    ScriptedHost &host_;
    std::optional<MonitorRefresh> refresh_;  // the run's, from its start on
    sim::Frame last_;                        // the last planar frame shown
    bool shown_ = false;                     // one was
    uint64_t kept_scan_ = 0;                 // the beam's change whose frame last_ is, 0 if none or another's
    std::vector<std::string> taken_;         // the snapshots taken
};

} // namespace runner

#endif
