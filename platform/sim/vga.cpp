/*
 * Models the VGA's registers and its four memory planes as a program reaches them through the
 * memory window and the ports. A memory access goes through map(), which applies the chosen memory
 * map, and locate(), which finds the plane offset and planes; read() fills the latches that a
 * later write() mixes with the CPU's byte. fill() and copy_latched() do a block at once where the
 * registers make that equal to single accesses. Port numbers pass through crtc_port() first, so
 * the switches need only the colour addresses. Memory writes also mark the blocks and spans they
 * touched.
 */
#include "vga.h"

#include "crtc.h"
#include "platform/vga.h"

#include <cstdio>
#include <cstring>

namespace sim {

void reset(Vga &vga) {
    // This zeroes the marks of written memory along with the registers and planes, so the marks
    // and the registers that do not start at 0 have to be set after it.
    std::memset(&vga, 0, sizeof vga);
    vga.mark_all_written();
    vga.dac_mask = 0xFF;
    vga.seq[SEQ_RESET] = SEQ_RESET_RUNNING;
    // With a bit mask of 0 a write in mode 0 would store only the latches; FF lets every bit of
    // the CPU's byte through.
    vga.gc[GC_BIT_MASK] = 0xFF;
}

namespace {

// Where a CPU offset in the window lands: the plane offset and the planes
// it may reach. Returns false when the memory map excludes the offset.
struct Target {
    uint16_t offset;
    uint8_t planes;  // bit n: plane n
};

// Turns an offset from A0000 into one from the start of the selected map: with the last map, 18000
// (address B8000) becomes 0. When the result is false, cpu may hold a wrapped difference and must
// not be used.
bool map(const Vga &vga, uint32_t window_offset, uint32_t &cpu) {
    switch ((vga.gc[GC_MISC] & GC_MISC_MEMORY_MAP) >> 2) {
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
    bool chain4 = vga.seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_CHAIN4;
    bool odd_even = !(vga.seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_ODD_EVEN_OFF);
    // The low two bits pick the plane and are cleared from the offset: CPU offset 7 lands in plane
    // 3 at offset 4. This test comes first, so chain-4 wins over odd/even.
    if (chain4)
        return {static_cast<uint16_t>(cpu & 0xFFFC), static_cast<uint8_t>(1u << (cpu & 3))};
    // The lowest bit picks the pair of planes: CPU offset 3 lands at offset 2 of planes 1 and 3.
    // The cast to 16 bits folds the upper half of the 128 KiB map onto the same 64 KiB of each
    // plane.
    if (odd_even)
        return {static_cast<uint16_t>(cpu & 0xFFFE), static_cast<uint8_t>(cpu & 1 ? 0x0A : 0x05)};  // planes 1 and 3, 0 and 2
    return {static_cast<uint16_t>(cpu), ALL_PLANES};
}

uint8_t rotate(uint8_t v, int n) {
    n &= 7;
    // Rotates to the right: 81 by 1 gives C0. For n = 0 the left part is shifted out of the byte,
    // which leaves v as it was.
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
    bool colour = vga.misc & MISC_OUTPUT_COLOUR;
    // The 0 for an unanswered port matches no case in the callers' switches, so it ends in their
    // default: a write is dropped and a read gives FF.
    if (port == CRTC_INDEX || port == CRTC_DATA || port == INPUT_STATUS_1)
        return colour ? port : 0;
    if (port == CRTC_INDEX_MONO || port == CRTC_DATA_MONO || port == INPUT_STATUS_1_MONO)
        return colour ? 0 : static_cast<uint16_t>(port + (CRTC_INDEX - CRTC_INDEX_MONO));
    return port;
}

} // namespace

uint8_t Vga::read(uint32_t window_offset) {
    uint32_t cpu;
    if (!map(*this, window_offset, cpu))
        return 0xFF;
    Target t = locate(*this, cpu);
    // All four latches load on every mapped read, whichever plane is returned, since a later write
    // may use them all. A read outside the map returned earlier and leaves them alone.
    for (int p = 0; p < 4; p++)
        latch[p] = planes[p][t.offset];
    if (gc[GC_MODE] & GC_MODE_READ_COMPARE) {
        // Each result bit stays 1 only where every plane that takes part matches its compare bit.
        // With all four planes taking part and a compare value of 5, the ones mark the pixels of
        // colour 5; with none taking part the result is FF.
        uint8_t result = 0xFF;
        for (int p = 0; p < 4; p++) {
            if (!(gc[GC_COLOR_DONT_CARE] & (1 << p)))
                continue;
            uint8_t want = (gc[GC_COLOR_COMPARE] >> p) & 1 ? 0xFF : 0x00;
            result &= static_cast<uint8_t>(~(latch[p] ^ want));
        }
        return result;
    }
    int plane;
    // The plane returned depends on the Graphics Controller's odd/even bit, while locate() took
    // the offset from the Sequencer's. The two are separate registers, and a program in odd/even
    // mode has to set both to match. Chain-4 ignores the Read Map register.
    if (seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_CHAIN4)
        plane = cpu & 3;
    else if (gc[GC_MODE] & GC_MODE_ODD_EVEN)
        plane = (gc[GC_READ_MAP] & GC_READ_MAP_PAIR) | (cpu & 1);
    else
        plane = gc[GC_READ_MAP] & GC_READ_MAP_PLANE;
    return latch[plane];
}

void Vga::write(uint32_t window_offset, uint8_t value) {
    uint32_t cpu;
    if (!map(*this, window_offset, cpu))
        return;
    Target t = locate(*this, cpu);
    // A plane is written only if both the Map Mask and the address allow it.
    uint8_t enabled = seq[SEQ_MAP_MASK] & ALL_PLANES & t.planes;
    // One bit stands for a block of written_block offsets, 64 blocks to a word. The mark is set
    // even when no plane is enabled, so it means possibly changed.
    written[t.offset / written_block / 64] |= 1ull << (t.offset / written_block % 64);
    span(t.offset, t.offset);
    // A shortcut for settings under which the loop below would store value unchanged and the
    // latches would have no effect; it has to give the same result as that loop. Set/reset matters
    // only for the planes being written, hence the test against enabled.
    if ((gc[GC_MODE] & GC_MODE_WRITE_MODE) == 0 && (gc[GC_DATA_ROTATE] & (GC_DATA_ROTATE_COUNT | GC_DATA_ROTATE_FUNCTION)) == 0 &&
        (gc[GC_ENABLE_SET_RESET] & enabled) == 0 && gc[GC_BIT_MASK] == 0xFF) {
        // write mode 0 without rotation, set/reset or logic, every bit from the CPU
        for (int p = 0; p < 4; p++)
            if (enabled & (1 << p))
                planes[p][t.offset] = value;
        return;
    }
    int mode = gc[GC_MODE] & GC_MODE_WRITE_MODE;
    int function = (gc[GC_DATA_ROTATE] & GC_DATA_ROTATE_FUNCTION) >> 3;
    uint8_t mask = gc[GC_BIT_MASK];
    for (int p = 0; p < 4; p++) {
        if (!(enabled & (1 << p)))
            continue;
        uint8_t data;
        uint8_t bits = mask;
        switch (mode) {
        case 0: {
            uint8_t v = rotate(value, gc[GC_DATA_ROTATE] & GC_DATA_ROTATE_COUNT);
            if (gc[GC_ENABLE_SET_RESET] & (1 << p))
                v = (gc[GC_SET_RESET] >> p) & 1 ? 0xFF : 0x00;
            data = logic(v, latch[p], function);
            break;
        }
        // Mode 1 stores the latches whole: neither the CPU's byte nor the bit mask has a say, so
        // bits becomes FF.
        case 1:
            data = latch[p];
            bits = 0xFF;
            break;
        // Mode 2 takes the byte as a colour, bit p filling plane p: value 5 gives FF for planes 0
        // and 2 and 00 for planes 1 and 3, before the logic function and the bit mask.
        case 2:
            data = logic((value >> p) & 1 ? 0xFF : 0x00, latch[p], function);
            break;
        // Mode 3 uses the rotated byte to narrow the bit mask: mask F0 and byte 3C leave 30. The
        // colour comes from Set/Reset whether or not its enable bits are set.
        default: {
            uint8_t v = rotate(value, gc[GC_DATA_ROTATE] & GC_DATA_ROTATE_COUNT);
            bits = mask & v;
            data = (gc[GC_SET_RESET] >> p) & 1 ? 0xFF : 0x00;
            break;
        }
        }
        // Bits outside the mask come from the latches, not from the memory at this offset, so a
        // program that wants to keep them reads the byte first. Data FF, bits 80 and latch 11
        // store 91.
        planes[p][t.offset] = static_cast<uint8_t>((data & bits) | (latch[p] & ~bits));
    }
}

void Vga::fill(uint32_t window_offset, uint8_t value, uint32_t count) {
    uint32_t first, last;
    // The common case of a block store in the planar modes: unchained
    // planes, write mode 0 without rotation, set/reset or logic, every bit
    // from the CPU. Each enabled plane then takes the value at every offset.
    bool plain = !(seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_CHAIN4) && (seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_ODD_EVEN_OFF) &&
                 (gc[GC_MODE] & GC_MODE_WRITE_MODE) == 0 &&
                 (gc[GC_DATA_ROTATE] & (GC_DATA_ROTATE_COUNT | GC_DATA_ROTATE_FUNCTION)) == 0 &&
                 (gc[GC_ENABLE_SET_RESET] & seq[SEQ_MAP_MASK] & ALL_PLANES) == 0 && gc[GC_BIT_MASK] == 0xFF;
    // count is tested first because count - 1 would wrap at 0. Both ends have to be mapped and the
    // run must not cross the end of a plane: first FFF0 with count 20 (hex) would reach 10010, so
    // it goes byte by byte through write(), which wraps the offset.
    if (plain && count && map(*this, window_offset, first) && map(*this, window_offset + count - 1, last) &&
        last - first == count - 1 && (first & 0xFFFF) + count <= 0x10000) {
        for (int p = 0; p < 4; p++)
            if (seq[SEQ_MAP_MASK] & (1 << p))
                std::memset(&planes[p][first & 0xFFFF], value, count);
        mark_written(first & 0xFFFF, count);
        return;
    }
    for (uint32_t i = 0; i < count; i++)
        write(window_offset + i, value);
}

// Does the whole copy or, on false, changes nothing, so that the caller can make the accesses
// singly. src and dst are the first byte's window offsets, which are the highest ones when down is
// set.
bool Vga::copy_latched(uint32_t src, uint32_t dst, uint32_t count, bool down, uint8_t *values) {
    // In write mode 1 each byte copied moves all the planes through the latches, so plane-wise
    // copies give the same memory. Read compare and odd/even reads are ruled out because values is
    // filled from one plane only.
    bool latched = !(seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_CHAIN4) &&
                   (seq[SEQ_MEMORY_MODE] & SEQ_MEMORY_MODE_ODD_EVEN_OFF) && (gc[GC_MODE] & GC_MODE_WRITE_MODE) == 1 &&
                   !(gc[GC_MODE] & (GC_MODE_READ_COMPARE | GC_MODE_ODD_EVEN));
    if (!latched || count == 0)
        return false;
    // the lowest window offset of each run
    uint32_t s0 = down ? src - (count - 1) : src, d0 = down ? dst - (count - 1) : dst;
    // A downward run longer than its starting offset would wrap below 0: src 5 with count 10 is
    // refused.
    if ((down && (src < count - 1 || dst < count - 1)))
        return false;
    uint32_t s, s_last, d, d_last;
    // The mapped ends must lie count - 1 apart and the runs must end within the plane's 64 KiB.
    // Offsets are not folded here as in fill(), so runs in the upper half of the 128 KiB map are
    // refused.
    if (!map(*this, s0, s) || !map(*this, s0 + count - 1, s_last) || s_last - s != count - 1 ||
        !map(*this, d0, d) || !map(*this, d0 + count - 1, d_last) || d_last - d != count - 1 ||
        s + count > 0x10000 || d + count > 0x10000)
        return false;
    // The runs are half-open: with s = 100 and count = 80, d = 150 overlaps and d = 180 does not.
    // Source and destination at the same place count as overlapping.
    if (s < d + count && d < s + count)
        return false;  // a run that reads what it wrote goes byte by byte
    if (values) {
        // The bytes the CPU would have seen, in the order it read them: they come from the plane
        // chosen by Read Map, and a downward copy starts with the highest offset.
        const uint8_t *from = planes[gc[GC_READ_MAP] & GC_READ_MAP_PLANE] + s;
        if (down)
            for (uint32_t k = 0; k < count; k++)
                values[k] = from[count - 1 - k];
        else
            std::memcpy(values, from, count);
    }
    // Every plane's latch is loaded, even for planes the Map Mask keeps from being written,
    // because a read loads all four.
    for (int p = 0; p < 4; p++) {
        if (seq[SEQ_MAP_MASK] & (1 << p))
            std::memcpy(&planes[p][d], &planes[p][s], count);
        latch[p] = planes[p][down ? s : s + count - 1];  // the last read's
    }
    mark_written(d, count);
    return true;
}

void Vga::mark_written(uint32_t offset, uint32_t count) {
    // Without this, count - 1 would wrap below when the last offset is worked out.
    if (count == 0)
        return;
    span(offset, offset + count - 1 > 0xFFFF ? 0xFFFF : offset + count - 1);
    // A run past the end of the plane goes on at offset 0, so the span is widened to the whole
    // plane; the modulo on the word index below brings the block marks round in the same way.
    if (offset + count > 0x10000)
        span(0, 0xFFFF);
    for (uint32_t b = offset / written_block, last = (offset + count - 1) / written_block; b <= last; b++)
        written[b / 64 % (sizeof written / sizeof written[0])] |= 1ull << (b % 64);
}

// Keeps at most spans ranges that together cover what was written, possibly with unwritten offsets
// between. With a span 100 to 1FF (hex), a write at 240 is 65 away and widens it, while one at 300
// is 257 away and opens a new span if one is free.
void Vga::add_span(uint32_t low, uint32_t high) {
    int best = 0;
    uint32_t best_gap = UINT32_MAX;
    for (int i = 0; i < span_count; i++) {
        // The gap is 0 when the ranges touch or overlap. With no spans yet, best_gap stays at its
        // maximum, so the first range opens one.
        uint32_t gap = low > span_high[i] ? low - span_high[i] : span_low[i] > high ? span_low[i] - high : 0;
        if (gap < best_gap)
            best = i, best_gap = gap;
    }
    if (best_gap > 128 && span_count < spans) {
        best = span_count++;
        span_low[best] = low, span_high[best] = high;
    } else {
        span_low[best] = low < span_low[best] ? low : span_low[best];
        span_high[best] = high > span_high[best] ? high : span_high[best];
    }
    span_last = best;
}

void Vga::mark_all_written() {
    std::memset(written, 0xFF, sizeof written);
    span(0, 0xFFFF);
}

void Vga::out(uint16_t port, uint8_t value) {
    switch (crtc_port(*this, port)) {
    case AC_INDEX:
        // One port takes index and data by turns. The flip-flop turns on every write, even when
        // the index is past the last register and the data is dropped; reading Input Status 1 sets
        // it back to index.
        if (!ac_data_phase)
            ac_index = value & AC_INDEX_BITS;
        else if ((ac_index & AC_INDEX_REGISTER) < sizeof ac)
            ac[ac_index & AC_INDEX_REGISTER] = value;
        ac_data_phase = !ac_data_phase;
        break;
    case MISC_OUTPUT: misc = value; break;
    case SEQ_INDEX: seq_index = value; break;
    case SEQ_DATA:
        // The index port keeps the full byte written, so the bound is checked at each data access.
        if (seq_index < sizeof seq)
            seq[seq_index] = value;
        break;
    case DAC_MASK: dac_mask = value; break;
    // Writing either DAC index starts at the first component again, which abandons a colour that
    // was only partly transferred.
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
        // The components gather in dac_pending and reach the palette together with the third.
        // After index 5, the bytes 10 20 30 set colour 5 and move the index to 6; after only two
        // of them colour 5 is still the old one.
        dac_pending[dac_write_component++] = value & DAC_VALUE_BITS;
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
        // The protect bit lives in Vertical Retrace End, which is above register 7, so a program
        // can still clear it and then write the protected registers.
        if (crtc_index <= CRTC_OVERFLOW && (crtc[CRTC_RETRACE_END] & CRTC_RETRACE_END_PROTECT)) {
            // Protected: of registers 0 to 7 only the line compare bit of
            // the Overflow register can still be written.
            if (crtc_index == CRTC_OVERFLOW)
                crtc[CRTC_OVERFLOW] =
                    static_cast<uint8_t>((crtc[CRTC_OVERFLOW] & ~CRTC_OVERFLOW_LC8) | (value & CRTC_OVERFLOW_LC8));
            break;
        }
        crtc[crtc_index] = value;
        break;
    default: break;
    }
}

uint8_t Vga::in(uint16_t port, uint64_t ns) {
    switch (crtc_port(*this, port)) {
    case AC_DATA_READ: return (ac_index & AC_INDEX_REGISTER) < sizeof ac ? ac[ac_index & AC_INDEX_REGISTER] : 0;
    // The same address is Misc Output when written; its value reads back at MISC_OUTPUT_READ.
    case MISC_OUTPUT: return 0x00;  // Input Status 0
    case SEQ_INDEX: return seq_index;
    case SEQ_DATA: return seq_index < sizeof seq ? seq[seq_index] : 0xFF;
    case DAC_MASK: return dac_mask;
    case DAC_READ_INDEX: return dac_reading ? DAC_STATE_READING : 0x00;
    case DAC_WRITE_INDEX: return dac_write_index;
    case DAC_DATA: {
        // Reading has its own index and component count, so it does not disturb a colour being
        // written; the index moves on after the third component.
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
        // This read changes state: the next write to the Attribute Controller's port is taken as
        // an index.
        ac_data_phase = false;
        return input_status_1(*this, ns);
    default: return 0xFF;
    }
}

uint64_t Vga::steady_until(uint16_t port, uint64_t ns) const {
    // Input Status 1 reads the beam; the flip-flop its read resets stays reset
    return crtc_port(*this, port) == INPUT_STATUS_1 ? input_status_1_change(*this, ns) : 0;
}

int Vga::selected_register(uint16_t port) const {
    switch (crtc_port(*this, port)) {
    case SEQ_DATA: return seq_index;
    case GC_DATA: return gc_index;
    case CRTC_DATA: return crtc_index;
    // The index port written last decides which index counts. The access to the third component
    // moves the index on, so the register an access touches has to be asked for before it is made.
    case DAC_DATA: return dac_reading ? dac_read_index : dac_write_index;
    default: return -1;
    }
}

namespace {

// In each of these tables the position is the register's index, so the order must not change.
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

const char *const ac_names[] = {"Palette 0",      "Palette 1",     "Palette 2",          "Palette 3",
                                "Palette 4",      "Palette 5",     "Palette 6",          "Palette 7",
                                "Palette 8",      "Palette 9",     "Palette A",          "Palette B",
                                "Palette C",      "Palette D",     "Palette E",          "Palette F",
                                "Mode Control",   "Overscan Color", "Color Plane Enable", "Horizontal Pixel Panning",
                                "Color Select"};

struct Block {
    const char *prefix;
    const char *const *names;
    int count;
};
template <size_t N> constexpr Block block(const char *prefix, const char *const (&names)[N]) {
    return {prefix, names, static_cast<int>(N)};
}
// vga_register() indexes this by the VgaBlock value, so the entries have to follow the order of
// that enum.
constexpr Block blocks[] = {block("SEQ", seq_names), block("GC", gc_names), block("CRTC", crtc_names),
                            block("AC", ac_names)};
// The registers are single bytes, so sizeof gives their number. describe() reads as many registers
// as there are names, and a longer name table would take it past the array.
static_assert(sizeof Vga::seq == sizeof seq_names / sizeof *seq_names && sizeof Vga::gc == sizeof gc_names / sizeof *gc_names &&
                  sizeof Vga::crtc == sizeof crtc_names / sizeof *crtc_names && sizeof Vga::ac == sizeof ac_names / sizeof *ac_names,
              "a name for every register the adapter holds");

// The block an index port selects in, if port is one.
bool index_block(uint16_t port, VgaBlock &b) {
    // The Attribute Controller is absent because its index and data share a port, so a 16-bit
    // write or a neighbouring data port does not fit it. b is left unset on false.
    switch (port) {
    case SEQ_INDEX: b = VgaBlock::Seq; return true;
    case GC_INDEX: b = VgaBlock::Gc; return true;
    case CRTC_INDEX: b = VgaBlock::Crtc; return true;
    default: return false;
    }
}

RegisterName port_own_name(const char *name) {
    RegisterName r;
    r.name = name;
    return r;
}

} // namespace

RegisterName vga_register(VgaBlock b, int index) {
    const Block &k = blocks[static_cast<int>(b)];
    RegisterName r;
    r.block = k.prefix;
    r.index = index;
    // An index can be any byte a program wrote, so one past the table gets a question mark and
    // keeps its number.
    r.name = index >= 0 && index < k.count ? k.names[index] : "?";
    return r;
}

int vga_register_count(VgaBlock b) { return blocks[static_cast<int>(b)].count; }

RegisterName vga_register_name(const PortAccess &a) {
    // the monochrome addresses of the CRT Controller
    uint16_t port = a.port == CRTC_INDEX_MONO       ? CRTC_INDEX
                    : a.port == CRTC_DATA_MONO      ? CRTC_DATA
                    : a.port == INPUT_STATUS_1_MONO ? INPUT_STATUS_1
                                                    : a.port;
    // The 16-bit case is tested first because its index comes with the write, whatever was
    // selected before. A data port lies one above its index port: 3C5 leads to 3C4 and so to the
    // Sequencer.
    VgaBlock b;
    // a 16-bit write to an index port reaches the register its low byte selects
    if (a.wide && index_block(port, b))
        return vga_register(b, a.value & 0xFF);
    // a data port: the register its index port has selected
    if (a.reg >= 0 && index_block(static_cast<uint16_t>(port - 1), b))
        return vga_register(b, a.reg);
    // What remains is named by port alone. Three addresses mean different things for reading and
    // writing, so a.in decides there.
    switch (port) {
    case MISC_OUTPUT: return port_own_name(a.in ? "Input Status 0" : "Misc Output");
    case DAC_READ_INDEX: return port_own_name(a.in ? "DAC state" : "DAC read index");
    case INPUT_STATUS_1: return port_own_name(a.in ? "Input Status 1" : "Feature Control");
    case AC_INDEX: return port_own_name("AC index/data");
    case AC_DATA_READ: return port_own_name("AC data");
    case DAC_MASK: return port_own_name("DAC mask");
    case MISC_OUTPUT_READ: return port_own_name("Misc Output");
    case SEQ_INDEX: return port_own_name("SEQ index");
    case SEQ_DATA: return port_own_name("SEQ data");
    case DAC_WRITE_INDEX: return port_own_name("DAC write index");
    case DAC_DATA: return port_own_name("DAC data");
    case GC_INDEX: return port_own_name("GC index");
    case GC_DATA: return port_own_name("GC data");
    case CRTC_INDEX: return port_own_name("CRTC index");
    case CRTC_DATA: return port_own_name("CRTC data");
    default: return {};
    }
}

PortHandler port_handler(Vga &vga) {
    PortHandler h;
    h.device = &vga;
    h.in = [](void *d, uint16_t port, uint64_t ns) { return static_cast<Vga *>(d)->in(port, ns); };
    // The time is dropped: a register write does not depend on it, whereas a read of Input Status
    // 1 does.
    h.out = [](void *d, uint16_t port, uint8_t value, uint64_t) { static_cast<Vga *>(d)->out(port, value); };
    h.selected = [](const void *d, uint16_t port) { return static_cast<const Vga *>(d)->selected_register(port); };
    h.steady = [](const void *d, uint16_t port, uint64_t ns) { return static_cast<const Vga *>(d)->steady_until(port, ns); };
    h.name = vga_register_name;
    return h;
}

void describe(const Vga &v, uint64_t ns, StateText &t) {
    char when[64];
    std::snprintf(when, sizeof when, "at %llu µs of virtual time", static_cast<unsigned long long>(ns / 1000));
    t.heading(std::string("VGA ") + when);
    t.line("Misc Output", "%02X", v.misc);
    struct Section {
        const char *heading, *index_name;
        VgaBlock block;
        uint8_t index;
        const uint8_t *registers;
    } sections[] = {
        {"Sequencer", "SEQ index", VgaBlock::Seq, v.seq_index, v.seq},
        {"CRT Controller", "CRTC index", VgaBlock::Crtc, v.crtc_index, v.crtc},
        {"Graphics Controller", "GC index", VgaBlock::Gc, v.gc_index, v.gc},
    };
    for (const Section &c : sections) {
        t.heading(c.heading);
        t.line(c.index_name, "%02X", c.index);
        for (int i = 0; i < vga_register_count(c.block); i++)
            t.line(to_string(vga_register(c.block, i)), "%02X", c.registers[i]);
    }
    // This line belongs to the Graphics Controller's section only because that one is last in the
    // array above.
    t.line("Latches", "%02X %02X %02X %02X", v.latch[0], v.latch[1], v.latch[2], v.latch[3]);
    t.heading("Attribute Controller");
    t.line("AC index", "%02X", v.ac_index);
    t.line("AC flip-flop", "%s", v.ac_data_phase ? "data" : "index");
    for (int i = 0; i < vga_register_count(VgaBlock::Ac); i++)
        t.line(to_string(vga_register(VgaBlock::Ac, i)), "%02X", v.ac[i]);
    t.heading("DAC");
    t.line("DAC mask", "%02X", v.dac_mask);
    t.line("DAC write index", "%02X", v.dac_write_index);
    t.line("DAC read index", "%02X", v.dac_read_index);
    t.line("DAC state", "%s", v.dac_reading ? "reading" : "writing");
    // The component counts show whether a colour was only partly written or read at the time of
    // the snapshot.
    t.line("DAC write component", "%u", v.dac_write_component);
    t.line("DAC read component", "%u", v.dac_read_component);
    for (int i = 0; i < 256; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "DAC %02X", i);
        t.line(name, "%02X %02X %02X", v.dac[i][0], v.dac[i][1], v.dac[i][2]);
    }
}

} // namespace sim
