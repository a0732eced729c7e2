// The mouse library's private state, shared by its routines and the event
// handler. Everything the handler writes or reads while the main line may
// be changing it is volatile: the compiler does not see the handler called.
#ifndef MOUSE_STATE_H
#define MOUSE_STATE_H

#include "mouse/mouse.h"
#include "platform/pc.h"
#include "platform/vga.h"

#include <stdint.h>


// The current shape and its hot spot (0..7).
extern const CursShape *volatile cursshape;
extern volatile uint16_t hotx, hoty;
// 1 while the cursor is on the screen; the handler draws only then.
extern volatile uint16_t cursshown;
// Geometry of the block last saved under the cursor.
extern volatile uint16_t saveofs;   // video offset of its top-left byte
extern volatile int16_t visrows;    // cell rows at or below the top edge
extern volatile int16_t maxrows;    // cell rows above the bottom edge
extern volatile int16_t savecols;   // bytes a row

// 1 when the last button query answered yes: the next one waits first.
extern uint16_t mreported;

// INT 0x33 with function ax and arguments cx, dx; the registers it left.
REGS mousedriver(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0);

// Takes record n as the current shape. A hot spot beyond 7 counts as 7,
// so that the cell always holds the mouse position and the block under
// it never grows past three bytes by eight rows.
void selectshape(uint16_t n);

#endif
