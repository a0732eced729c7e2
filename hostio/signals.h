// The signals that end a run from outside: SIGINT, SIGTERM and SIGHUP.
// Their handler removes what the run has begun and not finished (the
// files and the folders registered as Unfinished), writes one line to
// standard error and ends the process with status 128 + the signal, at
// whatever moment the signal comes: while the program draws, while a
// picture is written, in a window. The other signals that end a process
// (SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM,
// SIGPROF) remove the same and then end it by the signal, without a
// message. A signal ignored when the process started stays ignored.
#ifndef HOSTIO_SIGNALS_H
#define HOSTIO_SIGNALS_H

#include <string>

namespace hostio {

// Installs the handler for the rest of the process; name starts its message.
void stop_on_signals(const std::string &name);

// Ends the process at once from any thread, as a signal does: what is
// held removed, the message "NAME: TEXT" on standard error, then status.
[[noreturn]] void stop_process(int status, const std::string &name, const std::string &text);

// While it lives, a path the handler removes: a file being written
// (removed), or a folder the run created (removed if it is still empty).
// Paths longer than the system's limit cannot be created anyway and are
// not held.
class Unfinished {
  public:
    enum Kind { File = 1, Folder = 2 };
    Unfinished() = default;
    Unfinished(Kind kind, const std::string &path) { hold(kind, path); }
    Unfinished(const Unfinished &) = delete;
    Unfinished &operator=(const Unfinished &) = delete;
    ~Unfinished() { release(); }

    void hold(Kind kind, const std::string &path);
    // The path is finished (or gone): the handler leaves it alone.
    void release();

  private:
    int slot_ = -1;
};

} // namespace hostio

#endif
