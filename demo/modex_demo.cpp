// modex-demo: the demonstration program on the virtual PC, with its own
// mouse script for headless runs (demo/default.mouse) and its animation
// named demo.gif after DEMO.COM.
#include "demo/default_script.h"
#include "runner/runner.h"

int demo_main();

int main(int argc, char **argv) {
    return runner::run_program({"modex-demo", demo_main, demo::default_script, "demo"}, argc, argv);
}
