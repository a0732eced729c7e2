// The mouse driver of the virtual PC: INT 0x33 functions 0x00 (reset),
// 0x03 (position and buttons), 0x04 (position), 0x05 and 0x06 (presses
// and releases of a button since the last call, with the position of the
// last), 0x07 and 0x08 (ranges), 0x0B (mickeys since the last call),
// 0x0C (event handler) and 0x0F (mickeys per 8 pixels), and the mouse
// hardware's events, which the driver turns into a position and calls of
// the program's handler.
//
// Positions are pixels of the driver's virtual screen, signed 16-bit.
// In mode 0x13 the driver reports columns in steps of two (bit 0 clear),
// as the mouse drivers of PCs do in the 320-pixel graphics modes; it keeps
// the column itself, so that a mode change shows it whole again.
#ifndef SIM_MOUSE_DRIVER_H
#define SIM_MOUSE_DRIVER_H

#include "mouse_buttons.h"
#include "state_text.h"
#include "../pc.h"

#include <stdint.h>

namespace sim {

struct Machine;

// Where INT 0x33 leads on the virtual PC.
enum class MouseDriverKind {
    Present,     // the driver: vector 0x33 at its entry in ROM
    NullVector,  // no driver, vector 0x33 is 0000:0000 (an INT through it faults)
    IretVector,  // no driver, vector 0x33 at an IRET: every call returns the registers as they were
};

// Buttons, in the driver's bits (mouse_buttons.h): 0x01 left, 0x02 right,
// 0x04 middle.

struct MouseDriver {
    bool present = false;
    int16_t x = 0, y = 0;              // position
    int16_t min_x = 0, max_x = 0;      // horizontal range
    int16_t min_y = 0, max_y = 0;      // vertical range
    uint16_t ratio_x = 8, ratio_y = 16;  // mickeys per 8 pixels
    int32_t remainder_x = 0, remainder_y = 0;  // eighths of mickeys short of a pixel
    uint16_t counted_x = 0, counted_y = 0;     // mickeys since the reset, modulo 65536
    uint16_t buttons = 0;              // the state the last event left
    // per button (left, right, middle): presses and releases since the
    // last call of function 0x05 or 0x06, and where the last of each was
    uint16_t presses[3] = {}, releases[3] = {};
    uint16_t press_x[3] = {}, press_y[3] = {}, release_x[3] = {}, release_y[3] = {};
    uint16_t read_x = 0, read_y = 0;   // counted_x, counted_y at the last call of function 0x0B
    uint16_t mask = 0;                 // events that call the handler; 0: no handler
    FARADDR handler = {0, 0};
    // The event the mouse hardware is reporting, for the driver's service
    // of its interrupt (vector mouse_vector).
    int16_t event_x = 0, event_y = 0;
    uint16_t event_buttons = 0;
};

// The mouse's interrupt: IRQ 12, vector 0x74 on a PC with a PS/2 mouse.
// The driver's service there takes the event in; a program's handler on
// it sees the event before the driver (or instead of it).
constexpr uint8_t mouse_vector = 0x74;

// The driver's own reset, as at power-on: present, the defaults of the
// 640x200 virtual screen with the position at its centre, 8 and 16 mickeys
// per 8 pixels, no handler, nothing counted, no button held. Function 0x00
// is this reset with the buttons kept as they are.
void reset(MouseDriver &m);

// The driver's section of the state file: position, ranges, ratio,
// counters, buttons, the program's handler.
void describe(const MouseDriver &m, StateText &t);

// Puts a driver of the given kind in place of the one there was. Present
// is what power_on() installs: the driver as after a reset.
void install_mouse_driver(Machine &machine, MouseDriverKind kind);

// One event of the mouse hardware: movement by mickeys_x, mickeys_y (right
// and down positive) and the buttons' new state. The driver moves the
// position by the mickeys at its ratio, keeping the fractions for the next
// event, clamps it to the ranges, and calls the handler when one of the
// event's conditions is in the mask:
//   0x01 moved (the event had mickeys, whether or not the position changed
//        on the screen), 0x02 left pressed, 0x04 left released, 0x08 right
//        pressed, 0x10 right released, 0x20 middle pressed, 0x40 middle released
// with AX the conditions that are in the mask, BX the buttons, CX the
// column, DX the row, SI and DI the mickeys counted since the reset, and
// the interrupt flag clear. It is an interrupt service: scheduled with
// Machine::interrupt_after() or interrupt_at(), or called directly, when it
// enters the interrupt itself. Without a driver nothing happens.
void mouse_event(Machine &machine, int16_t mickeys_x, int16_t mickeys_y, uint16_t buttons);

// An event whose mickeys take the position to (x, y) at the current ratio,
// or as near as the ratio and the ranges allow.
void mouse_move_to(Machine &machine, int16_t x, int16_t y, uint16_t buttons);

} // namespace sim

#endif
