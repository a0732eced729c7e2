// An animated GIF of a run, written frame by frame as the displayed
// picture changes, so that memory stays bounded however long the run is.
//
// One global colour table, the first frame's palette; a frame carries a
// table of its own only when the palette differs from it, and then only
// of the colours it uses when they are few. After the first,
// a frame is only the rectangle of pixels whose colour changed since the
// one before, drawn over it, the unchanged ones in it transparent. Delays are whole centiseconds counted from
// the start and add up to the run's virtual time: a frame longer than a
// GIF delay can say (655.35 s) is followed by one-pixel frames that repeat
// a pixel of it for the rest, and a change that lasted less than a
// centisecond is shown with the next one.
#ifndef HOSTIO_GIF_H
#define HOSTIO_GIF_H

#include "hostio/atomic_file.h"
#include "hostio/gif_lzw.h"
#include "platform/sim/scanout.h"

#include <stdint.h>
#include <cstdio>
#include <string>
#include <vector>

struct GifFileType;

namespace hostio {

class GifWriter {
  public:
    GifWriter() = default;
    GifWriter(const GifWriter &) = delete;
    GifWriter &operator=(const GifWriter &) = delete;
    ~GifWriter();  // an unfinished file is removed

    // Starts path (written as path.part until finish()).
    bool open(const std::string &path, std::string &error);
    // The displayed picture from virtual time ns on; a frame equal to the
    // last one is not a change and is dropped. Frames of another size than
    // the first (text mode, mode 0x13) are left out.
    bool add(const sim::Frame &frame, uint64_t ns, std::string &error);
    // The same, where the caller knows that the frame's rows outside
    // [first_row, last_row) are those of the frame added before.
    bool add(const sim::Frame &frame, uint64_t ns, std::string &error, int first_row, int last_row);
    // The last frame added (its pixels and colours): valid once one was.
    const sim::Frame &latest() const { return pending_; }
    // The last frame lasts until end_ns; then the file appears whole.
    bool finish(uint64_t end_ns, std::string &error);

    int frames() const { return written_; }

  private:
    static int write_out(GifFileType *gif, const uint8_t *data, int size);
    bool put(uint64_t until_ns, bool last, std::string &error);
    bool put_image(const sim::Frame &f, int left, int top, int width, int height, const uint8_t *pixels,
                   int transparent, uint64_t cs);
    std::string failure() const;
    void discard();

    std::string path_;
    AtomicFile file_;          // path.part until finish()
    GifFileType *gif_ = nullptr;
    sim::Frame pending_;  // the last change, written when the next one comes
    sim::Frame shown_;    // what the written frames add up to
    std::vector<uint8_t> rect_;   // the pixels of the image being written
    std::vector<uint8_t> image_;  // ... in the codes of a small local table
    std::vector<uint8_t> changed_;  // 1 for each pixel of rect_ that changed
    GifLzw lzw_;                  // the image data's compression
    std::vector<uint8_t> blocks_;  // ... its blocks
    std::vector<uint8_t> image_block_;  // an image's descriptor, table and code size
    uint8_t global_[256][3] = {};  // the global colour table
    // The rows outside which pending_ equals shown_, for put() to look in
    // only: those add() saw change since the last frame written.
    int dirty_top_ = 0, dirty_bottom_ = 1 << 30;
    uint64_t pending_ns_ = 0;
    bool have_pending_ = false;
    uint64_t written_cs_ = 0;  // centiseconds of frames written so far
    int written_ = 0;
};

} // namespace hostio

#endif
