// Console fonts for the font parser's fuzzing: two real PSF1 fonts from
// the system and PSF1 and PSF2 fonts made here, each with and without a
// Unicode table, all of them well formed.
#ifndef TESTS_FUZZ_PSF_SAMPLES_H
#define TESTS_FUZZ_PSF_SAMPLES_H

#include <stdint.h>
#include <string>
#include <vector>

namespace fuzz {

enum class Format { Psf1, Psf2 };

// One glyph of a font made here: its rows, the code points that map to
// it and the multi-code-point sequences that it also stands for.
struct Glyph {
    uint8_t rows[8];
    std::vector<uint32_t> codes;
    std::vector<std::vector<uint32_t>> sequences;
};

// The glyphs of the made fonts: 260 distinct ones. Glyph g is mapped to
// the private-use code point 0xE000 + g, and a few to code points of
// code page 437 (see made_mapping).
std::vector<Glyph> made_glyphs();

// Code page 437 codes whose glyph the made fonts' Unicode table decides,
// and the glyph each must get; -1 for a code the table leaves blank.
struct Mapping {
    int code;
    int glyph;
    const char *why;
};
extern const Mapping made_mapping[];
extern const size_t made_mapping_count;

// A PSF font file of the glyphs, 8x8, with or without a Unicode table.
// PSF1 holds 256 or 512 glyphs and 16-bit code points: the glyph list is
// cut or padded with blank glyphs to fit, and code points above 0xFFFF
// are left out. header_size (PSF2 only) may exceed 32; the extra header
// bytes are zero.
std::vector<uint8_t> make_font(Format format, const std::vector<Glyph> &glyphs, bool table,
                               uint32_t header_size = 32);

// The gunzipped contents of a file; empty if it cannot be read.
std::vector<uint8_t> read_gz(const std::string &path);

struct Sample {
    std::string name;
    Format format;
    bool made;  // made here, so made_mapping holds (table) or glyph c is code c (no table)
    bool table;
    std::vector<uint8_t> bytes;
};

// Every sample. The system fonts come from Debian's console-setup-linux.
std::vector<Sample> samples();

} // namespace fuzz

#endif
