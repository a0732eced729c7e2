// The PC speaker and the system control port 0x61. Bit 0 of port 0x61 is
// the gate of the 8254's channel 2 (pit.h), bit 1 lets the channel's
// output through to the speaker; the speaker's cone follows (bit 1 AND the
// channel's output). Reads of port 0x61 give bits 0-3 as written, bit 4
// the memory refresh toggle (every 15.085 us) and bit 5 the channel's
// output. The speaker's signal is kept as a list of pieces, each from the
// moment of a change (a write to port 0x61, channel 2's control word, count
// or gate) to the next, so that its edges can be computed for any stretch
// of the run.
#ifndef SIM_SPEAKER_H
#define SIM_SPEAKER_H

#include "io.h"
#include "pit.h"
#include "state_text.h"

#include <stddef.h>
#include <stdint.h>
#include <utility>
#include <vector>

namespace sim {

constexpr uint64_t refresh_toggle_ns = 15085;

struct Speaker {
    uint8_t control = 0;       // port 0x61, bits 0-3 as written
    Pit *pit = nullptr;        // whose channel 2 it sounds

    // One piece of the speaker's signal from ns on.
    using Piece = PitWave;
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
    // Channel 2's output may have changed from ns on (the 8254 tells).
    void changed(uint64_t ns);
};

// What answers port 0x61 (the board table lists it).
PortHandler port_handler(Speaker &speaker);
// The speaker sounds pit's channel 2 and is its gate.
void connect(Speaker &speaker, Pit &pit);

// The speaker's section of the state file at ns: port 0x61's bits as
// written, the cone, whether it ever sounded.
void describe(const Speaker &speaker, uint64_t ns, StateText &t);

// What the trace calls the port.
RegisterName speaker_register_name(const PortAccess &a);

} // namespace sim

#endif
