// The graphics library's state as the virtual PC build resets it, so
// that each run of a program in one process (a test, the runner's
// programs) starts as a program loaded afresh does. Not part of the DOS
// build (graphics/sources.cmake).
#ifndef GRAPHICS_LIBRARY_STATE_H
#define GRAPHICS_LIBRARY_STATE_H

// Every global of the library back to its value at load: the line's
// variables 0, the clipping rectangle the whole screen.
void reset_graphics_library();

#endif
