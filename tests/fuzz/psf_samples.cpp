/*
 * Builds the sample fonts byte by byte and reads two system fonts. samples() lays one list of
 * glyphs out in several ways through make_font(), which writes a header, then the 8-byte bitmaps,
 * then, if asked, one Unicode entry per glyph in the same order. made_mapping states what a parser
 * must make of the glyphs that made_glyphs() sets up, so a change to either has to be matched in
 * the other.
 */
#include "psf_samples.h"

#include "platform/sim/font.h"

#include <zlib.h>

namespace fuzz {

namespace {

void put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put_utf8(std::vector<uint8_t> &out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<uint8_t>(0xE0 | c >> 12));
        out.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | c >> 18));
        out.push_back(static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
}

} // namespace

const Mapping made_mapping[] = {
    {0x41, 5, "'A', first of two glyphs that claim it"},
    {0x42, 4, "'B', also in an earlier glyph's sequence, which does not count"},
    {0xC4, 5, "U+2500, second code point of a glyph, three bytes of UTF-8"},
    {0x01, 7, "U+263A, a control code's graphic symbol"},
    {0xE1, 8, "U+00DF, two bytes of UTF-8"},
    {0xDB, 259, "U+2588, a glyph beyond the first 256"},
    {0x43, -1, "'C', only in a sequence"},
    {0x00, -1, "code 0 is never mapped"},
};
const size_t made_mapping_count = sizeof made_mapping / sizeof made_mapping[0];

std::vector<Glyph> made_glyphs() {
    std::vector<Glyph> glyphs(260);
    for (uint32_t g = 0; g < glyphs.size(); g++) {
        // The g >> 3 term tells apart glyphs whose numbers differ by 256: g * 37 alone repeats
        // modulo 256, but with it the first rows of glyphs 0 and 256 are 1 and 33.
        for (uint32_t r = 0; r < 8; r++)
            glyphs[g].rows[r] = static_cast<uint8_t>(g * 37 + r * 11 + (g >> 3) + 1);
        glyphs[g].codes = {0xE000 + g};
    }
    glyphs[3].sequences = {{0x42, 0x301}, {0x43, 0x308}};
    glyphs[4].codes.push_back(0x42);
    // Assigned, not appended, so glyphs 5 and 6 lose their private-use code points and both claim
    // 0x41.
    glyphs[5].codes = {0x41, 0x2500};
    glyphs[6].codes = {0x41};
    glyphs[7].codes.push_back(0x263A);
    glyphs[8].codes.insert(glyphs[8].codes.begin(), 0xDF);
    // Does not fit 16 bits: PSF1 omits it and keeps a bare 0xFFFE for the sequence below, while
    // PSF2 writes four bytes of UTF-8 for it.
    glyphs[9].codes.push_back(0x1F600);
    glyphs[9].sequences = {{0x1F600, 0x1F3FB}};
    glyphs[259].codes = {0x2588};
    return glyphs;
}

std::vector<uint8_t> make_font(Format format, const std::vector<Glyph> &glyphs, bool table,
                               uint32_t header_size) {
    std::vector<uint8_t> out;
    std::vector<Glyph> fitted = glyphs;
    if (format == Format::Psf1) {
        // The 260 made glyphs are padded to 512 with a table and cut to 256 without one, where a
        // code picks the glyph of the same number.
        size_t count = table && glyphs.size() > 256 ? 512 : 256;
        fitted.resize(count, Glyph{{}, {}, {}});
        out = {0x36, 0x04, static_cast<uint8_t>((count == 512 ? 0x01 : 0) | (table ? 0x02 : 0)), 8};
    } else {
        put32(out, 0x864AB572);
        put32(out, 0);  // version
        put32(out, header_size);
        put32(out, table ? 1 : 0);
        put32(out, static_cast<uint32_t>(fitted.size()));
        put32(out, 8);  // bytes per glyph
        put32(out, 8);  // height
        put32(out, 8);  // width
        // header_size must be at least 32, or this cuts off fields just written; 40 adds eight
        // zero bytes.
        out.resize(header_size, 0);
    }
    for (const Glyph &g : fitted)
        out.insert(out.end(), g.rows, g.rows + 8);
    if (!table)
        return out;
    for (const Glyph &g : fitted) {
        if (format == Format::Psf1) {
            // The limit also drops 0xFFFE and 0xFFFF themselves, which mark a sequence and the end
            // of an entry here.
            for (uint32_t c : g.codes)
                if (c < 0xFFFE)
                    put16(out, c);
            for (const auto &seq : g.sequences) {
                put16(out, 0xFFFE);
                for (uint32_t c : seq)
                    if (c < 0xFFFE)
                        put16(out, c);
            }
            put16(out, 0xFFFF);
        } else {
            for (uint32_t c : g.codes)
                put_utf8(out, c);
            for (const auto &seq : g.sequences) {
                // 0xFE and 0xFF never occur in UTF-8, so they can serve as markers among the
                // encoded code points.
                out.push_back(0xFE);
                for (uint32_t c : seq)
                    put_utf8(out, c);
            }
            out.push_back(0xFF);
        }
    }
    return out;
}

std::vector<uint8_t> read_gz(const std::string &path) {
    std::vector<uint8_t> data;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return data;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        data.insert(data.end(), buf, buf + n);
    // A read error part way through discards what was read, so callers see an empty result and not
    // a shortened font.
    if (n < 0)
        data.clear();
    gzclose(f);
    return data;
}

std::vector<Sample> samples() {
    std::vector<Glyph> glyphs = made_glyphs();
    return {
        {"Uni2-VGA8", Format::Psf1, false, true, read_gz("/usr/share/consolefonts/Uni2-VGA8.psf.gz")},
        {"Lat2-VGA8", Format::Psf1, false, true, read_gz("/usr/share/consolefonts/Lat2-VGA8.psf.gz")},
        {"made PSF1, table", Format::Psf1, true, true, make_font(Format::Psf1, glyphs, true)},
        {"made PSF1, no table", Format::Psf1, true, false, make_font(Format::Psf1, glyphs, false)},
        {"made PSF2, table", Format::Psf2, true, true, make_font(Format::Psf2, glyphs, true)},
        {"made PSF2, no table", Format::Psf2, true, false, make_font(Format::Psf2, glyphs, false)},
        {"made PSF2, 40-byte header", Format::Psf2, true, true, make_font(Format::Psf2, glyphs, true, 40)},
    };
}

} // namespace fuzz
