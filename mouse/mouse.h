// The mouse library: the resident mouse driver set up for the planar
// 320x240 screen, and a software cursor of its own, drawn with save-under
// through the VGA latches from the driver's event handler.
//
// The cursor is an 8x8 cell in one colour. Its shape is a CursShape record
// of the table cursshapes: eight built-in shapes (0..7) and four slots for
// the caller's own (8..11, UserDefCurs1..UserDefCurs4). It always lies on
// the displayed page (video offset 0). While it is shown, nothing but this
// library may write video memory or the VGA registers: hide it around
// drawing of your own.
//
// Off-screen video memory used by the library, which callers must not
// draw into: CURSCOLOR (the cursor colour in all four planes) and
// SAVEAREA (the 24 bytes a plane under the cursor, 0xFF9F..0xFFB6).
#ifndef MOUSE_MOUSE_H
#define MOUSE_MOUSE_H

#include <stdint.h>

// Cursor shape: eight picture rows, top row first, bit 0 the leftmost
// pixel, a set bit drawn in the cursor colour; then the hot spot, the
// pixel of the cell that lies on the mouse position (0..7 each).
struct CursShape {
    uint8_t rows[8];
    uint8_t hotx;
    uint8_t hoty;
};
static_assert(sizeof(CursShape) == 10, "a shape record is ten bytes");

constexpr uint16_t CURSCOLOR = 0xFF9B;
constexpr uint16_t SAVEAREA = 0xFF9F;
constexpr uint16_t SAVEAREA_SIZE = 24;  // three bytes a row, eight rows

// The twelve shape records, writable: 0..7 built in, 8..11 the caller's.
extern CursShape cursshapes[12];
inline constexpr CursShape &UserDefCurs1 = cursshapes[8];
inline constexpr CursShape &UserDefCurs2 = cursshapes[9];
inline constexpr CursShape &UserDefCurs3 = cursshapes[10];
inline constexpr CursShape &UserDefCurs4 = cursshapes[11];

// Written by the event handler, read by the program.
extern volatile int16_t mousex;     // column of the hot spot
extern volatile int16_t mousey;     // row of the hot spot
extern volatile uint16_t mousekey;  // press bits of the driver's last event:
                                    // 0x02 left, 0x08 right, 0x20 middle, or 0
// 1 when the last minitialize found a driver.
extern uint16_t mpresent;

// Resets the driver and sets it up for the screen (ranges 0..319 by
// 0..239, one mickey a pixel), selects shape 0, puts the pointer at
// (x, y), stores the cursor colour and installs the event handler last.
// Returns 0 when there is no mouse driver (the cursor stays hidden), else
// the word function 0x0C left in AX, or the reset's when that is 0.
uint16_t minitialize(int16_t x, int16_t y, uint16_t color);
// Removes the event handler (only after a minitialize that found a driver).
void muninitialize();
// Moves the driver's pointer; the cursor follows at the next event.
void setmpos(int16_t x, int16_t y);
// Confines the pointer to xmin..xmax by ymin..ymax, within the screen.
void setmlimits(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax);

// Shows the cursor at the driver's position, saving the screen under it.
void mshowcursor();
// Hides the cursor, putting back what was under it.
void mhidecursor();
// The driver's event handler: condition is the driver's event mask, x and
// y its position. Records the press bits in mousekey and, while the cursor
// is shown, moves it to (x, y).
void MCursorDisplay(uint16_t condition, int16_t x, int16_t y);

// Makes record n (0..11) of cursshapes the cursor's shape and shows the
// cursor with it; clears mousekey.
void setcursshape(uint16_t n);

// Whether the driver's last event pressed exactly these buttons. After a
// yes, the next query first waits four timer ticks.
uint16_t mnonepressed();
uint16_t mleftpressed();
uint16_t mrightpressed();
uint16_t mbothpressed();
uint16_t mcenterpressed();
uint16_t mcenterleftpressed();
uint16_t mcenterrightpressed();
uint16_t mallpressed();

// The driver asked directly, for loops that cannot wait for the handler's
// events or four ticks per click. They need a driver (mpresent).
// The pointer's position now, also while the cursor is hidden (mousex and
// mousey then stay where they were), in *x and *y when not null; returns
// the buttons held: 0x01 left, 0x02 right, 0x04 middle.
uint16_t mreadpos(int16_t *x, int16_t *y);
// The presses (mpresses) or releases (mreleases) of button 0 left, 1 right
// or 2 middle since the last call for it, counted by the driver, and where
// the last of them was in *x and *y when not null.
uint16_t mpresses(uint16_t button, int16_t *x, int16_t *y);
uint16_t mreleases(uint16_t button, int16_t *x, int16_t *y);

#endif
