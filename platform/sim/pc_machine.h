// platform/pc.h on the virtual PC takes nothing from here: every service
// is an ordinary function of pc.cpp, a call into the bus, so that each
// access is traced and an interrupt can come in between any two of them.
#ifndef PLATFORM_SIM_PC_MACHINE_H
#define PLATFORM_SIM_PC_MACHINE_H
#endif
