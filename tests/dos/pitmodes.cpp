// The 8254's channel 2 as the Intel 82C54 datasheet says it counts, in
// values that hold on any PC whatever its speed: the read-back command's
// status byte, the gate (port 0x61 bit 0) stopping modes 0, 2 and 3, mode
// 3's decrements by two, modes 0 and 4 going on through FFFFh after the
// terminal count while mode 2 reloads, BCD counting, the counter latch,
// and the gate's trigger of modes 1 and 5. Each case is a section of its
// own, so that a PC that gets one wrong can be compared on the others.
// Port 0x61 and channel 2 are left silent at the end.
#include "platform/pc.h"
#include "platform/ports.h"
#include "tests/dos/dump.h"

namespace {

constexpr uint8_t CH2 = PIT_SELECT_CHANNEL2 | PIT_ACCESS_LOW_HIGH;

void value(const char *what, uint16_t v) {
    dump::text(what);
    dump::byte('=');
    dump::hex(v, 4);
    dump::byte('\n');
}

void gate(bool high) {
    uint8_t v = static_cast<uint8_t>(inportb(SYSTEM_CONTROL) & SC_CONTROL_BITS & ~(SC_TIMER2_GATE | SC_SPEAKER_DATA));
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>(v | (high ? SC_TIMER2_GATE : 0)));
}

void load(uint8_t control, uint16_t count) {
    outportb(PIT_CONTROL, control);
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count));
    outportb(PIT_CHANNEL2, static_cast<uint8_t>(count >> 8));
}

uint16_t latched() {
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
    uint8_t low = inportb(PIT_CHANNEL2);
    return static_cast<uint16_t>(low | inportb(PIT_CHANNEL2) << 8);
}

uint16_t out2() { return inportb(SYSTEM_CONTROL) & SC_TIMER2_OUT ? 1 : 0; }

uint8_t status() {
    outportb(PIT_CONTROL, PIT_READ_BACK | PIT_READ_BACK_NO_COUNT | pit_read_back_channel(2));
    return inportb(PIT_CHANNEL2);
}

bool bcd_digits(uint16_t v) {
    for (int shift = 0; shift < 16; shift += 4)
        if (((v >> shift) & 15) > 9)
            return false;
    return true;
}

uint16_t from_bcd(uint16_t v) {
    return static_cast<uint16_t>((v >> 12) * 1000 + ((v >> 8) & 15) * 100 + ((v >> 4) & 15) * 10 + (v & 15));
}

// "Read-Back Command", "Status Byte": OUT, NULL COUNT, the control word.
void read_back() {
    dump::begin("read-back status");
    gate(false);
    outportb(PIT_CONTROL, CH2 | PIT_MODE3);
    value("B6h then E8h", status());
    load(CH2 | PIT_MODE0, 50000);
    gate(true);
    delay(1);
    value("mode 0 counting", status());
    dump::end();

    dump::begin("read-back count and status");
    load(CH2 | PIT_MODE0, 50000);
    delay(1);
    outportb(PIT_CONTROL, PIT_READ_BACK | pit_read_back_channel(2));  // count and status
    delay(2);
    uint8_t s = inportb(PIT_CHANNEL2);
    uint16_t held = static_cast<uint16_t>(inportb(PIT_CHANNEL2) | inportb(PIT_CHANNEL2) << 8);
    uint16_t now = latched();
    value("status first", s);
    value("count held while counting on", held > now && held < 50000 ? 1 : 0);
    dump::end();
}

// "GATE = 0 disables counting": two reads 2 ms apart equal, OUT as the
// mode holds it; counting once the gate rises.
void gate_low(const char *section, uint8_t mode) {
    dump::begin(section);
    gate(false);
    load(CH2 | mode, 1000);
    uint16_t first = latched();
    delay(2);
    uint16_t second = latched();
    value("first", first);
    value("second", second);
    value("OUT2", out2());
    gate(true);
    delay(1);
    uint16_t counting = latched();
    value("counting with the gate high", counting != first ? 1 : 0);
    dump::end();
}

// "Mode 3": decremented by two, so an even count never reads odd.
void mode3() {
    dump::begin("mode 3 by two");
    gate(true);
    load(CH2 | PIT_MODE3, 1000);
    uint16_t odd = 0, above = 0;
    for (int i = 0; i < 50; i++) {
        uint16_t v = latched();
        odd = static_cast<uint16_t>(odd + (v & 1));
        above = static_cast<uint16_t>(above + (v > 1000));
    }
    value("odd reads of 50", odd);
    value("reads above the count", above);
    dump::end();
}

// Modes 0 and 4 go on through FFFFh after the terminal count; 2 reloads.
void terminal_count(const char *section, uint8_t mode, bool wraps) {
    dump::begin(section);
    gate(true);
    load(CH2 | mode, 1000);
    delay(2);  // 2,386 clocks
    uint16_t v = latched();
    value(wraps ? "above the count" : "at most the count", (wraps ? v > 1000 : v <= 1000) ? 1 : 0);
    value("OUT2", out2());
    dump::end();
}

// BCD counting: four decades; 1000 in BCD read 2 ms later has gone on
// through 9999.
void bcd() {
    dump::begin("bcd");
    gate(true);
    load(CH2 | PIT_MODE0 | PIT_BCD, 0x1000);
    delay(2);
    uint16_t v = latched();
    value("BCD digits", bcd_digits(v) ? 1 : 0);
    value("above 1000", from_bcd(v) > 1000 ? 1 : 0);
    dump::end();
}

// "Counter Latch Command": the count at the latch until it is read, a
// second latch before then ignored: the bytes read 4 ms later are those of
// the count just before the latch, not of the second latch 2 ms on.
void latch() {
    dump::begin("latch");
    gate(true);
    load(CH2 | PIT_MODE2, 30000);
    uint16_t before = latched();
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);
    delay(2);
    uint8_t low = inportb(PIT_CHANNEL2);
    outportb(PIT_CONTROL, PIT_SELECT_CHANNEL2 | PIT_LATCH);  // ignored: half read
    delay(2);
    uint16_t held = static_cast<uint16_t>(low | inportb(PIT_CHANNEL2) << 8);
    uint16_t now = latched();
    value("held as at the latch", before >= held && before - held < 256 ? 1 : 0);
    value("counting on meanwhile", held > now ? 1 : 0);
    dump::end();
}

// Modes 1 and 5 wait for the gate's rising edge; a count of 10,000 is
// 8.4 ms.
void triggered(const char *section, uint8_t mode) {
    dump::begin(section);
    gate(false);
    load(CH2 | mode, 10000);
    delay(1);
    value("OUT2 before the trigger", out2());
    gate(true);
    delay(1);
    value("OUT2 1 ms after the trigger", out2());
    delay(10);
    value("OUT2 11 ms after", out2());
    dump::end();
}

} // namespace

int main() {
    uint8_t port61 = inportb(SYSTEM_CONTROL);
    read_back();
    gate_low("gate low mode 0", PIT_MODE0);
    gate_low("gate low mode 2", PIT_MODE2);
    gate_low("gate low mode 3", PIT_MODE3);
    mode3();
    terminal_count("terminal count mode 0", PIT_MODE0, true);
    terminal_count("terminal count mode 4", PIT_MODE4, true);
    terminal_count("terminal count mode 2", PIT_MODE2, false);
    bcd();
    latch();
    triggered("trigger mode 1", PIT_MODE1);
    triggered("trigger mode 5", PIT_MODE5);
    outportb(SYSTEM_CONTROL, static_cast<uint8_t>(port61 & SC_CONTROL_BITS & ~(SC_TIMER2_GATE | SC_SPEAKER_DATA)));
    dump::flush();
    return 0;
}
