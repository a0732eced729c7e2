// The ports through which a program booted without DOS reaches its runner.
//
// On QEMU (tools/qemu/run.sh): two debug consoles, each a file on the host,
// and the debug exit device, which ends QEMU.
//
// On Bochs (tools/bochs/run.sh, built with BOCHS_PORTS): one debug console,
// port 0xE9, which Bochs copies to its standard output after its own
// messages. The runner's messages share it, each behind CONTROL_MARK, a byte
// sequence that starts none of Bochs's lines; the loader sends one at the
// start, so that what precedes it is Bochs's. "Shutdown" written to
// SHUTDOWN_PORT ends Bochs.
#ifndef TOOLS_QEMU_PORTS_H
#define TOOLS_QEMU_PORTS_H

#define STDOUT_PORT 0xE9   // standard output: every byte the program writes to handle 1
#ifdef BOCHS_PORTS
#define CONTROL_PORT 0xE9  // for the runner: CONTROL_MARK "start\n", CONTROL_MARK "exit XX\n", loader errors
#define CONTROL_MARK "\377\376modex "
#define SHUTDOWN_PORT 0x8900
#else
#define CONTROL_PORT 0xEA  // for the runner: "exit XX\n" (the status in hex), or a loader error
#define CONTROL_MARK ""
#define EXIT_PORT 0xF4     // isa-debug-exit: a byte written here ends QEMU
#endif

#endif
