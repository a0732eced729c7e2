// An animated GIF of a run, written frame by frame as the displayed
// picture changes, so that memory stays bounded however long the run is.
#ifndef HOST_GIF_H
#define HOST_GIF_H

#include "platform/sim/scanout.h"

#include <stdint.h>
#include <string>

struct GifFileType;

namespace host {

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
    // The last frame lasts until end_ns; then the file appears whole.
    bool finish(uint64_t end_ns, std::string &error);

    int frames() const { return written_; }

  private:
    bool put(uint64_t until_ns, std::string &error);
    void discard();

    std::string path_;
    GifFileType *gif_ = nullptr;
    sim::Frame pending_;  // the last change, written when the next one comes
    sim::Frame shown_;    // what the written frames add up to
    uint64_t pending_ns_ = 0;
    bool have_pending_ = false;
    uint64_t written_cs_ = 0;  // centiseconds of frames written so far
    int written_ = 0;
};

} // namespace host

#endif
