#include "vga.h"

#include "crtc.h"
#include "platform/vga.h"

#include <cstring>

namespace sim {

void reset(Vga &vga) {
    std::memset(&vga, 0, sizeof vga);
    vga.dac_mask = 0xFF;
    vga.seq[0] = 0x03;
    vga.gc[8] = 0xFF;
}

namespace {

// Where a CPU offset in the window lands: the plane offset and the planes
// it may reach. Returns false when the memory map excludes the offset.
struct Target {
    uint16_t offset;
    uint8_t planes;  // bit n: plane n
};

bool map(const Vga &vga, uint32_t window_offset, uint32_t &cpu) {
    switch ((vga.gc[6] >> 2) & 3) {
    case 0: cpu = window_offset; return window_offset < 0x20000;          // A0000, 128 KiB
    case 1: cpu = window_offset; return window_offset < 0x10000;          // A0000, 64 KiB
    case 2:                                                               // B0000, 32 KiB
        cpu = window_offset - 0x10000;
        return window_offset >= 0x10000 && window_offset < 0x18000;
    default:                                                              // B8000, 32 KiB
        cpu = window_offset - 0x18000;
        return window_offset >= 0x18000 && window_offset < 0x20000;
    }
}

Target locate(const Vga &vga, uint32_t cpu) {
    bool chain4 = vga.seq[4] & 0x08;
    bool odd_even = !(vga.seq[4] & 0x04);
    if (chain4)
        return {static_cast<uint16_t>(cpu & 0xFFFC), static_cast<uint8_t>(1u << (cpu & 3))};
    if (odd_even)
        return {static_cast<uint16_t>(cpu & 0xFFFE), static_cast<uint8_t>(cpu & 1 ? 0x0A : 0x05)};
    return {static_cast<uint16_t>(cpu), 0x0F};
}

uint8_t rotate(uint8_t v, int n) {
    n &= 7;
    return static_cast<uint8_t>((v >> n) | (v << (8 - n)));
}

uint8_t logic(uint8_t value, uint8_t latch, int function) {
    switch (function) {
    case 1: return value & latch;
    case 2: return value | latch;
    case 3: return value ^ latch;
    default: return value;
    }
}

// The CRT Controller and Input Status 1 answer at 0x3Dx when bit 0 of the
// Miscellaneous Output register is set (colour) and at 0x3Bx when it is
// clear (monochrome). Returns the colour port, or 0 for a port that the
// current setting leaves unanswered.
uint16_t crtc_port(const Vga &vga, uint16_t port) {
    bool colour = vga.misc & 0x01;
    if (port == CRTC_INDEX || port == CRTC_DATA || port == INPUT_STATUS_1)
        return colour ? port : 0;
    if (port == CRTC_INDEX_MONO || port == CRTC_DATA_MONO || port == INPUT_STATUS_1_MONO)
        return colour ? 0 : static_cast<uint16_t>(port + 0x20);
    return port;
}

} // namespace

uint8_t Vga::read(uint32_t window_offset) {
    uint32_t cpu;
    if (!map(*this, window_offset, cpu))
        return 0xFF;
    Target t = locate(*this, cpu);
    for (int p = 0; p < 4; p++)
        latch[p] = planes[p][t.offset];
    if (gc[5] & 0x08) {  // read mode 1: colour compare
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; p++) {
            if (!(gc[7] & (1 << p)))
                continue;
            uint8_t want = (gc[2] >> p) & 1 ? 0xFF : 0x00;
            result &= static_cast<uint8_t>(~(latch[p] ^ want));
        }
        return result;
    }
    int plane;
    if (seq[4] & 0x08)
        plane = cpu & 3;
    else if (gc[5] & 0x10)
        plane = (gc[4] & 2) | (cpu & 1);
    else
        plane = gc[4] & 3;
    return latch[plane];
}

void Vga::write(uint32_t window_offset, uint8_t value) {
    uint32_t cpu;
    if (!map(*this, window_offset, cpu))
        return;
    Target t = locate(*this, cpu);
    uint8_t enabled = seq[2] & 0x0F & t.planes;
    if ((gc[5] & 3) == 0 && (gc[3] & 0x1F) == 0 && (gc[1] & enabled) == 0 && gc[8] == 0xFF) {
        // write mode 0 without rotation, set/reset or logic, every bit from the CPU
        for (int p = 0; p < 4; p++)
            if (enabled & (1 << p))
                planes[p][t.offset] = value;
        return;
    }
    int mode = gc[5] & 3;
    int function = (gc[3] >> 3) & 3;
    uint8_t mask = gc[8];
    for (int p = 0; p < 4; p++) {
        if (!(enabled & (1 << p)))
            continue;
        uint8_t data;
        uint8_t bits = mask;
        switch (mode) {
        case 0: {
            uint8_t v = rotate(value, gc[3] & 7);
            if (gc[1] & (1 << p))
                v = (gc[0] >> p) & 1 ? 0xFF : 0x00;
            data = logic(v, latch[p], function);
            break;
        }
        case 1:
            data = latch[p];
            bits = 0xFF;
            break;
        case 2:
            data = logic((value >> p) & 1 ? 0xFF : 0x00, latch[p], function);
            break;
        default: {
            uint8_t v = rotate(value, gc[3] & 7);
            bits = mask & v;
            data = (gc[0] >> p) & 1 ? 0xFF : 0x00;
            break;
        }
        }
        planes[p][t.offset] = static_cast<uint8_t>((data & bits) | (latch[p] & ~bits));
    }
}

void Vga::fill(uint32_t window_offset, uint8_t value, uint32_t count) {
    uint32_t first, last;
    // The common case of a block store in the planar modes: unchained
    // planes, write mode 0 without rotation, set/reset or logic, every bit
    // from the CPU. Each enabled plane then takes the value at every offset.
    bool plain = !(seq[4] & 0x08) && (seq[4] & 0x04) && (gc[5] & 3) == 0 && (gc[3] & 0x1F) == 0 &&
                 (gc[1] & seq[2] & 0x0F) == 0 && gc[8] == 0xFF;
    if (plain && count && map(*this, window_offset, first) && map(*this, window_offset + count - 1, last) &&
        last - first == count - 1 && (first & 0xFFFF) + count <= 0x10000) {
        for (int p = 0; p < 4; p++)
            if (seq[2] & (1 << p))
                std::memset(&planes[p][first & 0xFFFF], value, count);
        return;
    }
    for (uint32_t i = 0; i < count; i++)
        write(window_offset + i, value);
}

void Vga::out(uint16_t port, uint8_t value) {
    switch (crtc_port(*this, port)) {
    case AC_INDEX:
        if (!ac_data_phase)
            ac_index = value & 0x3F;
        else if ((ac_index & 0x1F) < sizeof ac)
            ac[ac_index & 0x1F] = value;
        ac_data_phase = !ac_data_phase;
        break;
    case MISC_OUTPUT: misc = value; break;
    case SEQ_INDEX: seq_index = value; break;
    case SEQ_DATA:
        if (seq_index < sizeof seq)
            seq[seq_index] = value;
        break;
    case DAC_MASK: dac_mask = value; break;
    case DAC_READ_INDEX:
        dac_read_index = value;
        dac_read_component = 0;
        dac_reading = true;
        break;
    case DAC_WRITE_INDEX:
        dac_write_index = value;
        dac_write_component = 0;
        dac_reading = false;
        break;
    case DAC_DATA:
        dac_pending[dac_write_component++] = value & 0x3F;
        if (dac_write_component == 3) {
            std::memcpy(dac[dac_write_index], dac_pending, 3);
            dac_write_component = 0;
            dac_write_index++;
        }
        break;
    case GC_INDEX: gc_index = value; break;
    case GC_DATA:
        if (gc_index < sizeof gc)
            gc[gc_index] = value;
        break;
    case CRTC_INDEX: crtc_index = value; break;
    case CRTC_DATA:
        if (crtc_index >= sizeof crtc)
            break;
        if (crtc_index <= 7 && (crtc[0x11] & 0x80)) {
            // Protected: of registers 0 to 7 only the line compare bit of
            // the Overflow register can still be written.
            if (crtc_index == 7)
                crtc[7] = static_cast<uint8_t>((crtc[7] & ~0x10) | (value & 0x10));
            break;
        }
        crtc[crtc_index] = value;
        break;
    default: break;
    }
}

uint8_t Vga::in(uint16_t port, uint64_t ns) {
    switch (crtc_port(*this, port)) {
    case AC_DATA_READ: return (ac_index & 0x1F) < sizeof ac ? ac[ac_index & 0x1F] : 0;
    case MISC_OUTPUT: return 0x00;  // Input Status 0
    case SEQ_INDEX: return seq_index;
    case SEQ_DATA: return seq_index < sizeof seq ? seq[seq_index] : 0xFF;
    case DAC_MASK: return dac_mask;
    case DAC_READ_INDEX: return dac_reading ? 0x03 : 0x00;
    case DAC_WRITE_INDEX: return dac_write_index;
    case DAC_DATA: {
        uint8_t v = dac[dac_read_index][dac_read_component++];
        if (dac_read_component == 3) {
            dac_read_component = 0;
            dac_read_index++;
        }
        return v;
    }
    case MISC_OUTPUT_READ: return misc;
    case GC_INDEX: return gc_index;
    case GC_DATA: return gc_index < sizeof gc ? gc[gc_index] : 0xFF;
    case CRTC_INDEX: return crtc_index;
    case CRTC_DATA: return crtc_index < sizeof crtc ? crtc[crtc_index] : 0xFF;
    case INPUT_STATUS_1:
        ac_data_phase = false;
        return input_status_1(*this, ns);
    default: return 0xFF;
    }
}

int Vga::selected_register(uint16_t port) const {
    switch (crtc_port(*this, port)) {
    case SEQ_DATA: return seq_index;
    case GC_DATA: return gc_index;
    case CRTC_DATA: return crtc_index;
    case DAC_DATA: return dac_reading ? dac_read_index : dac_write_index;
    default: return -1;
    }
}

namespace {

const char *const seq_names[] = {"Reset", "Clocking Mode", "Map Mask", "Character Map Select", "Memory Mode"};
const char *const gc_names[] = {"Set/Reset", "Enable Set/Reset", "Color Compare", "Data Rotate",
                                "Read Map Select", "Graphics Mode", "Miscellaneous",
                                "Color Don't Care", "Bit Mask"};
const char *const crtc_names[] = {"Horizontal Total", "End Horizontal Display",
                                  "Start Horizontal Blanking", "End Horizontal Blanking",
                                  "Start Horizontal Retrace", "End Horizontal Retrace",
                                  "Vertical Total", "Overflow", "Preset Row Scan",
                                  "Maximum Scan Line", "Cursor Start", "Cursor End",
                                  "Start Address High", "Start Address Low",
                                  "Cursor Location High", "Cursor Location Low",
                                  "Vertical Retrace Start", "Vertical Retrace End",
                                  "Vertical Display End", "Offset", "Underline Location",
                                  "Start Vertical Blanking", "End Vertical Blanking",
                                  "Mode Control", "Line Compare"};

template <size_t N> constexpr uint8_t count(const char *const (&)[N]) { return static_cast<uint8_t>(N); }

// The ports the adapter answers, whichever addressing Misc Output selects.
constexpr uint16_t vga_ports[] = {0x3B4, 0x3B5, 0x3BA, 0x3C0, 0x3C1, 0x3C2, 0x3C3, 0x3C4, 0x3C5, 0x3C6, 0x3C7,
                                  0x3C8, 0x3C9, 0x3CA, 0x3CC, 0x3CE, 0x3CF, 0x3D4, 0x3D5, 0x3DA};

} // namespace

const PortNames vga_port_names[] = {
    {MISC_OUTPUT, "Misc Output"},
    {SEQ_INDEX, "SEQ index", "SEQ", seq_names, count(seq_names)},
    {SEQ_DATA, "SEQ data"},
    {DAC_READ_INDEX, "DAC read index"},
    {DAC_WRITE_INDEX, "DAC write index"},
    {DAC_DATA, "DAC data"},
    {GC_INDEX, "GC index", "GC", gc_names, count(gc_names)},
    {GC_DATA, "GC data"},
    {CRTC_INDEX, "CRTC index", "CRTC", crtc_names, count(crtc_names)},
    {CRTC_DATA, "CRTC data"},
    {INPUT_STATUS_1, "Input Status 1"},
};
const size_t vga_port_name_count = sizeof vga_port_names / sizeof vga_port_names[0];

void attach(Vga &vga, IoTable &io) {
    PortHandler h;
    h.device = &vga;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Vga *>(d)->in(port, ns); };
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t) { static_cast<Vga *>(d)->out(port, value); };
    h.selected = [](const void *d, uint16_t port) { return static_cast<const Vga *>(d)->selected_register(port); };
    for (uint16_t port : vga_ports)
        io.attach(port, h);
}

} // namespace sim
