// The video BIOS font: finding the 8x8 table in a VGA BIOS image, reading
// PSF console fonts into code page 437 order, and refusing files that are
// not usable 8x8 fonts.
#include "platform/sim/font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {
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

// The glyphs the IBM 8x8 table must begin with (0x00-0x02) and the ones a
// found table is checked by.
const Bytes ibm_start = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E,
    0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E,
};
const Bytes ibm_a = {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00};

// A made VGA BIOS image: 55 AA, filler, then at `at` a table of 256
// glyphs that starts and is checked as the IBM table, then more filler.
Bytes rom(size_t at, bool with_table = true) {
    Bytes b(at + 2048 + 512);
    for (size_t i = 0; i < b.size(); i++)
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    b[0] = 0x55;
    b[1] = 0xAA;
    if (with_table) {
        for (size_t i = 24; i < 2048; i++)
            b[at + i] = static_cast<uint8_t>(i * 11 + 5);
        std::copy(ibm_start.begin(), ibm_start.end(), b.begin() + static_cast<long>(at));
        std::fill_n(b.begin() + static_cast<long>(at + 0x20 * 8), 8, 0x00);
        std::fill_n(b.begin() + static_cast<long>(at + 0xDB * 8), 8, 0xFF);
        std::copy(ibm_a.begin(), ibm_a.end(), b.begin() + static_cast<long>(at + 0x41 * 8));
    }
    return b;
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
        {"no-table.rom", rom(0x1000, false), "without an 8x8"},
        {"cut-table.rom", [] { Bytes b = rom(0x1000); b.resize(0x1000 + 2047); return b; }(), "without an 8x8"},
        {"other-space.rom", [] { Bytes b = rom(0x300); b[0x300 + 0x20 * 8 + 3] = 0x18; return b; }(),
         "glyph 0x20"},
        {"other-block.rom", [] { Bytes b = rom(0x300); b[0x300 + 0xDB * 8 + 7] = 0x00; return b; }(), "glyph 0xDB"},
        {"other-a.rom", [] { Bytes b = rom(0x300); b[0x300 + 0x41 * 8] = 0x18; return b; }(), "glyph 0x41"},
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

// A VGA BIOS image's table is found wherever it lies and taken whole, its
// 256 glyphs in order; the image may be gzip-compressed too.
TEST_F(FontFiles, VgaBiosImageGivesItsTable) {
    for (size_t at : {size_t{2}, size_t{0x3A7}, size_t{0x91C0}}) {
        Bytes data = rom(at);
        for (const std::string &path : {write("vga.rom", data), write_gz("vga.rom.gz", data)}) {
            sim::Font font = sim::load_font(path);
            EXPECT_EQ(font.source, path);
            EXPECT_EQ(Bytes(&font.glyphs[0][0], &font.glyphs[0][0] + 2048),
                      Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + 2048)))
                << path << " with the table at " << at;
        }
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

// The default font is the table of the seabios package's image, the IBM
// design; the other VGA BIOS images installed for the test PCs (SeaBIOS's
// for each of QEMU's adapters, Bochs's LGPL VGA BIOS) carry the same 256
// glyphs.
TEST(DefaultFont, IsTheVgaBiosTableEveryImageCarries) {
    sim::Font font = sim::load_font(sim::default_font_path);
    EXPECT_EQ(Bytes(font.glyphs[0], font.glyphs[0] + 8), Bytes(8, 0));
    EXPECT_EQ(Bytes(font.glyphs[1], font.glyphs[1] + 8), Bytes(ibm_start.begin() + 8, ibm_start.begin() + 16));
    EXPECT_EQ(Bytes(font.glyphs['A'], font.glyphs['A'] + 8), ibm_a);
    EXPECT_EQ(Bytes(font.glyphs['!'], font.glyphs['!'] + 8), (Bytes{0x30, 0x78, 0x78, 0x30, 0x30, 0x00, 0x30, 0x00}));
    int images = 0;
    for (const char *dir : {"/usr/share/seabios", "/usr/share/vgabios"}) {
        if (!std::filesystem::is_directory(dir))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
            std::string path = entry.path().string();
            if (entry.path().extension() != ".bin" || path.find("vgabios") == std::string::npos)
                continue;
            sim::Font other = sim::load_font(path);
            EXPECT_EQ(std::memcmp(other.glyphs, font.glyphs, sizeof font.glyphs), 0) << path;
            images++;
        }
    }
    EXPECT_GE(images, 1);
}

// The default font: a plausible 'A', a blank space, the full block at its
// code page 437 place.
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
} // namespace test
