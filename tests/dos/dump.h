// Dump helpers of the DOS test programs. Everything a program reports goes
// to standard output as named sections, so that a dump taken in DOSBox and
// one taken on the virtual PC can be compared byte for byte and a
// difference can be traced back to the section it lies in:
//
//   '@' name '\n', then chunks of (16-bit little-endian length, bytes),
//   ended by a chunk of length 0.
//
// Written against platform/pc.h only, like the libraries: no heap, no
// standard library.
#ifndef TESTS_DOS_DUMP_H
#define TESTS_DOS_DUMP_H

#include "graphics/modex.h"
#include "platform/pc.h"

#include <stdint.h>

namespace dump {

// Where the test programs keep their copy of the font table: free
// conventional memory above any .COM program.
constexpr uint16_t FONT_SEG = 0x8000;

constexpr uint16_t ATTR_INDEX = 0x3C0;  // Attribute Controller index and data (write)
constexpr uint16_t ATTR_READ = 0x3C1;   // Attribute Controller data (read)
constexpr uint16_t MISC_READ = 0x3CC;
constexpr uint16_t INPUT_STATUS = 0x3DA;  // reading it resets the attribute flip-flop
constexpr uint8_t ATTR_DISPLAY = 0x20;    // index bit: palette address source, display on

// The chunk being filled; its first two bytes hold the length.
inline uint8_t chunk[2 + 1024];
inline uint16_t used;

inline void flush() {
    if (used == 0)
        return;
    chunk[0] = static_cast<uint8_t>(used);
    chunk[1] = static_cast<uint8_t>(used >> 8);
    writeout(reinterpret_cast<const char *>(chunk), static_cast<uint16_t>(used + 2));
    used = 0;
}

inline void byte(uint8_t b) {
    chunk[2 + used++] = b;
    if (used == sizeof chunk - 2)
        flush();
}

inline void text(const char *s) {
    while (*s)
        byte(static_cast<uint8_t>(*s++));
}

// value in upper-case hexadecimal, digits wide
inline void hex(uint16_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        byte(static_cast<uint8_t>("0123456789ABCDEF"[(value >> shift) & 0xF]));
}

// One plane byte as the line "plane:offset=value".
inline void planebyte(uint16_t p, uint16_t off, uint8_t v) {
    hex(p, 1);
    byte(':');
    hex(off, 4);
    byte('=');
    hex(v, 2);
    byte('\n');
}

// Starts the section named name, followed by " " and more when more is given.
inline void begin(const char *name, const char *more = nullptr) {
    char head[80];
    uint16_t n = 0;
    head[n++] = '@';
    while (*name && n < sizeof head - 2)
        head[n++] = *name++;
    if (more) {
        head[n++] = ' ';
        while (*more && n < sizeof head - 1)
            head[n++] = *more++;
    }
    head[n++] = '\n';
    writeout(head, n);
}

inline void end() {
    flush();
    static const char end_mark[2] = {0, 0};
    writeout(end_mark, 2);
}

// One plane of video memory, all 65536 offsets, read through Read Map
// Select the way xgetpix reads a pixel.
inline void plane(uint8_t p) {
    static const char *const names[4] = {"plane0", "plane1", "plane2", "plane3"};
    begin(names[p]);
    outport(GC_INDEX, static_cast<uint16_t>(p << 8 | GC_READ_MAP));  // read this plane
    uint16_t off = 0;
    do
        byte(peekb(VIDEO_SEG, off));
    while (++off != 0);
    end();
}

inline void planes() {
    for (uint8_t p = 0; p < 4; p++)
        plane(p);
}

// The 256 DAC entries, red, green, blue, read from entry 0 on.
inline void dac(const char *name, const char *more = nullptr) {
    begin(name, more);
    outportb(DAC_READ_INDEX, 0);
    for (uint16_t i = 0; i < 768; i++)
        byte(inportb(DAC_DATA));
    end();
}

// Registers 0 to last of the indexed register pair at index_port.
inline void indexed(const char *moment, const char *name, uint16_t index_port, uint8_t last) {
    begin(moment, name);
    for (uint16_t i = 0; i <= last; i++) {
        outportb(index_port, static_cast<uint8_t>(i));
        byte(inportb(static_cast<uint16_t>(index_port + 1)));
    }
    end();
}

// The Attribute Controller's 21 registers; the display stays on.
inline void attributes(const char *moment) {
    begin(moment, "ac");
    for (uint8_t i = 0; i <= 0x14; i++) {
        inportb(INPUT_STATUS);  // next write to the index port is an index
        outportb(ATTR_INDEX, static_cast<uint8_t>(i | ATTR_DISPLAY));
        byte(inportb(ATTR_READ));
    }
    inportb(INPUT_STATUS);
    outportb(ATTR_INDEX, ATTR_DISPLAY);
    end();
}

// Every register a mode set loads, in sections named after the moment:
// the index registers, Misc Output, Sequencer 0-4, Graphics Controller 0-8,
// CRT Controller 0-0x18 and the Attribute Controller. The index registers
// are read first and put back last, so that the adapter is left as it was
// found.
inline void registers(const char *moment) {
    uint8_t seq_index = inportb(SEQ_INDEX);
    uint8_t gc_index = inportb(GC_INDEX);
    uint8_t crtc_index = inportb(CRTC_INDEX);
    begin(moment, "indices");
    byte(seq_index);
    byte(gc_index);
    byte(crtc_index);
    end();
    begin(moment, "misc");
    byte(inportb(MISC_READ));
    end();
    indexed(moment, "seq", SEQ_INDEX, 4);
    indexed(moment, "gc", GC_INDEX, 8);
    indexed(moment, "crtc", CRTC_INDEX, 0x18);
    attributes(moment);
    outportb(SEQ_INDEX, seq_index);
    outportb(GC_INDEX, gc_index);
    outportb(CRTC_INDEX, crtc_index);
}

// Copies a font table of 256 8x8 glyphs to FONT_SEG:0000 and points
// interrupt vector 0x43 at it, so that both machines draw the same glyphs.
inline void usefont(const uint8_t (&table)[2048]) {
    for (uint16_t i = 0; i < sizeof table; i++)
        pokeb(FONT_SEG, i, table[i]);
    poke(0x0000, 0x010C, 0x0000);
    poke(0x0000, 0x010E, FONT_SEG);
}

} // namespace dump

#endif
