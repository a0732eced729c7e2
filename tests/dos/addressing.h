// What SCANOUT.COM shows, drawn the same way by the program on Bochs and by
// dos-scanout-frames on the virtual PC: the planar mode with every byte of
// every plane its own value, a palette in which every colour index has its
// own colour, and the CRT Controller's addressing switched between byte,
// word and doubleword fetches (Mode Control, Underline Location). A fetch
// from the wrong address shows as a wrong pixel.
#ifndef TESTS_DOS_ADDRESSING_H
#define TESTS_DOS_ADDRESSING_H

#include "graphics/modex.h"
#include "platform/pc.h"

#include <stdint.h>

namespace addressing {

struct Mode {
    const char *name;
    uint8_t mode_control;  // CRT Controller 0x17: bit 6 clear selects word addressing
    uint8_t underline;     // CRT Controller 0x14: bit 6 selects doubleword addressing
    int16_t rows;          // rows whose every fetch lies below 64 KiB (0x4000 << 2)
};

constexpr Mode modes[] = {
    {"byte", 0xE3, 0x00, 240},
    {"word", 0xA3, 0x00, 240},
    {"dword", 0xE3, 0x40, 204},
};

// The byte at offset off of plane p: the offset's two bytes and the plane
// mixed, so that neighbouring bytes, rows and planes all differ.
inline uint8_t value(uint8_t plane, uint16_t off) {
    return static_cast<uint8_t>(off * 5 + (off >> 8) * 3 + plane * 0x47);
}

// setmodex, then all four planes filled and the palette: entry i is
// (i mod 64, (i / 64) * 21, 63 - i mod 64), 256 colours apart.
inline void picture() {
    setmodex();
    for (uint8_t p = 0; p < 4; p++) {
        outport(SEQ_INDEX, static_cast<uint16_t>(1u << (p + 8) | SEQ_MAP_MASK));  // this plane only
        uint16_t off = 0;
        do
            pokeb(VIDEO_SEG, off, value(p, off));
        while (++off != 0);
    }
    outportb(DAC_WRITE_INDEX, 0);
    for (uint16_t i = 0; i < 256; i++) {
        outportb(DAC_DATA, static_cast<uint8_t>(i & 0x3F));
        outportb(DAC_DATA, static_cast<uint8_t>((i >> 6) * 21));
        outportb(DAC_DATA, static_cast<uint8_t>(63 - (i & 0x3F)));
    }
}

// The CRT Controller fetching as the mode says.
inline void hold(const Mode &m) {
    outport(CRTC_INDEX, static_cast<uint16_t>(m.mode_control << 8 | 0x17));
    outport(CRTC_INDEX, static_cast<uint16_t>(m.underline << 8 | 0x14));
}

} // namespace addressing

#endif
