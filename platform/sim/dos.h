// The virtual PC's DOS, as far as programs call it through INT 0x21:
//   02h         a character to standard output
//   01h 06h 07h 08h 0Bh  the keyboard, through the machine's INT 16h
//   2Ah 2Ch     the date and the time (calendar.h)
//   30h         the version: 5.0
//   35h         an interrupt vector in ES:BX
//   3Ch..42h    the file calls (dos_files.h), names and data at DS:DX
//   4Ch         the end of the program, with the status in AL
// On failure carry is set and AX holds DOS's error code. Any other
// function is unserved (Machine::unserved).
#ifndef SIM_DOS_H
#define SIM_DOS_H

namespace sim {

struct Machine;

void install_dos(Machine &machine);

} // namespace sim

#endif
