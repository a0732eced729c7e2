// The host runner: runs a program written against graphics/, mouse/ and
// platform/pc.h on the virtual PC, in a window in real time driven by the
// host mouse, or headless in virtual time driven by a mouse script, with
// pictures of the run. modex-demo is the demonstration program linked
// with it; modex_add_program() (cmake/modex.cmake) links any program.
#ifndef RUNNER_RUNNER_H
#define RUNNER_RUNNER_H

namespace runner {

using ProgramEntry = int (*)();

// The runner is a wrapper: the program's own exit status passes through,
// and the runner's own are these. 124 and 125 are timeout(1)'s (the time
// ran out; the wrapper's own failure) and 128 + N a shell's (signal N);
// 126 and 127, which env(1) gives for a command it could not run or did
// not find, mean here what the runner alone has: a window closed, and a
// fault of the mouse library's contract under --strict.
constexpr int EXIT_TIMEOUT = 124;  // --timeout ended the program
constexpr int EXIT_RUNNER = 125;   // the runner's own error (font, pictures, display, ...)
constexpr int EXIT_USAGE = EXIT_RUNNER;  // a bad option or mouse script, a kind of the above
constexpr int EXIT_CLOSED = 126;   // the window was closed before the program ended
constexpr int EXIT_STRICT = 127;   // a contract fault under --strict
constexpr int EXIT_SIGNAL = 128;   // + N: ended by signal N (INT, TERM, HUP)

struct Program {
    const char *name;                      // the command's name, for messages and --help
    ProgramEntry entry;                    // the program's main()
    const char *default_script = nullptr;  // headless without --mouse; none: no mouse events
    const char *animation = nullptr;       // the GIF's name without .gif; none: name
};

// Runs the program as the command line says (see --help); returns the
// status the process should end with.
int run_program(const Program &program, int argc, char **argv);

// The same for a program with no mouse script of its own, its animation
// named after it.
int run_program(const char *name, ProgramEntry entry, int argc, char **argv);

} // namespace runner

#endif
