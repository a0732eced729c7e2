// The entries through which a driver's far call reaches a C++ handler
// (handler.S): one entry for each slot of dos_handlers.
#ifndef PLATFORM_DOS_HANDLER_H
#define PLATFORM_DOS_HANDLER_H

#define DOS_HANDLER_SLOTS 4

#ifndef __ASSEMBLER__
#include "../pc.h"

extern "C" {
// The handler each entry calls; an empty slot's entry returns at once.
extern FARHANDLER dos_handlers[DOS_HANDLER_SLOTS];
// The entries' offsets in the program's segment.
extern const uint16_t dos_handler_entries[DOS_HANDLER_SLOTS];
}

inline uint16_t dos_handler_entry(uint16_t slot) { return dos_handler_entries[slot]; }
#endif

#endif
