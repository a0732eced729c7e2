// Runs of the runner's programs as a user runs them, for the suites of
// this folder: headless runs with their standard output, standard error
// and folder, a child process to send signals to, the pictures and the
// GIF a run wrote.
#ifndef TESTS_RUNNER_RUNS_H
#define TESTS_RUNNER_RUNS_H

#include "hostio/png.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace runs {

namespace fs = std::filesystem;

using hostio::Picture;
using test::slurp;

// A headless run: its status, standard output and error, its folder.
struct Outcome {
    int status = -1;
    std::string out, err;
    fs::path dir;  // the --out folder
};

// An empty folder of this test process's own (test::scratch).
fs::path scratch(const std::string &name);

// A program of the runner (modex-demo, hello, drawtest) with --headless,
// the script (none: the program's own) and further arguments, at most 120 s
// of real time.
Outcome headless(const char *program, const std::string &name, const char *script, const std::string &args = "");

// The same for modex-demo.
Outcome demo(const std::string &name, const char *script, const std::string &args = "");

// The PNG at path; a failure of the test when it cannot be read.
Picture read_png(const fs::path &path);

// The picture with shape n's set pixels at (x, y) in colour 7 of the
// default palette (0x2A, 0x2A, 0x2A widened to 8 bits).
Picture with_cursor(Picture p, int n, int x, int y);

// The drawing phase's picture, as a run without a mouse driver leaves it.
const Picture &drawing_picture();

// Whether png shows want, pixel for pixel; the first pixels that differ
// when not.
::testing::AssertionResult shows(const fs::path &png, const Picture &want);

// A child process of the test, its standard output on a pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;
    fs::path err;

    // before_exec runs in the child: signals ignored, limits set, as the
    // command's caller may have left them.
    Child(const std::vector<std::string> &argv, const fs::path &stderr_file,
          const std::function<void()> &before_exec = nullptr)
        : err(stderr_file) {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            if (before_exec)
                before_exec();
            dup2(p[1], 1);
            int e = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(e, 2);
            close(p[0]);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(p[1]);
        out = p[0];
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }

    // Standard output until it holds want, within the deadline.
    bool read_until(const std::string &want, int seconds) {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        fcntl(out, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < deadline) {
            char buf[256];
            ssize_t n = read(out, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
            if (got.find(want) != std::string::npos)
                return true;
            if (n == 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The exit status (128 + N for death by signal N, as a shell says),
    // within the deadline; -1 if it did not end.
    int wait_status(int seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
};

// The unfinished files (*.part) under dir.
std::vector<fs::path> partial_files(const fs::path &dir);

struct Gif {
    int frames = 0;
    uint64_t cs = 0;     // the delays added up
    int local_maps = 0;  // frames with a colour table of their own
    int local_same = 0;  // ... that is the global one all the same
    bool global = false;
    long bytes = 0;
    Picture last;  // every frame drawn over the one before, as a viewer shows the end
};

// The GIF at path, its frames drawn one over the other.
Gif read_gif(const fs::path &path);

// The virtual time the runner reports for the run, in centiseconds.
uint64_t run_cs(const std::string &err);

} // namespace runs

#endif
