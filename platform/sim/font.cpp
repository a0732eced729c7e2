/*
 * Loads an 8x8 font of 256 glyphs in code page 437 order, either from a VGA BIOS image or from a
 * PSF console font, gzipped or not. load_font() reads the whole file into memory and parse_font()
 * picks the parser by the first two bytes. The BIOS parser searches for the table by its first
 * glyphs and copies it; the PSF parser uses the font's Unicode table, if it has one, to put each
 * glyph at its code. Errors are thrown by fail() as a runtime_error naming the font.
 */
#include "font.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace sim {

const char *const default_font_path = "/usr/share/seabios/vgabios-stdvga.bin";

std::string configured_font_path() {
    const char *env = std::getenv("MODEX_FONT");
    // A variable set to the empty string counts as unset.
    return env && *env ? env : default_font_path;
}

namespace {

// Unicode code point of each code page 437 character, 0x00-0x1F and 0x7F
// as the graphic symbols the PC's character ROM shows for them.
constexpr uint16_t cp437[256] = {
#include "cp437.inc"
};

[[noreturn]] void fail(const std::string &name, const std::string &why) {
    throw std::runtime_error("font " + name + ": " + why);
}

uint32_t le32(const uint8_t *p) {
    // The top byte is widened before its shift, since shifting an int by 24 could run into the
    // sign bit. The bytes 72 B5 4A 86 give 0x864AB572.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Decodes one UTF-8 sequence at p (below end); returns 0xFFFFFFFF if malformed.
uint32_t utf8(const uint8_t *&p, const uint8_t *end) {
    // p must be below end on entry and is moved past the bytes used. E2 98 BA has two more bytes
    // to come: the first keeps its low four bits, 2, and the others add six each, giving 0x263A.
    uint32_t c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0)
        return 0xFFFFFFFF;
    c &= more == 0 ? 0x7F : 0x3F >> more;
    for (int i = 0; i < more; i++) {
        if (p >= end || (*p & 0xC0) != 0x80)
            return 0xFFFFFFFF;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

// The first glyphs of the IBM 8x8 table: the blank 0x00, the smiling
// faces 0x01 and 0x02.
constexpr uint8_t table_start[24] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E,
    0x7E, 0xFF, 0xDB, 0xFF, 0xC3, 0xE7, 0xFF, 0x7E,
};

// What a table found there must also hold: the blank space, the full
// block, IBM's 'A'.
struct Check {
    uint8_t code;
    uint8_t rows[8];
};
// The rows are compared at code * 8 from the start of the table, so 'A' (0x41) is looked for at
// byte 520.
constexpr Check table_checks[] = {
    {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x41, {0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}},
};

bool is_vga_bios(const uint8_t *data, size_t size) { return size >= 2 && data[0] == 0x55 && data[1] == 0xAA; }

// The 8x8 character table of a VGA BIOS image: its place differs between
// builds of a ROM, so it is found by its first glyphs and then checked.
Font parse_vga_bios(const uint8_t *data, size_t size, const std::string &name) {
    constexpr size_t table_size = 256 * 8;
    // The bound leaves room for a whole table of 2048 bytes, so neither the checks nor the copy
    // can run past the image. The first match decides: if a check then fails, the search doesn't
    // go on.
    for (size_t at = 0; at + table_size <= size; at++) {
        if (std::memcmp(data + at, table_start, sizeof table_start) != 0)
            continue;
        for (const Check &c : table_checks)
            if (std::memcmp(data + at + c.code * 8, c.rows, 8) != 0) {
                char why[96];
                std::snprintf(why, sizeof why, "the 8x8 table at offset 0x%zX has another glyph 0x%02X than a VGA's",
                              at, c.code);
                fail(name, why);
            }
        Font font;
        std::memcpy(font.glyphs, data + at, table_size);
        font.source = name;
        return font;
    }
    fail(name, "VGA BIOS image without an 8x8 character table (no blank glyph followed by the two faces)");
}

Font parse_psf(const uint8_t *data, size_t size, const std::string &name) {
    uint32_t glyph_count, glyph_bytes, height, width;
    size_t header;
    bool has_table, psf2;
    if (size >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        psf2 = false;
        header = 4;
        // In the older PSF header bit 0 of the mode byte doubles the glyphs to 512, and either of
        // the next two bits announces a Unicode table. One byte gives both height and glyph size,
        // as rows are one byte wide.
        glyph_count = data[2] & 1 ? 512 : 256;
        has_table = data[2] & 6;
        height = glyph_bytes = data[3];
        width = 8;
    } else if (size >= 32 && le32(data) == 0x864AB572u) {
        psf2 = true;
        header = le32(data + 8);
        has_table = le32(data + 12) & 1;
        glyph_count = le32(data + 16);
        glyph_bytes = le32(data + 20);
        height = le32(data + 24);
        width = le32(data + 28);
        if (header < 32 || header > size)
            fail(name, "bad PSF2 header size");
    } else {
        fail(name, "not a PSF font nor a VGA BIOS image");
    }
    if (width != 8 || height != 8)
        fail(name, "glyphs are " + std::to_string(width) + "x" + std::to_string(height) + ", need 8x8");
    if (glyph_bytes != 8)
        fail(name, "8x8 glyphs of " + std::to_string(glyph_bytes) + " bytes each, need 8");
    // Dividing the space left, rather than multiplying the count, can't overflow; 256 glyphs need
    // 2048 bytes after the header.
    if (glyph_count == 0 || glyph_count > 65536 || (size - header) / 8 < glyph_count)
        fail(name, "file is shorter than its glyphs");
    const uint8_t *glyphs = data + header;

    Font font;
    // Codes that the Unicode table doesn't cover stay blank.
    std::memset(font.glyphs, 0, sizeof font.glyphs);
    font.source = name;
    if (!has_table) {
        // Without a table the glyphs are taken to be in code page order already, and a 512-glyph
        // font gives its first 256.
        if (glyph_count < 256)
            fail(name, "has fewer than 256 glyphs and no Unicode table");
        std::memcpy(font.glyphs, glyphs, sizeof font.glyphs);
        return font;
    }

    // glyph index for each code point of interest, first mapping wins
    std::vector<int32_t> glyph_of(0x10000, -1);
    // The Unicode table follows the last glyph directly, with one entry for each glyph in the same
    // order.
    const uint8_t *p = glyphs + static_cast<size_t>(glyph_count) * 8, *end = data + size;
    for (uint32_t g = 0; g < glyph_count; g++) {
        // An entry lists single code points first and then sequences of several, each opened by a
        // marker. Once a marker is seen, the rest of the entry is read past but not mapped, as a
        // sequence doesn't stand for one character.
        bool in_sequence = false;
        for (;;) {
            if (psf2) {
                if (p >= end)
                    fail(name, "Unicode table ends early");
                // 0xFF and 0xFE never occur in UTF-8, so they can be tested before decoding.
                if (*p == 0xFF) { p++; break; }
                if (*p == 0xFE) { p++; in_sequence = true; continue; }
                uint32_t c = utf8(p, end);
                if (c == 0xFFFFFFFF)
                    fail(name, "malformed UTF-8 in Unicode table");
                // glyph_of covers 16-bit code points only, so larger ones are skipped. The older
                // format needs no such test, its values being 16 bits wide.
                if (!in_sequence && c < 0x10000 && glyph_of[c] < 0)
                    glyph_of[c] = static_cast<int32_t>(g);
            } else {
                if (end - p < 2)
                    fail(name, "Unicode table ends early");
                uint32_t c = p[0] | p[1] << 8;
                p += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) { in_sequence = true; continue; }
                if (!in_sequence && glyph_of[c] < 0)
                    glyph_of[c] = static_cast<int32_t>(g);
            }
        }
    }
    // Starts at 1, which leaves character 0 blank whatever the font maps.
    for (int code = 1; code < 256; code++) {
        int32_t g = glyph_of[cp437[code]];
        if (g >= 0)
            std::memcpy(font.glyphs[code], glyphs + static_cast<size_t>(g) * 8, 8);
    }
    return font;
}

} // namespace

Font parse_font(const uint8_t *data, size_t size, const std::string &name) {
    return is_vga_bios(data, size) ? parse_vga_bios(data, size, name) : parse_psf(data, size, name);
}

Font load_font(const std::string &path) {
    // zlib passes a file without a gzip header through unchanged, so packed and plain fonts take
    // the same path.
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        fail(path, path == default_font_path ? "cannot open (the VGA BIOS image of Debian's package seabios)"
                                              : "cannot open");
    std::vector<uint8_t> data;
    uint8_t buf[16384];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) {
        data.insert(data.end(), buf, buf + n);
        // The limit of 16 MiB applies to the unpacked data, so a small file that expands
        // enormously is stopped too. The file is closed before fail() throws, since gzFile has no
        // destructor to do it.
        if (data.size() > (16u << 20)) {
            gzclose(f);
            fail(path, "too large for a console font or a VGA BIOS image");
        }
    }
    // gzread() returns 0 at the end of the data and a negative number on an error, and both end
    // the loop.
    bool error = n < 0;
    gzclose(f);
    if (error)
        fail(path, "read error (damaged gzip data?)");
    return parse_font(data.data(), data.size(), path);
}

} // namespace sim
