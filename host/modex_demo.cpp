// modex-demo: the demonstration program on the virtual PC.
#include "host/runner.h"

int demo_main();

int main(int argc, char **argv) { return host::run_program("modex-demo", demo_main, argc, argv); }
