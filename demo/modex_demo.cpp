// modex-demo: the demonstration program on the virtual PC, with its own
// mouse script for headless runs (demo/default.mouse) and its animation
// named demo.gif after DEMO.COM.
#include "runner/runner.h"
#include "runner/script.h"

int demo_main();

int main(int argc, char **argv) {
    return runner::run_program({"modex-demo", demo_main, runner::demo_script, "demo"}, argc, argv);
}
