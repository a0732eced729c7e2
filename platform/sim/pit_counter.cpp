/*
 * Turns the byte traffic of a counter's ports into 16-bit counts and back; it does no counting, so
 * callers pass the current count in as now.
 */
#include "platform/sim/pit_counter.h"

namespace sim {

bool PitCounter::control_word(uint8_t value, uint16_t now) {
    uint8_t a = (value >> 4) & 3;
    if (a == 0) {
        if (!latched) {
            latch = now;
            latched = true;
            read_high = false;
        }
        return false;
    }
    access = a;
    mode = (value >> 1) & 7;
    if (mode > 5)
        mode -= 4;  // 6 and 7 are 2 and 3
    write_high = read_high = latched = false;
    return true;
}

bool PitCounter::write_byte(uint8_t value, uint32_t *count) {
    if (access == 1) {
        *count = value;
    } else if (access == 2) {
        *count = static_cast<uint32_t>(value) << 8;
    } else if (!write_high) {
        // The count is still incomplete, so *count stays untouched.
        low_written = value;
        write_high = true;
        return false;
    } else {
        write_high = false;
        *count = low_written | static_cast<uint32_t>(value) << 8;
    }
    return true;
}

uint8_t PitCounter::read_byte(uint16_t now) {
    uint16_t v = latched ? latch : now;
    bool high = access == 2 || (access == 3 && read_high);
    if (access == 3)
        read_high = !read_high;
    // read_high has already flipped here, so with access 3 the latch is let go after the high
    // byte: a latched 0x1234 reads as 0x34, then 0x12.
    if (latched && (access != 3 || !read_high))
        latched = false;  // the latch holds until its bytes are read
    return static_cast<uint8_t>(high ? v >> 8 : v);
}

} // namespace sim
