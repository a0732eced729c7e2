#include "hostio/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace hostio {

namespace {

// How many of the n pixels from p on are v, up to the first that is not.
size_t run_of(const uint8_t *p, size_t n, uint8_t v) {
    const uint64_t vv = 0x0101010101010101ull * v;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (x ^= vv)  // the lowest byte that differs, little-endian
            return i + static_cast<size_t>(__builtin_ctzll(x) / 8);
    }
    while (i < n && p[i] == v)
        i++;
    return i;
}

uint32_t slot_of(uint32_t key) { return (key * 2654435761u) >> 19; }  // 13 bits

} // namespace

GifLzw::GifLzw() {
    std::fill_n(slot_key_, slots, ~0u);
    for (int v = 0; v < 256; v++)
        run_[v].assign(1, static_cast<uint16_t>(v));
}

void GifLzw::clear_table(int roots) {
    for (uint16_t s : used_)
        slot_key_[s] = ~0u;
    used_.clear();
    for (uint8_t v : runs_grown_)
        run_[v].resize(1);
    runs_grown_.clear();
    for (int c = 0; c < roots; c++)
        run_length_[c] = 1, run_pixel_[c] = static_cast<uint8_t>(c);
}

int GifLzw::find(uint32_t key) const {
    for (uint32_t s = slot_of(key);; s = (s + 1) & (slots - 1)) {
        if (slot_key_[s] == key)
            return slot_code_[s];
        if (slot_key_[s] == ~0u)
            return -1;
    }
}

void GifLzw::insert(uint32_t key, int code) {
    uint32_t s = slot_of(key);
    while (slot_key_[s] != ~0u)
        s = (s + 1) & (slots - 1);
    slot_key_[s] = key;
    slot_code_[s] = static_cast<uint16_t>(code);
    used_.push_back(static_cast<uint16_t>(s));
}

void GifLzw::put(int code) {
    bits_ |= static_cast<uint64_t>(code) << bit_count_;
    bit_count_ += width_;
    for (; bit_count_ >= 8; bit_count_ -= 8, bits_ >>= 8)
        bytes_->push_back(static_cast<uint8_t>(bits_));
    // a code wider by a bit from the one after which the next new code
    // no longer fits
    if (next_code_ >= limit_)
        limit_ = 1 << ++width_;
}

void GifLzw::encode(const uint8_t *pixels, size_t n, int bits_per_pixel, std::vector<uint8_t> &out) {
    const int depth = std::clamp(bits_per_pixel, 2, 8);
    const int clear = 1 << depth, end = clear + 1;
    if (depth < 8) {
        masked_.resize(n);
        for (size_t i = 0; i < n; i++)
            masked_[i] = static_cast<uint8_t>(pixels[i] & (clear - 1));
        pixels = masked_.data();
    }
    std::vector<uint8_t> &bytes = stream_;
    bytes.clear();
    bytes_ = &bytes;
    bits_ = 0, bit_count_ = 0;
    auto restart = [&] {
        width_ = depth + 1, limit_ = 1 << width_, next_code_ = end + 1;
        clear_table(clear);
    };
    restart();
    put(clear);
    int code = pixels[0];  // the longest known string so far, its code
    for (size_t i = 1; i < n;) {
        const uint8_t v = pixels[i];
        if (run_length_[code] && run_pixel_[code] == v) {
            // a string of v's followed by more: as many at once as the
            // table has a string of (looked for no further than that)
            const std::vector<uint16_t> &run = run_[v];
            size_t have = run_length_[code], known = run.size();
            size_t more = run_of(pixels + i, std::min(n - i, known - have + 1), v);
            if (have + more <= known) {
                code = run[have + more - 1];
                i += more;
                continue;
            }
            i += known - have;
            code = run[known - 1];  // and v after it is new
        }
        const uint32_t key = static_cast<uint32_t>(code) << 8 | v;
        int longer = find(key);
        if (longer >= 0) {
            code = longer;
            i++;
            continue;
        }
        put(code);
        if (next_code_ >= max_code) {  // the table is full: start again
            put(clear);
            restart();
        } else {
            bool run = run_length_[code] && run_pixel_[code] == v;
            run_length_[next_code_] = run ? static_cast<uint16_t>(run_length_[code] + 1) : 0;
            run_pixel_[next_code_] = v;
            if (run) {
                run_[v].push_back(static_cast<uint16_t>(next_code_));
                if (run_[v].size() == 2)
                    runs_grown_.push_back(v);
            }
            insert(key, next_code_++);
        }
        code = v;
        i++;
    }
    put(code);
    put(end);
    if (bit_count_ > 0)
        bytes.push_back(static_cast<uint8_t>(bits_));
    bytes_ = nullptr;

    // the sub-blocks: 255 bytes each, the rest, and the empty one
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 255 + 2);
    for (size_t at = 0; at < bytes.size(); at += 255) {
        size_t size = std::min<size_t>(255, bytes.size() - at);
        out.push_back(static_cast<uint8_t>(size));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    }
    out.push_back(0);
}

} // namespace hostio
