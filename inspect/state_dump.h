// What a snapshot shows besides the picture: the machine's state as text
// (every VGA register, the DAC, the mouse driver and the mouse library by
// name and value) and all 64 KiB of the four planes as one picture, also
// the memory off the screen.
#ifndef INSPECT_STATE_DUMP_H
#define INSPECT_STATE_DUMP_H

#include "hostio/png.h"
#include "platform/sim/machine.h"

#include <stdint.h>
#include <string>
#include <vector>

namespace inspect {

// The state as NAME.state.txt holds it: one "name  value" line each,
// under headings.
std::string machine_state(const sim::Machine &machine);
bool write_state(const sim::Machine &machine, const std::string &path, std::string &error);

// The planes picture: for each plane a strip of 80 bytes a row, 820 rows
// (the last with the 16 bytes from FFF0), each byte one pixel in the
// colour the DAC gives its value; left of each row a bar that marks it as
// part of the displayed page (green), off the screen (grey) or holding the
// mouse library's cells CURSCOLOR and SAVEAREA (magenta); a title above
// each strip and a legend below, in the video BIOS's font.
struct PlanesLayout {
    static constexpr int row_bytes = 80, rows = 820;
    static constexpr int margin = 8, bar = 6, bar_gap = 2, strip_gap = 16, title = 12, legend = 40;
    static constexpr int strip_pitch = bar + bar_gap + row_bytes + strip_gap;
    static constexpr int width = 2 * margin + 4 * (bar + bar_gap + row_bytes) + 3 * strip_gap;
    static constexpr int top = margin + title;
    static constexpr int height = top + rows + margin + legend;
    // Where byte offset of plane lies in the picture.
    static int x(int plane, uint16_t offset) { return margin + plane * strip_pitch + bar + bar_gap + offset % row_bytes; }
    static int y(uint16_t offset) { return top + offset / row_bytes; }
    // The bar beside row r of plane's strip.
    static int bar_x(int plane) { return margin + plane * strip_pitch; }
};

// Marks of a row's bar.
constexpr uint8_t mark_page[3] = {0, 200, 0}, mark_offscreen[3] = {96, 96, 96}, mark_mouse[3] = {255, 0, 255};

// Plane offsets the adapter shows now (all false in a text mode).
std::vector<bool> displayed_offsets(const sim::Vga &vga);

hostio::Picture planes_picture(const sim::Machine &machine);
bool write_planes(const sim::Machine &machine, const std::string &path, std::string &error);

} // namespace inspect

#endif
