// The PC's first megabyte as the processor addresses it outside the video
// window: RAM below C0000 (the interrupt vectors, the BIOS data area, the
// program) and ROM from C0000 (the video BIOS with its font, the system
// BIOS), which ignores writes.
#ifndef SIM_MEMORY_H
#define SIM_MEMORY_H

#include "../pc.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

namespace sim {

constexpr uint32_t physical(uint16_t seg, uint16_t off) {
    return ((static_cast<uint32_t>(seg) << 4) + off) & 0xFFFFF;
}
constexpr uint32_t physical(FARADDR a) { return physical(a.seg, a.off); }

constexpr uint32_t rom_start = 0xC0000;

// The BIOS data area's byte of the current video mode (0040:0049).
constexpr uint32_t bda_video_mode = 0x449;

struct Memory {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 20);

    // Untraced access by physical address, as the BIOS and the tests make it.
    uint8_t &operator[](size_t a) { return bytes[a]; }
    const uint8_t &operator[](size_t a) const { return bytes[a]; }
    uint16_t word(uint32_t a) const { return static_cast<uint16_t>(bytes[a] | bytes[(a + 1) & 0xFFFFF] << 8); }
    uint32_t dword(uint32_t a) const { return word(a) | static_cast<uint32_t>(word((a + 2) & 0xFFFFF)) << 16; }
    void set_word(uint32_t a, uint16_t v) {
        bytes[a] = static_cast<uint8_t>(v);
        bytes[(a + 1) & 0xFFFFF] = static_cast<uint8_t>(v >> 8);
    }
    void set_dword(uint32_t a, uint32_t v) {
        set_word(a, static_cast<uint16_t>(v));
        set_word((a + 2) & 0xFFFFF, static_cast<uint16_t>(v >> 16));
    }

    // The processor's access: ROM keeps its contents.
    uint8_t read(uint32_t a) const { return bytes[a]; }
    void write(uint32_t a, uint8_t v) {
        if (a < rom_start)
            bytes[a] = v;
    }
};

} // namespace sim

#endif
