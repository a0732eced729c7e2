// The picture as the beam draws it: each pixel row fetched at the moment
// the CRT Controller's timing brings the beam to its first scan line, with
// the planes, the DAC, the Attribute Controller and the CRT Controller as
// they are then; the start address taken once a frame, when the VGA takes
// it; a frame complete when the beam reaches the vertical retrace.
//
// The beam is caught up lazily: the machine calls catch_up() before
// anything it shows changes (a write to the planes, a port of the VGA, a
// mode set) and the monitor calls it when a frame is due. Once a whole
// frame has been drawn since the last change, every row is what the
// adapter shows and the beam stops drawing: frames then complete by
// counting alone, and a frame nothing changed in costs nothing.
//
// What a write in the middle of a line does: a pixel row is fetched whole
// when its first scan line begins, so a change made while the beam is in
// a row (or its horizontal blanking) shows from the next row on; a pixel
// row of several scan lines is the picture of its first.
#ifndef SIM_BEAM_H
#define SIM_BEAM_H

#include "crtc.h"
#include "scanout.h"
#include "vga.h"

#include <stdint.h>
#include <array>
#include <functional>
#include <vector>

namespace sim {

class Beam {
  public:
    explicit Beam(Vga &vga);
    Beam(const Beam &) = delete;
    Beam &operator=(const Beam &) = delete;

    // Draws every row whose first scan line begins by ns, with the adapter
    // as it is now. Called before a change at ns.
    void catch_up(uint64_t ns) {
        if (ns >= next_ns_)
            advance(ns);
    }
    // A port of the adapter was written (after catch_up at that moment).
    void registers_written() { registers_written_ = true; }
    // Before this moment no scan line begins: writes made before it all
    // reach the picture at the same row.
    uint64_t next_ns() const { return next_ns_; }

    // The last complete frame (empty before the first) and how many have
    // completed; the virtual time the last one completed at.
    const Frame &frame() const { return shown_; }
    uint64_t frames() const { return frames_; }
    uint64_t frame_ns() const { return frame_ns_; }
    // How many of the completed frames differed from the one before (in
    // size, pixels or colours), and the rows [first, last) outside which
    // frame() is the frame before the last of them.
    uint64_t changes() const { return changes_; }
    int first_changed() const { return first_changed_; }
    int last_changed() const { return last_changed_; }
    // The picture as the program leaves it, at ns (a mode set, the end of
    // a run): every row as the planes and registers give it now, and in
    // the DAC's colours now, unless the beam last drew the rows with
    // several palettes: then each in the colours it was drawn with, so
    // that a palette changed row by row shows as the frames showed it.
    Frame picture_now(uint64_t ns);
    // Rows fetched from the planes so far.
    uint64_t fetches() const { return fetches_; }
    // When the next frame completes after ns, at the timing the beam was
    // last caught up with; and how long a frame lasts at it.
    uint64_t next_frame_ns(uint64_t ns) const;
    uint64_t frame_period_ns() const;

    // Frames that showed the page being drawn: writes made while the frame
    // was displayed changed the colours a row shows both before the beam
    // reached it and after it had passed (a change the frame after shows);
    // the first such frame's completion time and row. torn, if set, is
    // told of each, as the frame after draws that row.
    uint64_t torn_frames() const { return torn_frames_; }
    uint64_t first_torn_ns() const { return first_torn_ns_; }
    int first_torn_row() const { return first_torn_row_; }
    std::function<void(uint64_t ns, int row)> torn;

  private:
    enum class Kind { Empty, Black, Pixels };
    // What the registers make of a frame as a whole: a change of any of it
    // is a new frame for the monitor to lock onto.
    struct Layout {
        Kind kind;
        uint32_t dot_hz, char_dots, h_total, v_total;
        uint32_t lines, repeat, complete_line;
        int width, height, monitor_lines;
        bool operator==(const Layout &) const = default;
    };
    // What decides the pixels a row's fetch gives.
    struct FetchKey {
        uint8_t ac[21], dac_mask, underline, mode_control;
        bool operator==(const FetchKey &) const = default;
    };
    enum class RowMode : uint8_t { Stale, Fetched, Blank, Black };
    struct Row {
        RowMode mode = RowMode::Stale;
        uint16_t counter = 0, clocks = 0;  // the fetch that made its pixels
        uint8_t shift = 0;
        uint32_t key = 0;                  // ... at this fetch key
        uint16_t dac = 0;                  // its colours: palettes_[dac]
        uint16_t planned = 0;              // the counter this frame gives it
        // the plane offsets its fetch read, and those this frame's reads
        uint32_t low = 1, high = 0, planned_low = 1, planned_high = 0;
        bool split = false;                // below the split at its last fetch
        // frame + 1 of the frame it was written in before the beam reached
        // it, of one in which such a write changed what it shows, of one
        // in which it was written after the beam had passed it
        uint64_t ahead_mark = 0, ahead_in = 0, behind_in = 0;
    };

    // The registers the picture is made of (not those of the CPU's way to
    // the planes: Map Mask, Memory Mode, the Graphics Controller).
    struct Registers {
        uint8_t misc, reset, clocking, crtc[25], ac[21], ac_index, dac_mask;
    };

    void advance(uint64_t ns);
    void count_frames(uint64_t from_ns, uint64_t to_ns);
    void take_registers();
    void take_writes();
    void resync();
    void unsettle(bool writes_only);
    void begin_frame();
    void walk_line(uint32_t s);
    void draw_line(uint32_t s);
    void draw_row(int y, uint32_t s, uint16_t counter, bool split);
    void draw_stale(uint32_t end);
    void to_full();
    bool drawn(size_t y) const { return drawing_ && y * layout_.repeat < line_; }
    void complete();
    void torn_before(int y);
    void compact_palettes();
    void flatten(const std::vector<uint8_t> &pixels, Frame &into);
    Layout layout_now() const;
    uint64_t line_start_dot(uint64_t frame, uint32_t line) const {
        return frame * t_.frame_dots() + static_cast<uint64_t>(line) * t_.line_dots();
    }
    void set_next(uint64_t ns);

    Vga &v_;
    Crtc t_{};
    Layout layout_{};
    FetchKey fetch_{};
    uint32_t key_ = 0;             // counts the fetch keys
    uint8_t colour_[256];          // pixel value to DAC index in the 256-colour mode
    bool identity_ = true;
    bool registers_written_ = true;
    Registers registers_{};        // as the beam last took them
    bool taken_ = false;           // ... which it has
    std::vector<int16_t> remap_;   // flatten()'s

    // Where the beam is: the frame (counted from time 0 at the timing now)
    // and the next of its scan lines to draw; drawing_ false while it waits
    // for the frame's first line.
    uint64_t frame_no_ = 0;
    uint32_t line_ = 0;
    bool drawing_ = false;
    bool settled_ = false;         // every row is what the adapter shows: nothing to draw
    // Unsettled by writes alone: only the rows they reached are drawn again
    // (stale_, a bit a row), each with the fetch it had; the registers
    // and the DAC as they were. Else every line is drawn, the address
    // counter walking them.
    bool sparse_ = false;
    std::vector<uint64_t> stale_;
    // Rows in the order of the plane offsets they read, for a write to
    // find the rows it reached: the rows whose reads wrap beside them.
    struct RangeIndex {
        std::vector<uint16_t> order, wide;
        std::vector<uint32_t> lows;
        uint32_t longest = 0;
        template <class Range> void build(size_t rows, Range range);
        template <class F> void each(uint32_t low, uint32_t high, F f) const;
    };
    // By the offsets their fetches read when the frame under way began
    // (or, unsettled by writes alone, as they are: indexed_ while it is of
    // the rows as they are), and by those the frame gives them: a row
    // fetched anew in the frame reads within the latter (index_exact_),
    // unless a register changed during the frame.
    RangeIndex fetched_rows_;
    RangeIndex planned_rows_;
    bool indexed_ = false;
    bool index_exact_ = false;
    void index_fetched();
    uint64_t settle_frame_ = 0;    // unsettled: the last frame to draw line by line
    uint64_t pos_ns_ = 0;          // the time the beam was last caught up to
    uint64_t next_ns_ = 0;

    // The frame being drawn: its start address (latched), the address
    // counter walking its scan lines.
    uint16_t latched_start_ = 0;
    uint16_t counter_ = 0;
    uint32_t row_scan_ = 0;
    bool split_ = false;
    std::vector<uint8_t> pixels_;  // palette indices of every row, as last drawn
    std::vector<uint8_t> fetched_; // a panned row's clocks
    std::vector<uint8_t> fresh_;   // a row fetched again, beside what it showed
    std::vector<Row> rows_;
    std::vector<std::array<uint8_t, 768>> palettes_;  // the DACs rows were drawn with, 8-bit
    uint8_t dac_[256][3] = {};     // the DAC palettes_[dac_id_] was taken from
    uint16_t dac_id_ = 0, black_id_ = 0;
    int changed_low_ = 0, changed_high_ = 0;  // rows of pixels_/dac that differ from shown_

    Frame shown_;
    bool shown_flat_ = false;      // shown_'s indices are not pixels_' (several palettes)
    uint64_t frames_ = 0, frame_ns_ = 0, changes_ = 0, fetches_ = 0;
    int first_changed_ = 0, last_changed_ = 0;

    uint64_t torn_frames_ = 0, first_torn_ns_ = 0, last_torn_ = 0;  // last_torn_: its frame + 1
    uint64_t completed_no_ = ~0ull;  // the frame frame() is
    int first_torn_row_ = -1;
};

} // namespace sim

#endif
