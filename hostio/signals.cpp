#include "hostio/signals.h"

#include "hostio/message.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace hostio {

namespace {

// Only async-signal-safe work in the handler: fixed slots written before
// they are marked used, unlink(), rmdir(), write(), _exit().
struct Slot {
    volatile sig_atomic_t kind = 0;  // 0 free, else Unfinished::Kind
    char path[PATH_MAX];
};
constexpr int slot_count = 16;
Slot slots[slot_count];

struct Message {
    char text[200];
    size_t size = 0;
};
// The three a user sends to stop a run, with a message; the others whose
// default action ends the process, caught only to remove the unfinished
// files before the process ends by them as it would have.
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr const char *signal_names[] = {"SIGINT", "SIGTERM", "SIGHUP"};
constexpr int stop_count = 3;
constexpr int quiet_signals[] = {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF};
Message plain[3], removed[3];  // per signal: nothing held, something removed

void set_message(Message &m, const std::string &text) {
    size_t n = text.size() < sizeof m.text ? text.size() : sizeof m.text - 1;
    std::memcpy(m.text, text.data(), n);
    m.text[n - 1] = '\n';
    m.size = n;
}

// Removes what is held; whether there was anything.
bool remove_unfinished() {
    bool any = false;
    for (Slot &s : slots)  // files before their folders
        if (s.kind == Unfinished::File) {
            ::unlink(s.path);
            any = true;
        }
    // folders inside folders: each pass removes those emptied by the one before
    for (int pass = 0; pass < slot_count; pass++)
        for (Slot &s : slots)
            if (s.kind == Unfinished::Folder) {
                ::rmdir(s.path);
                any = true;
            }
    return any;
}

void on_signal(int sig) {
    bool any = remove_unfinished();
    for (int i = 0; i < stop_count; i++)
        if (stop_signals[i] == sig) {
            const Message &m = any ? removed[i] : plain[i];
            ssize_t ignored = ::write(STDERR_FILENO, m.text, m.size);
            (void)ignored;
            ::_exit(128 + sig);
        }
    // the others end the process by the signal itself, as the caller expects
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// A signal ignored when the process started (nohup, a background job of a
// script) stays ignored, as it would for any other command.
void catch_unless_ignored(int sig, const struct sigaction &sa) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    sigaction(sig, &sa, nullptr);
}

} // namespace

void stop_process(int status, const std::string &name, const std::string &text) {
    bool any = remove_unfinished();
    std::fflush(stdout);
    message(name, "%s%s", text.c_str(), any ? "; its unfinished files removed" : "");
    ::_exit(status);
}

void stop_on_signals(const std::string &name) {
    for (int i = 0; i < stop_count; i++) {
        std::string head = printable(name) + ": stopped by " + signal_names[i] + " (signal " +
                           std::to_string(stop_signals[i]) + ")";
        set_message(plain[i], head + "\n");
        set_message(removed[i], head + "; its unfinished files removed\n");
    }
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : stop_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : quiet_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : stop_signals)
        catch_unless_ignored(sig, sa);
    for (int sig : quiet_signals)
        catch_unless_ignored(sig, sa);
}

void Unfinished::hold(Kind kind, const std::string &path) {
    release();
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < slot_count; i++)
        if (slots[i].kind == 0) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);  // the path before the mark
            slots[i].kind = kind;
            slot_ = i;
            return;
        }
}

void Unfinished::release() {
    if (slot_ < 0)
        return;
    slots[slot_].kind = 0;
    slot_ = -1;
}

} // namespace hostio
