// The VGA adapter: four 64 KiB planes, the latches and the registers that
// decide how CPU accesses reach the planes and how the planes are shown.
#ifndef SIM_VGA_H
#define SIM_VGA_H

#include "crtc.h"
#include "io.h"
#include "state_text.h"

#include <stddef.h>
#include <stdint.h>

namespace sim {

struct Vga {
    uint8_t planes[4][65536];
    uint8_t latch[4];
    // The plane offsets that writes reached since a Scanner last cleared
    // it, a bit for each block of written_block of them in any plane; all
    // of them after a reset. Whatever changes the planes marks them here.
    static constexpr uint32_t written_block = 64;
    uint64_t written[65536 / written_block / 64];
    void mark_written(uint32_t offset, uint32_t count);
    void mark_all_written();
    // The same writes for the beam (beam.h), which follows them as they
    // come: up to spans runs of plane offsets [span_low, span_high] they
    // reached since it last looked (span_count of them), runs less than
    // a row apart taken as one.
    static constexpr int spans = 4;
    uint32_t span_low[spans], span_high[spans];
    int span_count, span_last;
    void span(uint32_t low, uint32_t high) {
        int i = span_last;
        if (i < span_count && low <= span_high[i] + 128 && high + 128 >= span_low[i]) {
            span_low[i] = low < span_low[i] ? low : span_low[i];
            span_high[i] = high > span_high[i] ? high : span_high[i];
            return;
        }
        add_span(low, high);
    }
    void add_span(uint32_t low, uint32_t high);

    uint8_t misc;            // Miscellaneous Output
    uint8_t seq_index;
    uint8_t seq[5];          // Sequencer
    uint8_t gc_index;
    uint8_t gc[9];           // Graphics Controller
    uint8_t crtc_index;
    uint8_t crtc[25];        // CRT Controller
    bool ac_data_phase;      // Attribute Controller flip-flop
    uint8_t ac_index;
    uint8_t ac[21];          // Attribute Controller
    uint8_t dac[256][3];     // 6-bit red, green, blue
    uint8_t dac_write_index;
    uint8_t dac_read_index;
    uint8_t dac_write_component;
    uint8_t dac_read_component;
    uint8_t dac_pending[3];  // a write entry collects its three values here
    uint8_t dac_mask;        // PEL mask
    bool dac_reading;        // the last index set was the read index
    mutable CrtcCache timing;  // crtc_timing()'s

    // CPU access to the memory window; window_offset is relative to 0xA0000.
    // Accesses outside the window that the Graphics Controller's
    // Miscellaneous register (GC 06) maps are ignored (reads return 0xFF).
    uint8_t read(uint32_t window_offset);
    void write(uint32_t window_offset, uint8_t value);
    // count byte writes of value at consecutive window offsets, as count
    // calls of write() make them.
    void fill(uint32_t window_offset, uint8_t value, uint32_t count);
    // count latch copies, each a read() at src and a write() at dst, the
    // offsets moving up (down when down), as count such pairs make them,
    // where the adapter can make them at once: unchained planes, write mode
    // 1, read mode 0 from one plane, each run whole in the window and the two
    // apart. The bytes the reads return go to values (count of them, in the
    // reads' order) unless it is null. False, with nothing done, elsewhere.
    bool copy_latched(uint32_t src, uint32_t dst, uint32_t count, bool down, uint8_t *values);

    void out(uint16_t port, uint8_t value);
    // ns: the virtual time of the read, for Input Status 1.
    uint8_t in(uint16_t port, uint64_t ns = 0);
    // The first virtual time after ns at which a read of port may give
    // other than a read at ns, with nothing written meanwhile; 0 for a port
    // whose reads change what it reads.
    uint64_t steady_until(uint16_t port, uint64_t ns) const;
    // The indexed register a byte access of port reaches now, or -1.
    int selected_register(uint16_t port) const;
};

void reset(Vga &vga);

// What answers the adapter's ports (the board table lists them).
PortHandler port_handler(Vga &vga);

// The adapter's section of the state file, as at ns: every register of
// every block by name, the latches, the DAC.
void describe(const Vga &vga, uint64_t ns, StateText &t);

// The adapter's register blocks and what it calls their registers.
enum class VgaBlock { Seq, Gc, Crtc, Ac };
RegisterName vga_register(VgaBlock block, int index);
int vga_register_count(VgaBlock block);
// What the adapter calls the register a port access reaches.
RegisterName vga_register_name(const PortAccess &a);

} // namespace sim

#endif
