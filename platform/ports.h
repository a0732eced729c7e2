// The PC's ports beside the VGA (platform/vga.h) and their bits, as the
// chips' datasheets name them: the 8254 programmable interval timer, the
// 8259A interrupt controller, the 8042 keyboard controller and the system
// control port 0x61, and the YM3812 (OPL2) FM synthesis chip of the
// sound cards at 0x388. One set for every user: the keyboard library, the
// examples, the virtual PC and the tests.
#ifndef PLATFORM_PORTS_H
#define PLATFORM_PORTS_H

#include <stdint.h>

// --- 8254 programmable interval timer ---

// The input clock of all three counters.
constexpr uint32_t PIT_HZ = 1193182;

constexpr uint16_t PIT_CHANNEL0 = 0x40;  // IRQ 0
constexpr uint16_t PIT_CHANNEL1 = 0x41;  // memory refresh
constexpr uint16_t PIT_CHANNEL2 = 0x42;  // the speaker; its gate is port 0x61 bit 0
constexpr uint16_t PIT_CONTROL = 0x43;   // the control word, write only

// The control word: the counter it is for (SC1 SC0), ...
constexpr uint8_t PIT_SELECT_CHANNEL0 = 0x00;
constexpr uint8_t PIT_SELECT_CHANNEL1 = 0x40;
constexpr uint8_t PIT_SELECT_CHANNEL2 = 0x80;
constexpr uint8_t PIT_READ_BACK = 0xC0;  // the read-back command
constexpr uint8_t PIT_SELECT = 0xC0;
// ... how its count is read and written (RW1 RW0: 00 is the counter latch command), ...
constexpr uint8_t PIT_LATCH = 0x00;
constexpr uint8_t PIT_ACCESS_LOW = 0x10;
constexpr uint8_t PIT_ACCESS_HIGH = 0x20;
constexpr uint8_t PIT_ACCESS_LOW_HIGH = 0x30;
constexpr uint8_t PIT_ACCESS = 0x30;
// ... its counting mode (M2 M1 M0) and binary or BCD counting.
constexpr uint8_t PIT_MODE0 = 0x00;  // interrupt on terminal count
constexpr uint8_t PIT_MODE1 = 0x02;  // hardware retriggerable one-shot
constexpr uint8_t PIT_MODE2 = 0x04;  // rate generator
constexpr uint8_t PIT_MODE3 = 0x06;  // square wave
constexpr uint8_t PIT_MODE4 = 0x08;  // software triggered strobe
constexpr uint8_t PIT_MODE5 = 0x0A;  // hardware triggered strobe
constexpr uint8_t PIT_MODE = 0x0E;
constexpr uint8_t PIT_BCD = 0x01;

// The read-back command (PIT_READ_BACK): bits clear to latch the count
// and the status of the counters whose bits are set.
constexpr uint8_t PIT_READ_BACK_NO_COUNT = 0x20;
constexpr uint8_t PIT_READ_BACK_NO_STATUS = 0x10;
constexpr uint8_t pit_read_back_channel(int channel) { return static_cast<uint8_t>(2u << channel); }

// The status byte a read-back latches: the output, whether the last count
// written has yet to reach the counter, and the control word's low six bits.
constexpr uint8_t PIT_STATUS_OUTPUT = 0x80;
constexpr uint8_t PIT_STATUS_NULL_COUNT = 0x40;
constexpr uint8_t PIT_STATUS_CONTROL = 0x3F;

// --- 8259A interrupt controller (the first: IRQ 0-7) ---

constexpr uint16_t PIC_COMMAND = 0x20;  // ICW1, OCW2, OCW3; reads IRR or ISR
constexpr uint16_t PIC_DATA = 0x21;     // ICW2-ICW4, then OCW1 (the mask)

constexpr uint8_t PIC_ICW1 = 0x10;         // bit 4 makes a command ICW1
constexpr uint8_t PIC_ICW1_SINGLE = 0x02;  // no second controller: no ICW3
constexpr uint8_t PIC_ICW1_ICW4 = 0x01;    // ICW4 follows
constexpr uint8_t PIC_OCW3 = 0x08;         // bit 3 (bit 4 clear) makes a command OCW3
constexpr uint8_t PIC_OCW3_READ = 0x02;    // OCW3: the next bit selects what port 0x20 reads
constexpr uint8_t PIC_OCW3_READ_ISR = 0x01;
constexpr uint8_t PIC_OCW2_COMMAND = 0xE0;  // OCW2: R SL EOI
constexpr uint8_t PIC_EOI = 0x20;           // non-specific end of interrupt
constexpr uint8_t PIC_SPECIFIC_EOI = 0x60;  // ... of the line in bits 0-2
constexpr uint8_t PIC_OCW2_LINE = 0x07;

// The lines of the PC's devices, and the vectors the BIOS gives them (ICW2
// base 08h).
constexpr int TIMER_IRQ = 0;
constexpr int KEYBOARD_IRQ = 1;
constexpr uint8_t TIMER_VECTOR = 0x08;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

// --- 8042 keyboard controller ---

constexpr uint16_t KBC_DATA = 0x60;    // the output buffer: the keyboard's bytes
constexpr uint16_t KBC_STATUS = 0x64;  // read: the status; write: a command

constexpr uint8_t KBC_OUTPUT_FULL = 0x01;
constexpr uint8_t KBC_SYSTEM_FLAG = 0x04;
constexpr uint8_t KBC_NOT_INHIBITED = 0x10;

// The keyboard's bytes (scan code set 1): a key's make code, the same with
// the break bit when it comes up, the prefix before each code of the grey
// keys the 101-key keyboard added.
constexpr uint8_t SCAN_BREAK = 0x80;
constexpr uint8_t SCAN_CODE = 0x7F;
constexpr uint8_t SCAN_EXTENDED = 0xE0;

// --- system control port B ---

constexpr uint16_t SYSTEM_CONTROL = 0x61;

constexpr uint8_t SC_TIMER2_GATE = 0x01;   // channel 2's gate
constexpr uint8_t SC_SPEAKER_DATA = 0x02;  // channel 2's output through to the speaker
constexpr uint8_t SC_CONTROL_BITS = 0x0F;  // what the port takes; the bits above read status
constexpr uint8_t SC_REFRESH = 0x10;       // read: the memory refresh toggle
constexpr uint8_t SC_TIMER2_OUT = 0x20;    // read: channel 2's output

// --- YM3812 (OPL2) FM synthesis chip, as the sound cards put it at 0x388 ---

constexpr uint16_t FM_INDEX = 0x388;  // write: the register the next data write reaches; read: status
constexpr uint16_t FM_STATUS = 0x388;
constexpr uint16_t FM_DATA = 0x389;  // write: the selected register's value

// The registers of the chip's two timers (YM3812 application manual,
// "Timer"; the AdLib programming guide, registers 02h-04h).
constexpr uint8_t FM_TIMER1 = 0x02;  // its preset: it overflows every 80 us x (256 - preset)
constexpr uint8_t FM_TIMER2 = 0x03;  // its preset: it overflows every 320 us x (256 - preset)
constexpr uint8_t FM_TIMER_CONTROL = 0x04;
constexpr uint8_t FM_IRQ_RESET = 0x80;  // register 04h: clears both flags, the other bits ignored
constexpr uint8_t FM_MASK_T1 = 0x40;    // timer 1's overflows set no flag
constexpr uint8_t FM_MASK_T2 = 0x20;
constexpr uint8_t FM_START_T1 = 0x01;  // timer 1 loads its preset and counts
constexpr uint8_t FM_START_T2 = 0x02;
constexpr uint32_t FM_TIMER1_NS = 80000;  // one step of each timer
constexpr uint32_t FM_TIMER2_NS = 320000;

// The status byte: bit 7 with either flag, the flags, nothing else on an OPL2.
constexpr uint8_t FM_STATUS_IRQ = 0x80;
constexpr uint8_t FM_STATUS_T1 = 0x40;
constexpr uint8_t FM_STATUS_T2 = 0x20;
constexpr uint8_t FM_STATUS_BITS = 0xE0;

#endif
