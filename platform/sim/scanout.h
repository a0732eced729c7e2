// The picture the VGA puts on the monitor, computed from its registers and
// memory the way the CRT Controller, the sequencer and the DAC fetch it.
#ifndef SIM_SCANOUT_H
#define SIM_SCANOUT_H

#include "vga.h"

#include <stdint.h>
#include <cstddef>
#include <memory>
#include <vector>

namespace sim {

struct Frame {
    int width = 0;        // pixels per row
    int height = 0;       // pixel rows
    int scan_lines = 0;   // scan lines the adapter displays
    int monitor_lines = 0;  // lines the monitor fills its height with, by the sync polarities
    bool in_sync = false;   // the monitor locks onto the timing; if not, the frame is black
    std::vector<uint8_t> index;  // palette index of each pixel, row by row
    uint8_t rgb[256][3] = {};    // the DAC, each value expanded to 8 bits
    // physical height / width of one pixel on a 4:3 monitor
    double pixel_aspect() const {
        return width && height && monitor_lines ? 3.0 * width * scan_lines / (4.0 * height * monitor_lines) : 0;
    }
    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
    uint64_t hash() const;  // FNV-1a over size, indices and colours
};

// 6-bit DAC value to 8 bits as a monitor of the time shows it.
inline uint8_t expand6(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The displayed frame of a graphics mode. A text mode (Attribute
// Controller not in graphics mode) gives an empty frame.
Frame scanout(const Vga &vga);

// One scanout after another of the same adapter, each what scanout()
// gives, into the frame of the one before: in the 256-colour modes a row
// is fetched again only where a write reached the memory it shows since
// the last scan (Vga::written, which a scan clears: one Scanner to an
// adapter) and the registers the picture depends on are as they were.
class Scanner {
  public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    // The frame now, valid until the next scan.
    const Frame &scan(Vga &vga);
    // The rows [first, last) of the last scan's frame outside which it is
    // the frame of the scan before; scans() counts the scans.
    int first_fetched() const { return first_fetched_; }
    int last_fetched() const { return last_fetched_; }
    uint64_t scans() const { return scans_; }

  private:
    struct State;
    Frame frame_;
    std::unique_ptr<State> state_;  // the registers of frame_ and how they made it
    bool valid_ = false;
    int first_fetched_ = 0, last_fetched_ = 0;
    uint64_t scans_ = 0;
};

struct Crtc;

// What the beam (beam.h) shares with scanout(): the lines the monitor
// fills its height with by the sync polarities (0: a polarity it takes
// for none), whether it locks onto the timing, and the pixels of n
// character clocks from address counter value n0 on as the planes give
// them (the 16-colour modes' through the Attribute Controller).
int monitor_lines(uint8_t misc);
bool monitor_locks(const Crtc &t);
void fetch_clocks(const Vga &v, const Crtc &t, bool eight_bit, uint16_t n0, int n, uint8_t *out);

} // namespace sim

#endif
