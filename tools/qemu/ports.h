// The ports through which a program on QEMU reaches the runner
// (tools/qemu/run.sh): two debug consoles, each a file on the host, and the
// debug exit device, which ends QEMU.
#ifndef TOOLS_QEMU_PORTS_H
#define TOOLS_QEMU_PORTS_H

#define STDOUT_PORT 0xE9   // standard output: every byte the program writes to handle 1
#define CONTROL_PORT 0xEA  // for the runner: "exit XX\n" (the status in hex), or a loader error
#define EXIT_PORT 0xF4     // isa-debug-exit: a byte written here ends QEMU

#endif
