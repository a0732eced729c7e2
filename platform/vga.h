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
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX = 0x3C7;   // write; DAC state when read
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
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

// Sequencer registers.
constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t SEQ_CHARACTER_MAP = 0x03;
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;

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

// Map Mask and Read Map Select values.
constexpr uint8_t ALL_PLANES = 0x0F;

// The 16-bit write that sets register index to value: the index in the
// low byte for the index port, the value in the high byte for the data port.
constexpr uint16_t vgaword(uint8_t index, uint8_t value) {
    return static_cast<uint16_t>(index | value << 8);
}

#endif
