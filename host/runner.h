// The host runner: runs a program written against graphics/, mouse/ and
// platform/pc.h on the virtual PC, in a window in real time driven by the
// host mouse, or headless in virtual time driven by a mouse script, with
// pictures of the run. modex-demo is the demonstration program linked
// with it; modex_add_program() (cmake/modex.cmake) links any program.
#ifndef HOST_RUNNER_H
#define HOST_RUNNER_H

namespace host {

using ProgramEntry = int (*)();

// Exit statuses of the runner's own, beside the program's.
constexpr int EXIT_USAGE = 2;     // bad option or bad mouse script
constexpr int EXIT_TIMEOUT = 3;   // still running when the script and --timeout were over
constexpr int EXIT_CLOSED = 4;    // the window was closed before the program ended
constexpr int EXIT_RUNNER = 1;    // the runner failed (font, output folder, pictures)

// Runs entry as the command line says (see --help); returns the status
// the process should end with.
int run_program(const char *name, ProgramEntry entry, int argc, char **argv);

} // namespace host

#endif
