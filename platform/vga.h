// The VGA's ports and register indices, as IBM names them, and the
// packing of an index and a value into one 16-bit port write (index to the
// index port, value to the data port after it). One set for every user:
// the graphics and mouse libraries, the virtual PC and the tests.
#ifndef PLATFORM_VGA_H
#define PLATFORM_VGA_H

#include <stdint.h>

// The video memory window of the graphics modes.
constexpr uint16_t VIDEO_SEG = 0xA000;

// Ports (colour addressing, Miscellaneous Output bit 0 set).
constexpr uint16_t AC_INDEX = 0x3C0;         // Attribute Controller index and data, by its flip-flop
constexpr uint16_t AC_DATA_READ = 0x3C1;
constexpr uint16_t MISC_OUTPUT = 0x3C2;      // write; Input Status 0 when read
constexpr uint16_t VIDEO_ENABLE = 0x3C3;
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;   // write; DAC state when read
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t FEATURE_CONTROL_READ = 0x3CA;  // written at 0x3DA (0x3BA)
constexpr uint16_t MISC_OUTPUT_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t CRTC_INDEX = 0x3D4;
constexpr uint16_t CRTC_DATA = 0x3D5;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;   // read; resets the Attribute Controller flip-flop
// The same three with monochrome addressing (Miscellaneous Output bit 0 clear).
constexpr uint16_t CRTC_INDEX_MONO = 0x3B4;
constexpr uint16_t CRTC_DATA_MONO = 0x3B5;
constexpr uint16_t INPUT_STATUS_1_MONO = 0x3BA;

// Input Status 1 bits.
constexpr uint8_t IS1_DISPLAY_DISABLED = 0x01;  // outside the displayed part of a line or frame
constexpr uint8_t IS1_VERTICAL_RETRACE = 0x08;

// Miscellaneous Output bits.
constexpr uint8_t MISC_OUTPUT_COLOUR = 0x01;    // I/O address select: the CRT Controller at 0x3Dx
constexpr uint8_t MISC_OUTPUT_CLOCK = 0x0C;     // clock select, bits 2-3
constexpr uint8_t MISC_OUTPUT_POLARITY = 0xC0;  // the sync polarities that tell the monitor its lines:
constexpr uint8_t MISC_OUTPUT_400_LINES = 0x40;
constexpr uint8_t MISC_OUTPUT_350_LINES = 0x80;
constexpr uint8_t MISC_OUTPUT_480_LINES = 0xC0;

// Sequencer registers.
constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_CHARACTER_MAP = 0x03;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
// ... and their bits.
constexpr uint8_t SEQ_RESET_RUNNING = 0x03;              // both reset bits clear the sequencer's run
constexpr uint8_t SEQ_CLOCKING_MODE_8_DOTS = 0x01;       // 8-dot characters, else 9
constexpr uint8_t SEQ_CLOCKING_MODE_HALF_CLOCK = 0x08;   // the dot clock divided by two
constexpr uint8_t SEQ_CLOCKING_MODE_SCREEN_OFF = 0x20;
constexpr uint8_t SEQ_MEMORY_MODE_ODD_EVEN_OFF = 0x04;   // sequential addressing, not odd/even
constexpr uint8_t SEQ_MEMORY_MODE_CHAIN4 = 0x08;         // the low two address bits select the plane

// Graphics Controller registers.
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_COLOR_COMPARE = 0x02;
constexpr uint8_t GC_DATA_ROTATE = 0x03;
constexpr uint8_t GC_READ_MAP = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_MISC = 0x06;
constexpr uint8_t GC_COLOR_DONT_CARE = 0x07;
constexpr uint8_t GC_BIT_MASK = 0x08;
// ... and their bits.
constexpr uint8_t GC_DATA_ROTATE_COUNT = 0x07;
constexpr uint8_t GC_DATA_ROTATE_FUNCTION = 0x18;  // 0 replace, 1 AND, 2 OR, 3 XOR with the latches
constexpr uint8_t GC_READ_MAP_PLANE = 0x03;
constexpr uint8_t GC_READ_MAP_PAIR = 0x02;    // in odd/even reads: planes 0 and 1, or 2 and 3
constexpr uint8_t GC_MODE_WRITE_MODE = 0x03;
constexpr uint8_t GC_MODE_READ_COMPARE = 0x08;     // read mode 1: colour compare
constexpr uint8_t GC_MODE_ODD_EVEN = 0x10;         // host odd/even: address bit 0 selects the plane
constexpr uint8_t GC_MISC_MEMORY_MAP = 0x0C;       // where the memory window lies, bits 2-3

// CRT Controller registers.
constexpr uint8_t CRTC_HORIZONTAL_TOTAL = 0x00;
constexpr uint8_t CRTC_HORIZONTAL_DISPLAY_END = 0x01;
constexpr uint8_t CRTC_VERTICAL_TOTAL = 0x06;
constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_RETRACE_START = 0x10;
constexpr uint8_t CRTC_RETRACE_END = 0x11;
constexpr uint8_t CRTC_DISPLAY_END = 0x12;
constexpr uint8_t CRTC_OFFSET = 0x13;
constexpr uint8_t CRTC_UNDERLINE = 0x14;
constexpr uint8_t CRTC_BLANK_START = 0x15;
constexpr uint8_t CRTC_BLANK_END = 0x16;
constexpr uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
// ... and their bits: the Overflow register's and Maximum Scan Line's
// high bits of the vertical counts, ...
constexpr uint8_t CRTC_OVERFLOW_VT8 = 0x01;   // Vertical Total bit 8
constexpr uint8_t CRTC_OVERFLOW_VDE8 = 0x02;  // Vertical Display End bit 8
constexpr uint8_t CRTC_OVERFLOW_VRS8 = 0x04;  // Vertical Retrace Start bit 8
constexpr uint8_t CRTC_OVERFLOW_VBS8 = 0x08;  // Start Vertical Blanking bit 8
constexpr uint8_t CRTC_OVERFLOW_LC8 = 0x10;   // Line Compare bit 8
constexpr uint8_t CRTC_OVERFLOW_VT9 = 0x20;
constexpr uint8_t CRTC_OVERFLOW_VDE9 = 0x40;
constexpr uint8_t CRTC_OVERFLOW_VRS9 = 0x80;
constexpr uint8_t CRTC_MAX_SCAN_LINE_LINES = 0x1F;   // scan lines a row, less one
constexpr uint8_t CRTC_MAX_SCAN_LINE_VBS9 = 0x20;
constexpr uint8_t CRTC_MAX_SCAN_LINE_LC9 = 0x40;
constexpr uint8_t CRTC_MAX_SCAN_LINE_DOUBLE = 0x80;  // every scan line twice
// ... and the others.
constexpr uint8_t CRTC_RETRACE_END_LINES = 0x0F;     // the retrace's end, modulo 16 lines
constexpr uint8_t CRTC_RETRACE_END_PROTECT = 0x80;   // registers 0-7 write-protected
constexpr uint8_t CRTC_UNDERLINE_DWORD = 0x40;       // doubleword addressing
constexpr uint8_t CRTC_MODE_CONTROL_WRAP = 0x20;     // word addressing wraps at bit 15, else 13
constexpr uint8_t CRTC_MODE_CONTROL_BYTE = 0x40;     // byte addressing, else word

// Attribute Controller registers (0x00-0x0F: the palette), ...
constexpr uint8_t AC_ATTRIBUTE_MODE = 0x10;  // Attribute Mode Control
constexpr uint8_t AC_OVERSCAN = 0x11;
constexpr uint8_t AC_PLANE_ENABLE = 0x12;
constexpr uint8_t AC_HORIZONTAL_PAN = 0x13;
constexpr uint8_t AC_COLOR_SELECT = 0x14;
// ... the bits of the index port, ...
constexpr uint8_t AC_INDEX_REGISTER = 0x1F;
constexpr uint8_t AC_INDEX_PALETTE_SOURCE = 0x20;  // set: the palette feeds the screen, clear: the CPU may write it
constexpr uint8_t AC_INDEX_BITS = 0x3F;
// ... and of the registers.
constexpr uint8_t AC_PALETTE_COLOUR = 0x3F;
constexpr uint8_t AC_PALETTE_LOW = 0x0F;  // what the 256-colour mode takes of each
constexpr uint8_t AC_ATTRIBUTE_MODE_GRAPHICS = 0x01;
constexpr uint8_t AC_ATTRIBUTE_MODE_PAN_SPLIT = 0x20;   // the split screen below is not panned
constexpr uint8_t AC_ATTRIBUTE_MODE_8BIT = 0x40;        // 256 colours: two dots make one
constexpr uint8_t AC_ATTRIBUTE_MODE_P54_SELECT = 0x80;  // Color Select bits 0-1 give colour bits 4-5
constexpr uint8_t AC_PLANE_ENABLE_PLANES = 0x0F;
constexpr uint8_t AC_HORIZONTAL_PAN_DOTS = 0x07;
constexpr uint8_t AC_COLOR_SELECT_76 = 0x0C;          // colour bits 6-7
constexpr uint8_t AC_COLOR_SELECT_54 = 0x03;          // colour bits 4-5

// The DAC: its values are six bits; the state port reads 3 after the read
// index was set, 0 after the write index.
constexpr uint8_t DAC_VALUE_BITS = 0x3F;
constexpr uint8_t DAC_STATE_READING = 0x03;

// Map Mask and Read Map Select values.
constexpr uint8_t ALL_PLANES = 0x0F;

// The 16-bit write that sets register index to value: the index in the
// low byte for the index port, the value in the high byte for the data port.
constexpr uint16_t vgaword(uint8_t index, uint8_t value) {
    return static_cast<uint16_t>(index | value << 8);
}

#endif
