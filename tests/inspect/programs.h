// Small programs for the trace and the contract checker, compiled as
// program code (instrumented like the libraries): each known by what it
// does, most of them breaking one rule of the mouse library's contract.
#ifndef TESTS_INSPECT_PROGRAMS_H
#define TESTS_INSPECT_PROGRAMS_H

#include <stdint.h>

namespace diag {

// Pieces of program code for the trace's function column.
void plots_itself();                  // pokeb(A000:0007, 09) of its own
void waits();                         // delay(60)
void spins_until(const volatile bool &flag);  // a loop of function entries only
// Handlers of its own (internal routines) on INT 09h and INT 60h, a key
// awaited for 5 ms, then an INT 60h; the vectors put back.
void hooks_its_vectors();

// Whole programs, run through the runner with a mouse script that moves
// the pointer at 0.1 s and 0.2 s.
int keeps_the_contract();    // hides the cursor around its drawing, ends clean
int pokes_while_shown();     // a byte of video memory written by main, cursor shown
int bar_while_shown();       // xbar with the cursor shown
int palette_while_shown();   // chgcolor with the cursor shown
int mode_set_while_shown();  // settext with the cursor shown
int scribbles_on_cells();    // fills A000:FF90..FFBF in all planes after minitialize
int pokes_into_savearea();   // one byte at A000:FFA0, plane 3, the cursor hidden
int leaves_map_mask();       // one plane in the Map Mask, then waits for the mouse
int leaves_handler();        // ends without muninitialize
int leaves_vector();         // ends with INT 1Ch at a handler of its own
int restores_vector();       // hooks INT 1Ch for three ticks and puts it back
int probes_ports();          // the printer port's data and status twice (probe_printer), port 0x61, the VGA
void probe_printer();
extern uint8_t ports_read[3];   // what probes_ports read: 0x379 twice, 0x61

} // namespace diag

#endif
