/*
 * Keeps the date as a start in seconds plus the virtual time elapsed, so nothing here has to
 * advance it. The BIOS tick count is a second, separate clock: set_calendar() seeds it from the
 * start's time of day, and INT 0x1A can set it afterwards without moving the calendar.
 * civil_time() reads the first clock alone, while dos_time() takes the date from it and the time
 * from the ticks, so the two can disagree.
 */
#include "calendar.h"

#include "machine.h"
#include "timer_bios.h"

#include <cstdio>
#include <ctime>

namespace sim {

namespace {

constexpr int64_t seconds_per_day = 86400;

// Packs 0 to 99 into two decimal digits: 59 gives 5 << 4 | 9, 0x59. A year is split into century
// and remainder first.
uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | v % 10); }

CivilTime broken_down(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    tm b = {};
    gmtime_r(&t, &b);
    return {b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_wday, b.tm_hour, b.tm_min, b.tm_sec, 0};
}

void clock_service(Machine &m, REGS &r) {
    switch (r.ax >> 8) {
    case 0x00: {
        uint32_t ticks = m.ticks();
        r.cx = static_cast<uint16_t>(ticks >> 16);
        r.dx = static_cast<uint16_t>(ticks);
        // AL takes the flag before the next line clears it, so a midnight is reported to one
        // caller only; AH is kept.
        r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | m.memory[bda_midnight_flag]);
        m.poke_physical(bda_midnight_flag, 0);
        break;
    }
    case 0x01:
        // set the tick count to CX:DX; the count starts a new day, so the
        // midnight flag goes too (IBM PC AT technical reference, TIME_OF_DAY)
        m.memory.set_dword(bda_tick_count, static_cast<uint32_t>(r.cx) << 16 | r.dx);
        m.memory[bda_midnight_flag] = 0;
        break;
    case 0x02: {
        CivilTime t = civil_time(m);
        r.cx = static_cast<uint16_t>(bcd(t.hour) << 8 | bcd(t.minute));
        r.dx = static_cast<uint16_t>(bcd(t.second) << 8);
        // Clears the carry flag, bit 0, which tells the caller that the clock was read.
        r.flags &= static_cast<uint16_t>(~0x0001);
        break;
    }
    case 0x04: {
        CivilTime t = civil_time(m);
        r.cx = static_cast<uint16_t>(bcd(t.year / 100) << 8 | bcd(t.year % 100));
        r.dx = static_cast<uint16_t>(bcd(t.month) << 8 | bcd(t.day));
        r.flags &= static_cast<uint16_t>(~0x0001);
        break;
    }
    default: m.unserved(0x1A, r); break;
    }
}

} // namespace

void set_calendar(Machine &m, int64_t start) {
    m.calendar_start = start;
    // The second modulo keeps a start before 1970 in range: -1 gives 86399, not -1.
    int64_t of_day = ((start % seconds_per_day) + seconds_per_day) % seconds_per_day;
    uint32_t ticks = static_cast<uint32_t>(of_day * ticks_per_day / seconds_per_day);
    // Stored low byte first, as the processor reads a doubleword.
    for (int i = 0; i < 4; i++)
        m.poke_physical(bda_tick_count + static_cast<uint32_t>(i), static_cast<uint8_t>(ticks >> (8 * i)));
}

bool parse_calendar(const std::string &text, int64_t &start) {
    int y, mo, d, h = 0, mi = 0, s = 0, n = 0;
    char sep = ' ';
    const char *c = text.c_str();
    // %n stores the characters read and is not counted in the result, hence 3 for four arguments.
    if (std::sscanf(c, "%4d-%2d-%2d%n", &y, &mo, &d, &n) != 3)
        return false;
    if (c[n]) {
        int k = 0;
        if (std::sscanf(c + n, "%c%2d:%2d%n", &sep, &h, &mi, &k) != 3 || (sep != ' ' && sep != 'T'))
            return false;
        n += k;
        if (c[n] == ':') {
            k = 0;
            if (std::sscanf(c + n, ":%2d%n", &s, &k) != 1)
                return false;
            n += k;
        }
        if (c[n])
            return false;
    }
    // %2d also accepts a sign, so the time fields need their lower bounds too.
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
        mi < 0 || s < 0)
        return false;
    tm b = {};
    b.tm_year = y - 1900;
    b.tm_mon = mo - 1;
    b.tm_mday = d;
    b.tm_hour = h;
    b.tm_min = mi;
    b.tm_sec = s;
    // timegm() normalises b in place: 31 April comes back as 1 May, and the changed day gives it
    // away.
    time_t t = timegm(&b);
    if (b.tm_mday != d)  // 31 April and the like
        return false;
    start = static_cast<int64_t>(t);
    return true;
}

bool set_dos_date(Machine &m, int year, int month, int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    int64_t midnight = 0;
    if (!parse_calendar(text, midnight))
        return false;
    int64_t now = m.calendar_start + static_cast<int64_t>(m.clock.ns / 1000000000);
    int64_t of_day = ((now % seconds_per_day) + seconds_per_day) % seconds_per_day;
    // Shifts the start so that start plus elapsed time equals midnight + of_day. The tick count
    // stays untouched, which calling set_calendar() would not allow.
    m.calendar_start += midnight + of_day - now;
    return true;
}

int64_t host_local_now() {
    time_t now = std::time(nullptr);
    tm b = {};
    localtime_r(&now, &b);
    // Reading the local fields as if they were UTC folds the zone offset into the result: 15:00
    // local becomes the seconds of 15:00 UTC.
    return static_cast<int64_t>(timegm(&b));
}

CivilTime civil_time(const Machine &m) {
    return broken_down(m.calendar_start + static_cast<int64_t>(m.clock.ns / 1000000000));
}

// DOS's time of day from the tick count, to the hundredth; its date from
// the calendar.
CivilTime dos_time(const Machine &m) {
    CivilTime t = civil_time(m);
    // Multiplied before dividing, in 64 bits, to keep the fraction: half of ticks_per_day gives
    // 4320000 hundredths, 12:00:00.00.
    uint64_t hundredths = static_cast<uint64_t>(m.ticks()) * seconds_per_day * 100 / ticks_per_day;
    t.hundredths = static_cast<int>(hundredths % 100);
    uint64_t s = hundredths / 100;
    t.second = static_cast<int>(s % 60);
    t.minute = static_cast<int>(s / 60 % 60);
    t.hour = static_cast<int>(s / 3600 % 24);
    return t;
}

void install_clock_bios(Machine &machine) {
    machine.install_service(0x1A, [&machine](REGS &regs) { clock_service(machine, regs); });
}

} // namespace sim
