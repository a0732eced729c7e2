// The video BIOS font: reading PSF console fonts into code page 437 order,
// and refusing files that are not usable 8x8 fonts.
#include "platform/sim/font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {
namespace {

using Bytes = std::vector<uint8_t>;

void append32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes psf1(uint8_t mode, uint8_t height, size_t glyph_bytes) {
    Bytes b = {0x36, 0x04, mode, height};
    for (size_t i = 0; i < glyph_bytes; i++)
        b.push_back(static_cast<uint8_t>(i * 13 + 1));
    return b;
}

Bytes psf2(uint32_t flags, uint32_t glyphs, uint32_t height, uint32_t header = 32) {
    Bytes b;
    append32(b, 0x864AB572);
    append32(b, 0);
    append32(b, header);
    append32(b, flags);
    append32(b, glyphs);
    append32(b, height);  // bytes per glyph
    append32(b, height);
    append32(b, 8);
    for (uint32_t i = 0; i < glyphs * height; i++)
        b.push_back(static_cast<uint8_t>(i * 29 + 3));
    return b;
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Files under a directory of this test's own, removed afterwards.
class FontFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("modex-font-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string &name, const Bytes &data) {
        std::string path = (dir_ / name).string();
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_TRUE(f);
        if (f) {
            if (!data.empty())
                std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
        return path;
    }
    std::string write_gz(const std::string &name, const Bytes &data) {
        std::string path = (dir_ / name).string();
        gzFile f = gzopen(path.c_str(), "wb");
        EXPECT_TRUE(f);
        if (f) {
            gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
            gzclose(f);
        }
        return path;
    }

    std::filesystem::path dir_;
};

// Each bad file stops with std::runtime_error naming the file and what is
// wrong with it.
TEST_F(FontFiles, BadFilesStopWithMessageNamingTheFile) {
    struct Case {
        const char *name;
        Bytes data;
        const char *why;  // a word of the message
    } cases[] = {
        {"empty.psf", {}, "not a PSF"},
        {"wrong-magic.psf", Bytes(4096, 0x41), "not a PSF"},
        {"truncated.psf", psf1(0x00, 8, 1000), "shorter"},
        {"psf1-8x16.psf", psf1(0x00, 16, 256 * 16), "8x16"},
        {"psf2-8x16.psf", psf2(0, 256, 16), "8x16"},
        {"psf2-header-too-big.psf", psf2(0, 256, 8, 1 << 20), "header"},
        {"psf2-header-too-small.psf", psf2(0, 256, 8, 16), "header"},
        {"psf2-no-table-128.psf", psf2(0, 128, 8), "fewer than 256"},
        {"psf1-table-ends-early.psf", psf1(0x02, 8, 256 * 8) + Bytes{0x41, 0x00, 0xFF, 0xFF, 0x42}, "ends early"},
        {"psf2-table-ends-early.psf", psf2(1, 2, 8) + Bytes{'A', 0xFF, 'B'}, "ends early"},
        {"psf2-table-bad-utf8.psf", psf2(1, 2, 8) + Bytes{0xC3, 0x41, 0xFF, 'B', 0xFF}, "UTF-8"},
        {"psf2-table-cut-utf8.psf", psf2(1, 1, 8) + Bytes{0xE2, 0x98}, "UTF-8"},
        {"damaged.psf.gz", Bytes{0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03, 0xFF, 0xFF, 0x12, 0x34, 0x56},
         "gzip"},
    };
    for (const Case &c : cases) {
        std::string path = write(c.name, c.data);
        try {
            sim::load_font(path);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::runtime_error &e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST_F(FontFiles, MissingFileStopsWithMessageNamingIt) {
    std::string path = (dir_ / "no-such-font.psf.gz").string();
    try {
        sim::load_font(path);
        FAIL() << "a missing file was accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// Without a Unicode table the first 256 glyphs are taken in order; the
// file may be gzip-compressed.
TEST_F(FontFiles, FontWithoutTableTakesGlyphsInOrder) {
    Bytes data = psf1(0x01, 8, 512 * 8);  // 512 glyphs
    for (const std::string &path : {write("plain.psf", data), write_gz("plain.psf.gz", data)}) {
        sim::Font font = sim::load_font(path);
        EXPECT_EQ(font.source, path);
        int differ = 0;
        for (int c = 0; c < 256; c++)
            for (int r = 0; r < 8; r++)
                differ += font.glyphs[c][r] != data[4 + 8 * c + r];
        EXPECT_EQ(differ, 0) << path;
    }
}

// With a table, each code page 437 code gets the first glyph mapped to its
// Unicode character; sequences map nothing; codes without a glyph are blank.
TEST_F(FontFiles, UnicodeTablePlacesGlyphsInCodePage437Order) {
    Bytes table = {
        'A', 0xFF,                                      // glyph 0: U+0041
        0xE2, 0x98, 0xBA, 0xC3, 0x87, 0xFF,             // glyph 1: U+263A (code 0x01), U+00C7 (code 0x80)
        'A', 0xFE, 'B', 0xCC, 0x81, 0xFE, 0xE2, 0x96, 0x88, 0xFF,  // glyph 2: 'A' again, then sequences only
    };
    Bytes data = psf2(1, 3, 8) + table;
    sim::Font font = sim::load_font(write("table.psf", data));
    auto glyph = [&](int g) { return Bytes(data.begin() + 32 + 8 * g, data.begin() + 40 + 8 * g); };
    auto code = [&](int c) { return Bytes(font.glyphs[c], font.glyphs[c] + 8); };
    EXPECT_EQ(code(0x41), glyph(0)) << "first mapping wins";
    EXPECT_EQ(code(0x01), glyph(1));
    EXPECT_EQ(code(0x80), glyph(1));
    EXPECT_EQ(code(0x42), Bytes(8, 0)) << "only inside a sequence";
    EXPECT_EQ(code(0xDB), Bytes(8, 0)) << "only inside a sequence";
    EXPECT_EQ(code(0x00), Bytes(8, 0));
}

// The default console font: a plausible 'A', a blank space, the full block
// at its code page 437 place.
TEST(DefaultFont, HasPlausibleGlyphs) {
    sim::Font font = sim::load_font(sim::default_font_path);
    const uint8_t *a = font.glyphs['A'];
    int bits = 0, widest = 0, blank_rows = 0;
    for (int r = 0; r < 8; r++) {
        bits += std::popcount(a[r]);
        widest = std::max(widest, std::popcount(a[r]));
        blank_rows += a[r] == 0;
    }
    EXPECT_GE(bits, 12);
    EXPECT_LE(bits, 36);
    EXPECT_GE(widest, 4) << "a crossbar";
    EXPECT_LE(blank_rows, 2);
    EXPECT_LT(std::popcount(a[0]), widest) << "narrower at the apex than at the crossbar";
    // The legs: some row of the lower half holds two separate runs of pixels.
    bool legs = false;
    for (int r = 4; r < 8; r++) {
        unsigned row = a[r];
        legs |= std::popcount(row & ~(row >> 1)) == 2;  // left ends of runs
    }
    EXPECT_TRUE(legs);
    EXPECT_EQ(Bytes(font.glyphs[' '], font.glyphs[' '] + 8), Bytes(8, 0));
    EXPECT_EQ(Bytes(font.glyphs[0xDB], font.glyphs[0xDB] + 8), Bytes(8, 0xFF));
    EXPECT_NE(Bytes(font.glyphs['A'], font.glyphs['A'] + 8), Bytes(font.glyphs['B'], font.glyphs['B'] + 8));
}

} // namespace
} // namespace host
