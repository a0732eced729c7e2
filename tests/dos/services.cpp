// What DOS and the BIOS answer to the calls a program makes beyond the
// screen and the mouse library's set-up: DOS's file calls (create, write,
// read back, seek, delete, and their errors; a seek before the start; the
// device names NUL and CON), the DOS version, the date
// and time after setting them, the BIOS clock against its tick count, an
// interrupt vector, and the mouse driver's counters through the mouse
// library's routines. One section each; per call a line with its results.
#include "mouse/mouse.h"
#include "platform/pc.h"
#include "tests/dos/dump.h"

namespace {

void line(const char *what, uint16_t error) {
    dump::text(what);
    dump::text(" -> ");
    dump::hex(error, 4);
    dump::byte('\n');
}

void value(const char *what, uint32_t v, int digits) {
    dump::text(what);
    dump::byte('=');
    if (digits > 4) {
        dump::hex(static_cast<uint16_t>(v >> 16), digits - 4);
        dump::hex(static_cast<uint16_t>(v), 4);
    } else {
        dump::hex(static_cast<uint16_t>(v), digits);
    }
    dump::byte('\n');
}

REGS call(uint8_t intno, uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r = {};
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    int86(intno, &r);
    return r;
}

void files() {
    dump::begin("files");
    uint16_t h = 0, done = 0;
    uint32_t at = 0;
    char buffer[16];
    line("create SERVICES.TMP", doscreate("SERVICES.TMP", 0, &h));
    line("write 123", doswrite(h, "123", 3, &done));
    value("written", done, 4);
    line("close", dosclose(h));
    line("open for reading", dosopen("services.tmp", 0, &h));
    line("read 16", dosread(h, buffer, sizeof buffer, &done));
    value("read", done, 4);
    for (uint16_t i = 0; i < done; i++)
        dump::byte(static_cast<uint8_t>(buffer[i]));
    dump::byte('\n');
    line("write to it", doswrite(h, "x", 1, &done));
    line("seek to the end", dosseek(h, 0, 2, &at));
    value("position", at, 8);
    line("seek past the end", dosseek(h, 100, 0, &at));
    value("position", at, 8);
    line("read there", dosread(h, buffer, 4, &done));
    value("read", done, 4);
    line("close", dosclose(h));
    line("close again", dosclose(h));
    line("open both", dosopen("SERVICES.TMP", 2, &h));
    line("seek 1", dosseek(h, 1, 0, &at));
    line("write AB", doswrite(h, "AB", 2, &done));
    line("seek back 3 from here", dosseek(h, -3, 1, &at));
    value("position", at, 8);
    line("read 16", dosread(h, buffer, sizeof buffer, &done));
    for (uint16_t i = 0; i < done; i++)
        dump::byte(static_cast<uint8_t>(buffer[i]));
    dump::byte('\n');
    line("close", dosclose(h));
    line("open a missing file", dosopen("MISSING.TMP", 0, &h));
    line("open in a missing folder", dosopen("NODIR\\MISSING.TMP", 0, &h));
    line("delete", dosdelete("SERVICES.TMP"));
    line("delete again", dosdelete("SERVICES.TMP"));
    line("read from no handle", dosread(19, buffer, 1, &done));
    dump::end();
}

// A seek before the start of the file: allowed, DX:AX the negative
// position, and the next read fails (interrupt list, INT 21h AH=42h).
// DOSBox gives the end and reads from there (README.md).
void before_start() {
    dump::begin("seek before the start");
    uint16_t h = 0, done = 0;
    uint32_t at = 0;
    char buffer[8];
    line("create SERVICES.TMP", doscreate("SERVICES.TMP", 0, &h));
    line("write 12345678", doswrite(h, "12345678", 8, &done));
    line("seek to 2", dosseek(h, 2, 0, &at));
    line("seek back 6 from here", dosseek(h, -6, 1, &at));
    value("position", at, 8);
    line("read 4 there", dosread(h, buffer, 4, &done));
    line("seek 0", dosseek(h, 0, 0, &at));
    line("read 4", dosread(h, buffer, 4, &done));
    value("read", done, 4);
    line("close", dosclose(h));
    line("delete", dosdelete("SERVICES.TMP"));
    dump::end();
}

// DOS's device names, in any folder and under any extension: NUL takes
// writes and gives nothing to read, CON is the console (not written to
// here: DOSBox's is its screen, the dump goes to a file).
void devices() {
    dump::begin("devices");
    uint16_t h = 0, done = 0;
    char buffer[8];
    line("create NUL", doscreate("NUL", 0, &h));
    line("write 5", doswrite(h, "hello", 5, &done));
    value("written", done, 4);
    line("close", dosclose(h));
    line("open NUL.DAT for reading", dosopen("NUL.DAT", 0, &h));
    line("close", dosclose(h));
    line("open C:\\NUL for both", dosopen("C:\\NUL", 2, &h));
    line("write 3", doswrite(h, "abc", 3, &done));
    value("written", done, 4);
    line("close", dosclose(h));
    line("create CON.TXT", doscreate("CON.TXT", 0, &h));
    line("close", dosclose(h));
    line("open con for writing", dosopen("con", 1, &h));
    line("close", dosclose(h));
    line("open NUL in a missing folder", dosopen("NODIR\\NUL", 0, &h));
    dump::end();
    // apart: DOSBox's NUL reads zeros (README.md)
    dump::begin("devices read NUL");
    line("open NUL", dosopen("NUL", 0, &h));
    line("read 8", dosread(h, buffer, sizeof buffer, &done));
    value("read", done, 4);
    line("close", dosclose(h));
    dump::end();
}

void version() {
    dump::begin("version");
    REGS r = call(0x21, 0x3000);
    value("AL major", r.ax & 0xFF, 2);
    value("AH minor", r.ax >> 8, 2);
    // the vector DOS gives for INT 0x43 against the table itself
    r = call(0x21, 0x3543);
    value("vector 43h as in the table",
          r.es == peek(0, 0x010E) && r.bx == peek(0, 0x010C) ? 1 : 0, 1);
    dump::end();
    // apart: DOSBox says DOS is in the HMA (README.md)
    dump::begin("version flags");
    r = call(0x21, 0x3001);
    value("BH with AL=01h", r.bx >> 8, 2);
    dump::end();
}

// The date as a program sets it, read back; the time, which DOSBox does
// not let a program set, against the BIOS's tick count and its clock.
void clock() {
    dump::begin("clock");
    REGS r = call(0x21, 0x2B00, 2024, 0x021D);  // 2024-02-29
    value("set date AL", r.ax & 0xFF, 2);
    r = call(0x21, 0x2B00, 2023, 0x0D01);  // 2023-13-01: no such month
    value("set no date AL", r.ax & 0xFF, 2);
    r = call(0x21, 0x2A00);
    value("year", r.cx, 4);
    value("month", r.dx >> 8, 2);
    value("day", r.dx & 0xFF, 2);
    value("weekday", r.ax & 0xFF, 2);
    // INT 0x1A function 0x00 against the BIOS's count, which it reads
    uint32_t before = static_cast<uint32_t>(peek(0x40, 0x6E)) << 16 | peek(0x40, 0x6C);
    r = call(0x1A, 0x0000);
    uint32_t ticks = static_cast<uint32_t>(r.cx) << 16 | r.dx;
    value("ticks as counted", ticks >= before && ticks - before < 2 ? 1 : 0, 1);
    // DOS's minute of the day from the count: 1092.389 ticks a minute
    REGS t = call(0x21, 0x2C00);
    uint32_t after = static_cast<uint32_t>(peek(0x40, 0x6E)) << 16 | peek(0x40, 0x6C);
    uint32_t minute = (t.cx >> 8) * 60u + (t.cx & 0xFF);
    uint32_t first = ticks * 1000u / 1092389u, last = after * 1000u / 1092389u;
    value("DOS time by the ticks", minute + 1 >= first && minute <= last + 1 ? 1 : 0, 1);
    value("hundredths below 100", (t.dx & 0xFF) < 100 ? 1 : 0, 1);
    // the BIOS's clock, in BCD, and DOS's hour: the same hour, or the next
    r = call(0x1A, 0x0200);
    uint16_t hour = static_cast<uint16_t>((r.cx >> 12) * 10 + ((r.cx >> 8) & 0xF));
    uint16_t dos_hour = t.cx >> 8;
    value("BIOS clock carry", r.flags & 1, 1);
    value("BIOS clock hour as DOS's", hour == dos_hour || hour == (dos_hour + 1) % 24 ? 1 : 0, 1);
    r = call(0x1A, 0x0400);
    value("BIOS date carry", r.flags & 1, 1);
    value("BIOS century", r.cx >> 8, 2);
    dump::end();
}

void mouse() {
    dump::begin("mouse");
    value("driver", minitialize(160, 120, 15), 4);
    int16_t x = 0, y = 0;
    value("buttons", mreadpos(&x, &y), 4);
    value("x", static_cast<uint16_t>(x), 4);
    value("y", static_cast<uint16_t>(y), 4);
    for (uint16_t b = 0; b < 3; b++) {
        value("presses", mpresses(b, nullptr, nullptr), 4);
        value("releases", mreleases(b, nullptr, nullptr), 4);
    }
    REGS r = call(0x33, 0x000B);
    value("mickeys x", r.cx, 4);
    value("mickeys y", r.dx, 4);
    muninitialize();
    dump::end();
}

} // namespace

int main() {
    files();
    before_start();
    devices();
    version();
    clock();
    mouse();
    dump::flush();
    return 0;
}
