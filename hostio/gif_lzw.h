// The compressed data of a GIF image: its pixels' LZW codes in the data
// sub-blocks that follow the image descriptor's code size byte, code for
// code the stream giflib's EGifPutLine writes for the same pixels (a clear
// code first, a new code for each string not yet known, the codes a bit
// wider once the next new one needs it, and a clear code whenever the
// table is full), so that a GIF is byte for byte what giflib made of it.
//
// It costs what the codes cost, not what the pixels do: a run of one pixel
// value is taken in as far as the table knows runs of it, at once, so that
// an image that is mostly one transparent index (a cursor that left one
// place and reached another) costs little more than its few changes.
#ifndef HOSTIO_GIF_LZW_H
#define HOSTIO_GIF_LZW_H

#include <stdint.h>
#include <cstddef>
#include <vector>

namespace hostio {

class GifLzw {
  public:
    GifLzw();

    // The data sub-blocks of n > 0 pixels of bits_per_pixel (1 to 8, the
    // image's colour table's; fewer than 2 are coded as 2) bits, each
    // pixel's bits above those ignored: blocks of a length byte and up to
    // 255 bytes, the last the empty one that ends them, in out.
    void encode(const uint8_t *pixels, size_t n, int bits_per_pixel, std::vector<uint8_t> &out);

  private:
    static constexpr int max_code = 4095;   // the largest code 12 bits hold
    static constexpr int slots = 8192;      // of the table of strings, twice what it holds
    void clear_table(int roots);
    int find(uint32_t key) const;
    void insert(uint32_t key, int code);
    void put(int code);

    // the strings known: key (prefix code << 8 | pixel) to code, an open
    // hash; slot_key_ ~0u where empty, used_ the slots to empty again
    uint32_t slot_key_[slots];
    uint16_t slot_code_[slots];
    std::vector<uint16_t> used_;
    // for a code that stands for one pixel value repeated: its length
    // (0 for any other string) and the value; run_[v][k - 1] the code of
    // v repeated k times, for every k the table knows
    uint16_t run_length_[max_code + 1];
    uint8_t run_pixel_[max_code + 1];
    std::vector<uint16_t> run_[256];
    std::vector<uint8_t> runs_grown_;  // the values whose run_ grew past one

    std::vector<uint8_t> masked_;  // pixels of fewer bits, the bits above cleared
    std::vector<uint8_t> stream_;  // the codes' bytes, before they are cut into blocks
    // the bit stream being written
    std::vector<uint8_t> *bytes_ = nullptr;
    uint64_t bits_ = 0;
    int bit_count_ = 0;
    int width_ = 0;       // bits a code takes now
    int next_code_ = 0;   // the code the next new string gets
    int limit_ = 0;       // 1 << width_
};

} // namespace hostio

#endif
