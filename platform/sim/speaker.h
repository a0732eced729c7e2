// The PC speaker: the 8254's channel 2 (port 0x42, its control words at
// port 0x43) and the system control port 0x61. Bit 0 of port 0x61 is the
// channel's gate, bit 1 lets the channel's output through to the speaker;
// the speaker's cone follows (bit 1 AND the channel's output). Reads of
// port 0x61 give bits 0-3 as written, bit 4 the memory refresh toggle
// (every 15.085 us) and bit 5 the channel's output.
//
// The channel's counting modes as a tone program uses them:
//   0  output low from the count's load, high once it has run out
//   1  (gate's rising edge) low for the count, then high
//   2  low for one input clock at the end of every count
//   3  a square wave: high for the first half of every count (the larger
//      half of an odd one), low for the rest
//   4  (load) and 5 (gate's rising edge): low for one clock once the
//      count has run out
// Modes 2 and 3 hold the output high while the gate is low and start the
// count afresh at its rising edge. A new count takes effect at once. The
// speaker's signal is kept as a list of pieces, each from the moment of a
// change (a write to port 0x61, a control word, a count) to the next, so
// that its edges can be computed for any stretch of the run.
#ifndef SIM_SPEAKER_H
#define SIM_SPEAKER_H

#include "io.h"
#include "pit_counter.h"

#include <stddef.h>
#include <stdint.h>
#include <utility>
#include <vector>

namespace sim {

constexpr uint16_t PIT_CHANNEL2 = 0x42;
constexpr uint16_t SYSTEM_CONTROL = 0x61;
constexpr uint8_t SPEAKER_GATE = 0x01, SPEAKER_DATA = 0x02, SPEAKER_OUT2 = 0x20;
constexpr uint64_t refresh_toggle_ns = 15085;

struct Speaker : PitCounter {
    // channel 2
    uint32_t reload = 65536;
    bool loaded = false;       // a count written since the control word
    bool triggered = false;    // modes 1 and 5: the gate has risen since the load
    uint64_t epoch_ns = 0;     // when counting began (the load or the gate's edge)
    uint8_t control = 0;       // port 0x61, bits 0-3 as written

    // One piece of the speaker's signal from ns on.
    struct Piece {
        uint64_t ns;
        enum Kind : uint8_t { Constant, Periodic, Edges } kind;
        bool level;            // Constant; Edges: before the first edge
        uint64_t epoch;        // Periodic, Edges: clock 0
        uint32_t period;       // Periodic: clocks of one count
        uint32_t high;         // Periodic: clocks high at its start
        uint32_t edge[2];      // Edges: clocks of the level's changes (0: none)
    };
    std::vector<Piece> pieces = {{0, Piece::Constant, false, 0, 0, 0, {0, 0}}};

    // The channel's output at ns.
    bool out2(uint64_t ns) const;
    // Whether the speaker's signal was ever anything but low.
    bool sounded() const;
    // The signal's changes from from_ns up to (not including) to_ns,
    // each the first ns of the new level, with the level at from_ns.
    std::vector<std::pair<uint64_t, bool>> edges(uint64_t from_ns, uint64_t to_ns, bool *start_level = nullptr) const;
    // The signal sampled at rate Hz from from_ns, count samples, each the
    // share of its interval the cone was out (0 to 1).
    std::vector<float> render(uint64_t from_ns, uint32_t rate, size_t count) const;
    // Drops the pieces that end before ns (a window's player keeps only
    // what it has yet to play).
    void forget_before(uint64_t ns);

    void out(uint16_t port, uint8_t value, uint64_t ns);
    uint8_t in(uint16_t port, uint64_t ns);
    // A control word of port 0x43 for channel 2 (the timer passes them on).
    void control_word(uint8_t value, uint64_t ns);

  private:
    void changed(uint64_t ns);
    uint16_t count(uint64_t ns) const;
};

void attach(Speaker &speaker, IoTable &io);

// What the trace calls the ports.
RegisterName speaker_register_name(const PortAccess &a);

} // namespace sim

#endif
