// Scripts: what the virtual mouse and keyboard do during a headless run,
// and when pictures are taken. One event a line:
//
//   TIME move X Y         the pointer moves to (X, Y) in one motion
//   TIME press B          buttons B go down in one event
//   TIME release B        buttons B go up in one event
//   TIME key NAME [MS]    key NAME goes down and comes up MS milliseconds
//                         later (default key_hold_ms, 50: held over three
//                         frames, so that a program that reads the key state
//                         once a frame sees it; 0 is down and up at once);
//                         it comes up earlier should the same key's next
//                         line come before
//   TIME keydown NAME     key NAME goes down (and stays until its keyup)
//   TIME keyup NAME       key NAME comes up
//   TIME snapshot NAME    the displayed frame is written to NAME.png
//
// A key's NAME is the X keysym name xdotool takes (runner/keys.h).
//
// TIME is virtual seconds since the program started, a decimal such as
// 4.25, at most a day (86400), never less than the line before. B is
// left, right, middle or a '+'-joined set of them. NAME is letters,
// digits, '-' and '_'. '#' starts a comment; blank lines are skipped.
// A line has at most max_script_line bytes and no NUL.
#ifndef RUNNER_SCRIPT_H
#define RUNNER_SCRIPT_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace runner {

enum class Action { Move, Press, Release, Snapshot, Key, KeyDown, KeyUp };

struct ScriptEvent {
    uint64_t ns;  // virtual time
    Action action;
    int16_t x = 0, y = 0;   // Move
    uint16_t buttons = 0;   // Press, Release
    std::string name;       // Snapshot
    uint16_t key = 0;       // Key, KeyDown, KeyUp: the set 1 make code
    uint64_t hold_ns = 0;   // Key: how long it is held
    int line = 0;
};

struct Script {
    std::vector<ScriptEvent> events;
};

// How long a script's key is held when its line gives no time, and the
// longest time a line may give, in milliseconds.
constexpr uint64_t key_hold_ms = 50, max_key_hold_ms = 60000;

// Virtual times a run accepts, in a script, as --timeout and in the
// trace's window: up to a day.
constexpr uint64_t max_run_seconds = 86400;

// Virtual seconds as a decimal with at most nine places (4.25, 0.000001),
// to nanoseconds exactly, from 0 to max_run_seconds: the one reading of a
// time, for scripts and options alike.
bool parse_seconds(const std::string &s, uint64_t &ns);

// The longest line a script may have, comment included.
constexpr size_t max_script_line = 4096;

// Parses a whole script; its buttons in the mouse driver's bits
// (sim::MOUSE_LEFT, ... of platform/sim/mouse_buttons.h). On the first fault returns false with error set
// to "NAME:LINE: what is wrong"; name is what the messages call the text.
bool parse_script(const std::string &text, const std::string &name, Script &script, std::string &error);

// Reads and parses a file; a file that cannot be read, or that is not a
// regular file (a folder, a FIFO, a device), is an error too.
bool load_script(const std::string &path, Script &script, std::string &error);

} // namespace runner

#endif
