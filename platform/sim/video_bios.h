// The video BIOS of the virtual PC: INT 0x10 function 0x00 (set mode) for
// modes 0x13 and 0x03, the default 256-colour palette, the text modes' and the 8x8
// character table that interrupt vector 0x43 points at.
#ifndef SIM_VIDEO_BIOS_H
#define SIM_VIDEO_BIOS_H

#include <stdint.h>

namespace sim {

struct Machine;
struct Font;

// Copies the font into ROM, points vector 0x43 at it, points vector 0x10
// at the service's ROM entry and sets mode 0x03 as the BIOS does at power-on.
void install_video_bios(Machine &machine, const Font &font);

// The register values a mode set loads.
struct ModeTable {
    uint8_t misc;
    uint8_t seq[5];
    uint8_t crtc[25];
    uint8_t gc[9];
    uint8_t ac[21];
};
extern const ModeTable mode13;
extern const ModeTable mode03;

// The VGA's default 256-colour palette, 6-bit red, green, blue.
extern const uint8_t default_palette[256][3];

// The palette a text mode set loads: the EGA's 64 colours, zeros above.
void load_text_palette(uint8_t dac[256][3]);

// INT 0x10 function 0x00: mode in the low seven bits of al; bit 7 keeps
// video memory. Other modes leave the adapter as it is.
void set_video_mode(Machine &machine, uint8_t al);

} // namespace sim

#endif
