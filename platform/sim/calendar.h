// The virtual PC's calendar: the date and time at power-on, which a run
// sets (the runner's --date), moved on by virtual time. The BIOS's tick
// count starts at the time of day of that moment. It serves the BIOS's
// clock, INT 0x1A:
//   00h  CX:DX the ticks since midnight, AL the midnight flag (cleared)
//   01h  the ticks set to CX:DX, the midnight flag cleared
//   02h  CH:CL:DH the time, hours, minutes, seconds in BCD; DL 0
//   04h  CH:CL the century and year, DH:DL the month and day, in BCD
// and DOS's date and time (dos.cpp): the date from the calendar, the time
// from the tick count, as DOS reckons it.
#ifndef SIM_CALENDAR_H
#define SIM_CALENDAR_H

#include <stdint.h>

#include <string>

namespace sim {

struct Machine;

struct CivilTime {
    int year, month, day, weekday;  // weekday 0 Sunday
    int hour, minute, second, hundredths;
};

// 2000-01-01 00:00:00, the calendar at power-on until a run sets another.
constexpr int64_t default_calendar_start = 946684800;

// Seconds since 1970-01-01 00:00:00 of the calendar (no time zone: the
// date and time as the PC's clock shows them).
void set_calendar(Machine &machine, int64_t start);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" (or with a
// 'T'), from 1980 to 2099; false for anything else.
bool parse_calendar(const std::string &text, int64_t &start);
// The host's local time now, as such seconds.
int64_t host_local_now();

// DOS's set date (INT 21h 2Bh): the calendar moved to that day at the
// same time of day; false for a date that does not exist. (DOSBox does
// not let a program set the time, and neither does the virtual PC.)
bool set_dos_date(Machine &machine, int year, int month, int day);

CivilTime civil_time(const Machine &machine);
CivilTime dos_time(const Machine &machine);

void install_clock_bios(Machine &machine);

} // namespace sim

#endif
