// The entries through which an interrupt vector reaches a C++ interrupt
// handler (inthandler.S): one entry for each slot of dos_inthandlers.
#ifndef PLATFORM_DOS_INTHANDLER_H
#define PLATFORM_DOS_INTHANDLER_H

#define DOS_INT_SLOTS 8

#ifndef __ASSEMBLER__
#include "../pc.h"

extern "C" {
// The handler each entry calls; an empty slot's entry returns at once.
extern INTHANDLER dos_inthandlers[DOS_INT_SLOTS];
// The entries' offsets in the program's segment.
extern const uint16_t dos_inthandler_entries[DOS_INT_SLOTS];
}
#endif

#endif
