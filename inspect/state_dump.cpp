/*
 * Puts a virtual machine's state into two forms, a text of names and values and a picture of the
 * four planes' memory. machine_state lets sim::describe fill the text first and adds the mouse
 * library's lines, and write_state sends the result through an AtomicFile. planes_picture sizes a
 * Picture, draws into it through Canvas and colours the row bars by displayed_offsets;
 * write_planes saves it as a PNG. The mouse lines come from the library's globals and
 * mouse_library_state(), not from the machine passed in, so both have to belong to the same
 * moment.
 */
#include "inspect/state_dump.h"

#include "hostio/message.h"
#include "hostio/png.h"
#include "hostio/atomic_file.h"
#include "mouse/mouse.h"
#include "mouse/library_state.h"
#include "platform/sim/board.h"
#include "platform/sim/crtc.h"
#include "platform/sim/io.h"
#include "platform/vga.h"
#include "platform/sim/scanout.h"

#include <cstdio>
#include <cstring>

namespace inspect {
using hostio::AtomicFile;
using hostio::Picture;
using hostio::write_png_rgb;

namespace {

const uint8_t background[3] = {24, 24, 24};
const uint8_t ink[3] = {220, 220, 220};

// Draws on a Picture it does not own; rgb must already hold width * height * 3 bytes, since set()
// clips against the size alone.
struct Canvas {
    Picture &p;
    void set(int x, int y, const uint8_t c[3]) {
        if (x >= 0 && y >= 0 && x < p.width && y < p.height)
            std::memcpy(&p.rgb[(static_cast<size_t>(y) * p.width + x) * 3], c, 3);
    }
    void fill(int x, int y, int w, int h, const uint8_t c[3]) {
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++)
                set(x + i, y + j, c);
    }
    // Text in the video BIOS's 8x8 font, from the ROM where vector 0x43 points.
    void text(const sim::Machine &machine, int x, int y, const std::string &s) {
        uint32_t font = (static_cast<uint32_t>(sim::font_seg) << 4) + sim::font_off;
        for (size_t k = 0; k < s.size(); k++)
            for (int r = 0; r < 8; r++) {
                // Eight bytes a glyph, so 'A' (65) starts 520 bytes into the font; the cast keeps
                // characters above 127 from giving a negative index.
                uint8_t bits = machine.memory[font + static_cast<uint8_t>(s[k]) * 8u + r];
                for (int b = 0; b < 8; b++)
                    if (bits & (0x80 >> b))
                        set(x + static_cast<int>(k) * 8 + b, y + r, ink);
            }
    }
};

bool is_mouse_cell(uint32_t off) { return off == CURSCOLOR || (off >= SAVEAREA && off < static_cast<uint32_t>(SAVEAREA + SAVEAREA_SIZE)); }

} // namespace

std::vector<bool> displayed_offsets(const sim::Vga &v) {
    std::vector<bool> shown(65536, false);
    sim::Frame f = sim::scanout(v);
    // Without a frame the map stays all false, and planes_picture writes "none" in its legend.
    if (f.width <= 0 || f.height <= 0)
        return shown;
    // the character rows as the scanout walks them
    sim::Crtc c = sim::decode_crtc(v);
    sim::for_each_row(c, static_cast<uint32_t>(f.height) * c.repeat, [&](uint32_t, uint16_t row, bool) {
        // The offset wraps at 64 KiB: from row FFF0, a k of 0x20 gives 0010.
        for (uint32_t k = 0; k < c.h_display; k++)
            shown[c.memory_address(static_cast<uint16_t>(row + k))] = true;
    });
    return shown;
}

std::string machine_state(const sim::Machine &machine) {
    const sim::Vga &v = machine.vga;
    sim::StateText t;
    sim::describe(machine, t);
    t.heading("Mouse library");
    t.line("mpresent", "%u", mpresent);
    const MouseLibraryState ms = mouse_library_state();
    t.line("cursshown", "%u", static_cast<unsigned>(ms.cursshown));
    t.line("mousex mousey", "%d %d", static_cast<int>(mousex), static_cast<int>(mousey));
    t.line("mousekey", "%02X", static_cast<unsigned>(mousekey));
    // A negative shape number stands for no shape.
    if (ms.shape_number >= 0)
        t.line("cursshape", "%d", ms.shape_number);
    else
        t.line("cursshape", "%s", "none");
    t.line("hotx hoty", "%u %u", static_cast<unsigned>(ms.hotx), static_cast<unsigned>(ms.hoty));
    t.line("saveofs", "%04X", static_cast<unsigned>(ms.saveofs));
    t.line("visrows maxrows savecols", "%d %d %d", static_cast<int>(ms.visrows), static_cast<int>(ms.maxrows),
           static_cast<int>(ms.savecols));
    t.line("CURSCOLOR planes 0-3", "%02X %02X %02X %02X", v.planes[0][CURSCOLOR], v.planes[1][CURSCOLOR],
           v.planes[2][CURSCOLOR], v.planes[3][CURSCOLOR]);
    return t.s;
}

bool write_state(const sim::Machine &machine, const std::string &path, std::string &error) {
    std::string text = machine_state(machine);
    AtomicFile file;
    if (!file.open(path, "the machine's state", error))
        return false;
    file.write(text.data(), text.size());  // a failure is reported by commit()
    return file.commit(error);
}

Picture planes_picture(const sim::Machine &machine) {
    using L = PlanesLayout;
    const sim::Vga &v = machine.vga;
    Picture p;
    p.width = L::width;
    p.height = L::height;
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    Canvas c{p};
    c.fill(0, 0, p.width, p.height, background);
    std::vector<bool> shown = displayed_offsets(v);
    for (int plane = 0; plane < 4; plane++) {
        char title[24];
        std::snprintf(title, sizeof title, "plane %d", plane);
        c.text(machine, L::x(plane, 0), L::margin, title);
        for (int r = 0; r < L::rows; r++) {
            bool page = false, mouse = false;
            // 820 rows of 80 are 65600 cells, 64 more than a plane has: row 819 starts at FFF0 and
            // ends after 16 bytes.
            for (int k = 0; k < L::row_bytes; k++) {
                uint32_t off = static_cast<uint32_t>(r * L::row_bytes + k);
                if (off > 0xFFFF)
                    break;
                page = page || shown[off];
                mouse = mouse || is_mouse_cell(off);
                uint8_t b = v.planes[plane][off], rgb[3];
                // The byte picks a DAC entry directly, whose three 6-bit parts are widened to 8
                // bits.
                for (int i = 0; i < 3; i++)
                    rgb[i] = sim::expand6(v.dac[b][i]);
                c.set(L::x(plane, static_cast<uint16_t>(off)), L::y(static_cast<uint16_t>(off)), rgb);
            }
            // One mouse cell marks the whole row, ahead of the page colour: at the legend's
            // addresses FF9B falls in row 817 and FFB6 in row 818.
            c.fill(L::bar_x(plane), L::top + r, L::bar, 1, mouse ? mark_mouse : page ? mark_page : mark_offscreen);
        }
    }
    // the legend
    int first = -1, last = -1;
    // Finds the lowest and highest shown offsets; a page that wraps past FFFF therefore reads as
    // 0000-FFFF, gap included.
    for (int off = 0; off < 65536; off++)
        if (shown[off]) {
            if (first < 0)
                first = off;
            last = off;
        }
    int y = L::top + L::rows + L::margin;
    char page[64];
    if (first < 0)
        std::snprintf(page, sizeof page, "displayed page: none (text mode)");
    else
        std::snprintf(page, sizeof page, "displayed page %04X-%04X", first, last);
    // The mouse addresses are fixed text, so a change to CURSCOLOR, SAVEAREA or SAVEAREA_SIZE has
    // to be repeated here.
    const struct {
        const uint8_t *mark;
        std::string text;
    } legend[] = {
        {mark_page, page},
        {mark_offscreen, "off the screen"},
        {mark_mouse, "mouse: CURSCOLOR FF9B, SAVEAREA FF9F-FFB6"},
    };
    // Three entries 12 pixels apart start at y 848 and end at 880, inside the picture's 888; a
    // fourth would lose its lower half to the clipping in set().
    for (const auto &l : legend) {
        c.fill(L::margin, y, L::bar, 8, l.mark);
        c.text(machine, L::margin + L::bar + 4, y, l.text);
        y += 12;
    }
    return p;
}

bool write_planes(const sim::Machine &machine, const std::string &path, std::string &error) {
    Picture p = planes_picture(machine);
    return write_png_rgb(p.width, p.height, p.rgb, path, error);
}

} // namespace inspect
