/*
 * Turns a series of timed pictures into an animated GIF through giflib. A frame's delay is known
 * only when the next change arrives, so add holds one frame back and put writes it once its end
 * time is given. finish supplies that time for the last frame, closes the file and renames it.
 * Until then the data sits under the .part name, which discard deletes if the run is abandoned or
 * fails. The calls go open, add as often as needed, then finish.
 */
#include "host/gif.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// giflib returns null for a code it does not know, and a std::string must not be built from null.
std::string gif_error(int code) {
    const char *s = GifErrorString(code);
    return s ? s : "unknown GIF error";
}

// The palette counts as well as the pixels, so a fade that leaves every index alone still makes
// new frames.
bool same(const sim::Frame &a, const sim::Frame &b) {
    return a.width == b.width && a.height == b.height && a.index == b.index &&
           std::memcmp(a.rgb, b.rgb, sizeof a.rgb) == 0;
}

} // namespace

GifWriter::~GifWriter() { discard(); }

// A null gif_ means there is nothing to close or delete; finish clears it first, so the destructor
// does not close the file a second time.
void GifWriter::discard() {
    if (!gif_)
        return;
    int err = 0;
    EGifCloseFile(gif_, &err);
    gif_ = nullptr;
    std::remove((path_ + ".part").c_str());
}

bool GifWriter::open(const std::string &path, std::string &error) {
    discard();
    path_ = path;
    have_pending_ = false;
    written_cs_ = 0;
    // At 0 this makes put write the next frame whole, so a shown_ left from an earlier file is not
    // compared.
    written_ = 0;
    int err = 0;
    int fd = ::open((path + ".part").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = path + ".part: " + std::strerror(errno);
        return false;
    }
    gif_ = EGifOpenFileHandle(fd, &err);  // closes fd with the file
    if (!gif_) {
        ::close(fd);
        std::remove((path + ".part").c_str());
        error = path + ".part: " + gif_error(err);
        return false;
    }
    EGifSetGifVersion(gif_, true);
    return true;
}

// True also covers frames that were skipped; false means that writing failed, with the reason in
// error.
bool GifWriter::add(const sim::Frame &frame, uint64_t ns, std::string &error) {
    if (!gif_ || frame.width <= 0)
        return true;
    // True only until the first frame is accepted. Its size becomes the GIF's screen size, against
    // which later frames are checked.
    if (written_ == 0 && !have_pending_) {
        if (EGifPutScreenDesc(gif_, frame.width, frame.height, 8, 0, nullptr) == GIF_ERROR) {
            error = path_ + ": " + gif_error(gif_->Error);
            return false;
        }
        // loop for ever
        const uint8_t app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const uint8_t loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof app, app) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
            error = path_ + ": " + gif_error(gif_->Error);
            return false;
        }
    } else if (frame.width != gif_->SWidth || frame.height != gif_->SHeight) {
        return true;
    }
    if (have_pending_ && same(frame, pending_))
        return true;
    // The held frame ends where this one begins, and has to be written before pending_ is
    // overwritten.
    if (have_pending_ && !put(ns, error))
        return false;
    pending_ = frame;
    pending_ns_ = ns;
    have_pending_ = true;
    return true;
}

// Writes the pending frame, shown until until_ns. Delays are whole
// centiseconds counted from the start, so that rounding never adds up.
bool GifWriter::put(uint64_t until_ns, std::string &error) {
    // Rounds to the nearest centisecond. Changes at 14, 28 and 42 ms end at 1, 3 and 4, giving
    // delays of 1, 2 and 1, where rounding each 14 ms by itself would give 1, 1 and 1.
    uint64_t end_cs = (until_ns + 5000000) / 10000000;
    uint64_t cs = end_cs > written_cs_ ? end_cs - written_cs_ : 0;
    // The GIF delay field has 16 bits. written_cs_ grows only by what was written, so any excess
    // goes into the next frame's delay.
    if (cs > 65535)
        cs = 65535;
    written_cs_ += cs;
    // Only the rectangle that changed since the last frame, drawn over it,
    // when the palette is the same: a cursor move is a few hundred bytes.
    const sim::Frame &f = pending_;
    int left = 0, top = 0, right = f.width, bottom = f.height;
    // Each frame carries its own colour map, and pixels outside the rectangle keep the colours
    // they were drawn with, so a changed palette needs the whole picture.
    if (written_ > 0 && std::memcmp(f.rgb, shown_.rgb, sizeof f.rgb) == 0) {
        // Starts as an inside-out box that the first differing pixel turns into a real one; right
        // is then at least 1, so 0 means no difference was found.
        left = f.width, top = f.height, right = 0, bottom = 0;
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++)
                if (f.at(x, y) != shown_.at(x, y)) {
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
        if (right == 0)  // nothing moved: one pixel stands for the frame
            left = top = 0, right = bottom = 1;
    }
    GraphicsControlBlock gcb = {};
    // Earlier pixels must stay on the screen for the partial rectangles to add up to the full
    // picture.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = static_cast<int>(cs);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {f.rgb[i][0], f.rgb[i][1], f.rgb[i][2]};
    ColorMapObject *map = GifMakeMapObject(256, colours);
    bool ok = map && EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_ERROR &&
              EGifPutImageDesc(gif_, left, top, right - left, bottom - top, false, map) != GIF_ERROR;
    for (int y = top; ok && y < bottom; y++)
        ok = EGifPutLine(gif_, const_cast<uint8_t *>(f.index.data()) + static_cast<size_t>(y) * f.width + left,
                         right - left) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) {
        error = path_ + ": " + gif_error(gif_->Error);
        return false;
    }
    // Updated only after every row was written, so it matches what the file shows.
    shown_ = f;
    written_++;
    return true;
}

bool GifWriter::finish(uint64_t end_ns, std::string &error) {
    if (!gif_)
        return false;
    if (!have_pending_) {
        error = path_ + ": the program never showed a graphics frame";
        discard();
        return false;
    }
    if (!put(end_ns, error)) {
        discard();
        return false;
    }
    int err = 0;
    GifFileType *g = gif_;
    // Cleared before the close, which ends the handle's use whether it succeeds or not.
    gif_ = nullptr;
    // The rename comes after the close, so the final name never refers to a half-written file.
    if (EGifCloseFile(g, &err) == GIF_ERROR || std::rename((path_ + ".part").c_str(), path_.c_str()) != 0) {
        error = path_ + ": cannot write GIF (" + gif_error(err) + ")";
        std::remove((path_ + ".part").c_str());
        return false;
    }
    return true;
}

} // namespace host
