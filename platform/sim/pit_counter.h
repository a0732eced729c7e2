// The byte interface of one 8254 counter, the same for each channel: the
// access and counting modes its control word sets, the count latch, and
// which byte of a 16-bit count a read or a write reaches next. The timer's
// channel 0 (timer.h) and the speaker's channel 2 (speaker.h) count in
// their own ways behind it.
#ifndef PLATFORM_SIM_PIT_COUNTER_H
#define PLATFORM_SIM_PIT_COUNTER_H

#include <stdint.h>

namespace sim {

struct PitCounter {
    uint8_t mode = 3;          // counting mode 0-5
    uint8_t access = 3;        // 1 low byte, 2 high byte, 3 low then high
    bool write_high = false;   // access 3: the next byte written is the high one
    uint8_t low_written = 0;
    bool read_high = false;    // access 3: the next byte read is the high one
    bool latched = false;
    uint16_t latch = 0;

    // The control word's access field and modes. A latch command (access
    // 0) holds now, unless a latch is held already, and returns false; any
    // other sets the access and counting modes, begins the bytes afresh and
    // returns true.
    bool control_word(uint8_t value, uint16_t now);
    // A byte written to the counter's port: true, with the count in
    // *count (0 for 65,536), once the access mode's bytes are all written.
    bool write_byte(uint8_t value, uint32_t *count);
    // The next byte read from the counter's port: of the latch while one is
    // held (until its bytes are read), else of now.
    uint8_t read_byte(uint16_t now);
};

} // namespace sim

#endif
