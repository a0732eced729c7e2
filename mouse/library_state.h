// The mouse library's private state as the virtual PC build shows it to
// what looks on (the contract checker, the state dump) and resets it for a
// new run in the same process. Not part of the DOS build
// (mouse/sources.cmake).
#ifndef MOUSE_LIBRARY_STATE_H
#define MOUSE_LIBRARY_STATE_H

#include "mouse/mouse.h"

#include <stddef.h>
#include <stdint.h>

// A copy of the state at the moment of the call (mouse/state.h names each).
struct MouseLibraryState {
    const CursShape *shape;  // the current shape, nullptr before the first
    int shape_number;        // its record in cursshapes, -1 for none
    uint16_t hotx, hoty;
    uint16_t cursshown;
    uint16_t saveofs;
    int16_t visrows, maxrows, savecols;
    uint16_t mreported;
};
MouseLibraryState mouse_library_state();

// Whether the cursor is on the screen now: read at every access by the
// checker, so without the copy.
bool mouse_cursor_shown();

// The library's routines, public and private, by address: while one of
// them runs, an access is the library's own. n: how many.
const void *const *mouse_library_routines(size_t &n);

// Every global of the library back to its value at load: the shape table
// with empty user slots, no driver, no cursor.
void reset_mouse_library();

#endif
