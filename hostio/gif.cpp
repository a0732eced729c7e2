#include "hostio/gif.h"

#include "hostio/message.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hostio {

namespace {

constexpr uint64_t max_delay_cs = 65535;  // what a GIF delay can say

// The rows [first, last) outside which b's pixels equal a's, of two
// frames of the same size that may differ in rows [from, to) only; first
// == last when all of them are the same.
void changed_rows(const sim::Frame &a, const sim::Frame &b, int from, int to, int &first, int &last) {
    const size_t w = static_cast<size_t>(a.width);
    const uint8_t *p = a.index.data(), *q = b.index.data();
    first = std::clamp(from, 0, a.height), last = std::clamp(to, first, a.height);
    // sixteen rows at a time up to the block that differs, then row by row
    while (first + 16 <= last && std::memcmp(p + first * w, q + first * w, 16 * w) == 0)
        first += 16;
    while (first < last && std::memcmp(p + first * w, q + first * w, w) == 0)
        first++;
    while (last - 16 >= first && std::memcmp(p + (last - 16) * w, q + (last - 16) * w, 16 * w) == 0)
        last -= 16;
    while (last > first && std::memcmp(p + (last - 1) * w, q + (last - 1) * w, w) == 0)
        last--;
}

// to = from, where the two differ in the rows [first, last) only: the
// copy of a frame that costs what changed, not the whole frame.
void copy_rows(sim::Frame &to, const sim::Frame &from, int first, int last) {
    const size_t w = static_cast<size_t>(from.width);
    if (to.index.size() != from.index.size()) {
        to = from;
        return;
    }
    std::memcpy(to.rgb, from.rgb, sizeof to.rgb);
    to.width = from.width, to.height = from.height;
    to.scan_lines = from.scan_lines, to.monitor_lines = from.monitor_lines, to.in_sync = from.in_sync;
    if (first < last)
        std::memcpy(&to.index[first * w], &from.index[first * w], (last - first) * w);
}

// mark[i] = 1 where a[i] differs from b[i], else 0, for n bytes: eight
// at a time, a byte's difference folded into its low bit.
void changed_bytes(const uint8_t *a, const uint8_t *b, uint8_t *mark, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t p, q;
        std::memcpy(&p, a + i, 8);
        std::memcpy(&q, b + i, 8);
        uint64_t x = p ^ q;
        x |= x >> 4;
        x |= x >> 2;
        x |= x >> 1;
        x &= 0x0101010101010101ull;
        std::memcpy(mark + i, &x, 8);
    }
    for (; i < n; i++)
        mark[i] = a[i] != b[i];
}

ColorMapObject *colour_map(const uint8_t (&rgb)[256][3]) {
    GifColorType colours[256];
    for (int i = 0; i < 256; i++)
        colours[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};
    return GifMakeMapObject(256, colours);
}

} // namespace

GifWriter::~GifWriter() { discard(); }

int GifWriter::write_out(GifFileType *gif, const uint8_t *data, int size) {
    auto *self = static_cast<GifWriter *>(gif->UserData);
    return self->file_.write(data, static_cast<size_t>(size)) ? size : 0;
}

std::string GifWriter::failure() const {
    int e = file_.write_errno();
    std::string why = e ? reason(e) : GifErrorString(gif_ ? gif_->Error : 0);
    return shown_path(file_.part()) + ": cannot write GIF: " + why;
}

void GifWriter::discard() {
    if (gif_) {
        int err = 0;
        EGifCloseFile(gif_, &err);
        gif_ = nullptr;
    }
    file_.discard();
}

bool GifWriter::open(const std::string &path, std::string &error) {
    discard();
    path_ = path;
    have_pending_ = false;
    written_cs_ = 0;
    written_ = 0;
    if (!file_.open(path, "GIF", error))
        return false;
    int err = 0;
    gif_ = EGifOpen(this, write_out, &err);
    if (!gif_) {
        error = shown_path(file_.part()) + ": cannot write GIF: " + GifErrorString(err);
        discard();
        return false;
    }
    EGifSetGifVersion(gif_, true);
    return true;
}

bool GifWriter::add(const sim::Frame &frame, uint64_t ns, std::string &error) {
    return add(frame, ns, error, 0, frame.height);
}

bool GifWriter::add(const sim::Frame &frame, uint64_t ns, std::string &error, int first_row, int last_row) {
    if (!gif_ || frame.width <= 0)
        return true;
    if (written_ == 0 && !have_pending_) {
        // the first frame: the screen, its palette as the global table,
        // and the loop for ever
        std::memcpy(global_, frame.rgb, sizeof global_);
        ColorMapObject *map = colour_map(global_);
        const uint8_t app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const uint8_t loop[] = {1, 0, 0};
        bool ok = map && EGifPutScreenDesc(gif_, frame.width, frame.height, 8, 0, map) != GIF_ERROR &&
                  EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
                  EGifPutExtensionBlock(gif_, sizeof app, app) != GIF_ERROR &&
                  EGifPutExtensionBlock(gif_, sizeof loop, loop) != GIF_ERROR &&
                  EGifPutExtensionTrailer(gif_) != GIF_ERROR;
        GifFreeMapObject(map);
        if (!ok) {
            error = failure();
            return false;
        }
    } else if (frame.width != gif_->SWidth || frame.height != gif_->SHeight) {
        return true;
    }
    if (!have_pending_) {
        pending_ = frame;
    } else {
        int first, last;
        changed_rows(frame, pending_, first_row, last_row, first, last);
        if (first == last && std::memcmp(frame.rgb, pending_.rgb, sizeof frame.rgb) == 0)
            return true;
        if (!put(ns, false, error))
            return false;
        copy_rows(pending_, frame, first, last);
        if (first < last) {
            dirty_top_ = std::min(dirty_top_, first);
            dirty_bottom_ = std::max(dirty_bottom_, last);
        }
    }
    pending_ns_ = ns;
    have_pending_ = true;
    return true;
}

// One image of the GIF: width x height pixels at (left, top), row by row,
// in f's palette, shown for cs centiseconds; transparent, if not
// NO_TRANSPARENT_COLOR, the index that leaves the picture below as it is.
// Where f's palette is not the global table the image brings its own,
// of the colours it uses only when they are few.
bool GifWriter::put_image(const sim::Frame &f, int left, int top, int width, int height, const uint8_t *pixels,
                          int transparent, uint64_t cs) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    ColorMapObject *map = nullptr;
    if (std::memcmp(f.rgb, global_, sizeof global_) != 0) {
        int code[256];
        std::fill_n(code, 256, -1);
        int used = 0;
        GifColorType colours[256] = {};
        for (size_t i = 0; i < count && used <= 128; i++)
            if (pixels[i] != transparent && code[pixels[i]] < 0) {
                colours[used] = {f.rgb[pixels[i]][0], f.rgb[pixels[i]][1], f.rgb[pixels[i]][2]};
                code[pixels[i]] = used++;
            }
        if (used <= 128) {
            if (transparent != NO_TRANSPARENT_COLOR)
                code[transparent] = used++;
            int size = 2;
            while (size < used)
                size *= 2;
            map = GifMakeMapObject(size, colours);
            image_.resize(count);
            for (size_t i = 0; i < count; i++)
                image_[i] = static_cast<uint8_t>(code[pixels[i]]);
            pixels = image_.data();
            if (transparent != NO_TRANSPARENT_COLOR)
                transparent = code[transparent];
        } else {
            map = colour_map(f.rgb);
        }
        if (!map)
            return false;
    }
    GraphicsControlBlock gcb = {};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = static_cast<int>(cs);
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_ERROR;
    if (ok) {
        // The image descriptor, its table and its data, byte for byte as
        // EGifPutImageDesc and EGifPutCode write them, but here: giflib's
        // descriptor sets up its own compression, clearing a hash table of
        // 32 KB for every image, which the writer's coder never uses.
        const ColorMapObject *table = map ? map : gif_->SColorMap;
        int bits = table->BitsPerPixel;
        auto word = [&](int v) {
            image_block_.push_back(static_cast<uint8_t>(v));
            image_block_.push_back(static_cast<uint8_t>(v >> 8));
        };
        image_block_.assign(1, ',');  // an image descriptor
        word(left), word(top), word(width), word(height);
        image_block_.push_back(static_cast<uint8_t>(map ? 0x80 | (bits - 1) : 0));
        for (int i = 0; map && i < map->ColorCount; i++)
            image_block_.insert(image_block_.end(),
                                {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        // the pixels' codes as EGifPutLine would write them, in the depth
        // of the image's table, after the code size it starts from
        image_block_.push_back(static_cast<uint8_t>(bits < 2 ? 2 : bits));
        lzw_.encode(pixels, count, bits, blocks_);
        ok = file_.write(image_block_.data(), image_block_.size()) && file_.write(blocks_.data(), blocks_.size());
    }
    GifFreeMapObject(map);
    return ok;
}

// Writes the pending frame, shown until until_ns; the last one always.
// After the first frame only the rectangle of pixels whose colour changed
// since the frames written so far (the rows that changed, then the columns
// within them): a pixel changed by its index, or by its index's colour
// when the palette did. Within the rectangle the pixels that did not
// change are transparent (an index no changed pixel uses), which the
// compression takes in long runs: a cursor that jumps across the picture
// costs little more than the two places it left and reached.
bool GifWriter::put(uint64_t until_ns, bool last, std::string &error) {
    uint64_t end_cs = (until_ns + 5000000) / 10000000;
    uint64_t cs = end_cs > written_cs_ ? end_cs - written_cs_ : 0;
    if (cs == 0 && written_ > 0 && !last)
        return true;  // never on the screen for a whole centisecond: the next frame brings its change
    const sim::Frame &f = pending_;
    const size_t w = static_cast<size_t>(f.width);
    int left = 0, top = 0, right = f.width, bottom = f.height;
    int transparent = NO_TRANSPARENT_COLOR;
    rect_.clear();
    if (written_ == 0) {
        rect_ = f.index;
    } else {
        const uint8_t *a = f.index.data(), *b = shown_.index.data();
        bool palette_same = std::memcmp(f.rgb, shown_.rgb, sizeof f.rgb) == 0;
        bool recoloured[256] = {};
        for (int i = 0; i < 256 && !palette_same; i++)
            recoloured[i] = std::memcmp(f.rgb[i], shown_.rgb[i], 3) != 0;
        auto differs = [&](size_t at) { return a[at] != b[at] || recoloured[a[at]]; };
        auto row_differs = [&](int y) {
            size_t row = static_cast<size_t>(y) * w;
            if (palette_same)
                return std::memcmp(a + row, b + row, w) != 0;
            for (size_t x = 0; x < w; x++)
                if (differs(row + x))
                    return true;
            return false;
        };
        if (palette_same) {  // outside the rows add() saw change, the frames are the same
            top = std::max(top, std::min(dirty_top_, bottom));
            bottom = std::max(top, std::min(bottom, dirty_bottom_));
        }
        while (top < bottom && !row_differs(top))
            top++;
        while (bottom > top && !row_differs(bottom - 1))
            bottom--;
        if (top == bottom) {  // nothing changed: one pixel stands for the frame
            left = top = 0, right = bottom = 1;
            rect_.push_back(a[0]);
        } else {
            left = f.width, right = 0;
            for (int y = top; y < bottom; y++) {
                size_t row = static_cast<size_t>(y) * w;
                int l = 0, r = f.width;
                if (palette_same)  // eight equal pixels at a time up to the first change
                    for (uint64_t p, q; l + 8 <= left; l += 8) {
                        std::memcpy(&p, a + row + static_cast<size_t>(l), 8);
                        std::memcpy(&q, b + row + static_cast<size_t>(l), 8);
                        if (p != q)
                            break;
                    }
                while (l < left && !differs(row + static_cast<size_t>(l)))
                    l++;
                if (palette_same)  // and from the right back to the last one
                    for (uint64_t p, q; r - 8 >= std::max(right, l); r -= 8) {
                        std::memcpy(&p, a + row + static_cast<size_t>(r - 8), 8);
                        std::memcpy(&q, b + row + static_cast<size_t>(r - 8), 8);
                        if (p != q)
                            break;
                    }
                while (r > right && r > l && !differs(row + static_cast<size_t>(r - 1)))
                    r--;
                left = std::min(left, l), right = std::max(right, r);
            }
            // one pass: the rectangle's pixels, which of them changed, the
            // indices those use; then the unchanged ones made transparent
            bool used[256] = {};
            const size_t rw = static_cast<size_t>(right - left);
            rect_.resize(rw * static_cast<size_t>(bottom - top));
            changed_.resize(rect_.size());
            uint8_t *out = rect_.data(), *mark = changed_.data();
            for (int y = top; y < bottom; y++, out += rw, mark += rw) {
                size_t row = static_cast<size_t>(y) * w + static_cast<size_t>(left);
                std::memcpy(out, a + row, rw);
                if (palette_same)
                    changed_bytes(a + row, b + row, mark, rw);
                else
                    for (size_t x = 0; x < rw; x++)
                        mark[x] = differs(row + x);
            }
            out = rect_.data(), mark = changed_.data();
            for (size_t i = 0, n = rect_.size(); i < n; i++) {
                uint64_t m8;
                if (i + 8 <= n && (std::memcpy(&m8, mark + i, 8), m8 == 0)) {  // few change: the
                    i += 7;  // places the cursor left and reached
                    continue;
                }
                if (mark[i])
                    used[out[i]] = true;
            }
            for (int i = 0; i < 256 && transparent == NO_TRANSPARENT_COLOR; i++)
                if (!used[i])
                    transparent = i;
            if (transparent != NO_TRANSPARENT_COLOR) {
                const uint8_t t = static_cast<uint8_t>(transparent);
                out = rect_.data(), mark = changed_.data();
                const size_t n = rect_.size();
                size_t i = 0;
                const uint64_t tt = 0x0101010101010101ull * t;
                for (; i + 8 <= n; i += 8) {  // eight at a time: mark bytes 0 or 1 to masks
                    uint64_t o, m;
                    std::memcpy(&o, out + i, 8);
                    std::memcpy(&m, mark + i, 8);
                    m *= 0xFF;
                    o = (o & m) | (tt & ~m);
                    std::memcpy(out + i, &o, 8);
                }
                for (; i < n; i++)
                    out[i] = mark[i] ? out[i] : t;
            }
        }
    }
    // the frame for as long as a delay can say, then one of its pixels
    // again for the rest
    uint64_t first = std::min(cs, max_delay_cs);
    if (!put_image(f, left, top, right - left, bottom - top, rect_.data(), transparent, first)) {
        error = failure();
        return false;
    }
    for (uint64_t rest = cs - first; rest > 0;) {
        uint64_t d = std::min(rest, max_delay_cs);
        if (!put_image(f, 0, 0, 1, 1, f.index.data(), NO_TRANSPARENT_COLOR, d)) {
            error = failure();
            return false;
        }
        rest -= d;
    }
    written_cs_ += cs;
    // what is shown now: the frame's rows that changed, all of it at first
    if (written_ == 0)
        shown_ = f;
    else
        copy_rows(shown_, f, top, bottom);
    dirty_top_ = f.height, dirty_bottom_ = 0;  // shown_ is the pending frame now
    written_++;
    return true;
}

bool GifWriter::finish(uint64_t end_ns, std::string &error) {
    if (!gif_)
        return false;
    if (!have_pending_) {
        error = shown_path(path_) + ": the program never showed a graphics frame";
        discard();
        return false;
    }
    if (!put(end_ns, true, error)) {
        discard();
        return false;
    }
    int err = 0;
    GifFileType *g = gif_;
    gif_ = nullptr;
    bool closed = EGifCloseFile(g, &err) != GIF_ERROR;
    return file_.commit(error, closed ? "" : GifErrorString(err));
}

} // namespace hostio
