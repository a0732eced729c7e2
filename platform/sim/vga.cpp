#include "vga.h"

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
    if (port == 0x3D4 || port == 0x3D5 || port == 0x3DA)
        return colour ? port : 0;
    if (port == 0x3B4 || port == 0x3B5 || port == 0x3BA)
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

void Vga::out(uint16_t port, uint8_t value) {
    switch (crtc_port(*this, port)) {
    case 0x3C0:
        if (!ac_data_phase)
            ac_index = value & 0x3F;
        else if ((ac_index & 0x1F) < sizeof ac)
            ac[ac_index & 0x1F] = value;
        ac_data_phase = !ac_data_phase;
        break;
    case 0x3C2: misc = value; break;
    case 0x3C4: seq_index = value; break;
    case 0x3C5:
        if (seq_index < sizeof seq)
            seq[seq_index] = value;
        break;
    case 0x3C6: dac_mask = value; break;
    case 0x3C7:
        dac_read_index = value;
        dac_read_component = 0;
        dac_reading = true;
        break;
    case 0x3C8:
        dac_write_index = value;
        dac_write_component = 0;
        dac_reading = false;
        break;
    case 0x3C9:
        dac_pending[dac_write_component++] = value & 0x3F;
        if (dac_write_component == 3) {
            std::memcpy(dac[dac_write_index], dac_pending, 3);
            dac_write_component = 0;
            dac_write_index++;
        }
        break;
    case 0x3CE: gc_index = value; break;
    case 0x3CF:
        if (gc_index < sizeof gc)
            gc[gc_index] = value;
        break;
    case 0x3D4: crtc_index = value; break;
    case 0x3D5:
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

uint8_t Vga::in(uint16_t port) {
    switch (crtc_port(*this, port)) {
    case 0x3C1: return (ac_index & 0x1F) < sizeof ac ? ac[ac_index & 0x1F] : 0;
    case 0x3C2: return 0x00;  // Input Status 0
    case 0x3C4: return seq_index;
    case 0x3C5: return seq_index < sizeof seq ? seq[seq_index] : 0xFF;
    case 0x3C6: return dac_mask;
    case 0x3C7: return dac_reading ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index;
    case 0x3C9: {
        uint8_t v = dac[dac_read_index][dac_read_component++];
        if (dac_read_component == 3) {
            dac_read_component = 0;
            dac_read_index++;
        }
        return v;
    }
    case 0x3CC: return misc;
    case 0x3CE: return gc_index;
    case 0x3CF: return gc_index < sizeof gc ? gc[gc_index] : 0xFF;
    case 0x3D4: return crtc_index;
    case 0x3D5: return crtc_index < sizeof crtc ? crtc[crtc_index] : 0xFF;
    case 0x3DA:
        ac_data_phase = false;
        return 0x00;
    default: return 0xFF;
    }
}

int Vga::selected_register(uint16_t port) const {
    switch (crtc_port(*this, port)) {
    case 0x3C5: return seq_index;
    case 0x3CF: return gc_index;
    case 0x3D5: return crtc_index;
    case 0x3C9: return dac_reading ? dac_read_index : dac_write_index;
    default: return -1;
    }
}

} // namespace sim
