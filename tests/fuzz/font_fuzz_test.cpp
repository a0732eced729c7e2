// Mutation fuzzing of the console font parser: real and made PSF1 and
// PSF2 fonts, damaged in many seeded ways, must each either parse or be
// rejected with a std::runtime_error that names the font. Under the
// Sanitize build an out-of-bounds read or undefined behaviour ends the run
// with the case that caused it.
//
// MODEX_FONT_FUZZ_CASES=N runs N cases instead of 20,000; MODEX_FONT_FUZZ_CASE=K
// runs case K alone. Every case depends on its number only.
#include "psf_samples.h"

#include "platform/sim/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FONT_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature. The test is nested because a preprocessor
// without that macro could not parse the call inside the same condition as defined().
#define FONT_FUZZ_SANITIZED 1
#endif
#endif
#ifdef FONT_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using fuzz::Format;
using fuzz::Sample;

// Built on the first call and then kept unchanged until the program ends, because each Case holds
// a pointer into this vector.
const std::vector<Sample> &all_samples() {
    static const std::vector<Sample> s = fuzz::samples();
    return s;
}

bool blank(const uint8_t *rows) {
    for (int r = 0; r < 8; r++)
        if (rows[r])
            return false;
    return true;
}

// ---- the samples themselves ----

TEST(FontSamples, EveryOneParses) {
    for (const Sample &s : all_samples()) {
        SCOPED_TRACE(s.name);
        // ASSERT leaves the whole test at the first font without bytes, so the samples after it go
        // unchecked in that run.
        ASSERT_FALSE(s.bytes.empty()) << "cannot read the font (Debian package console-setup-linux)";
        sim::Font font = sim::parse_font(s.bytes.data(), s.bytes.size(), s.name);
        EXPECT_EQ(font.source, s.name);
        EXPECT_FALSE(blank(font.glyphs[0x41])) << "glyph of 'A' is blank";
    }
}

TEST(FontSamples, MadeFontsPlaceTheirGlyphs) {
    std::vector<fuzz::Glyph> glyphs = fuzz::made_glyphs();
    for (const Sample &s : all_samples()) {
        if (!s.made)
            continue;
        SCOPED_TRACE(s.name);
        sim::Font font = sim::parse_font(s.bytes.data(), s.bytes.size(), s.name);
        if (s.table) {
            for (size_t i = 0; i < fuzz::made_mapping_count; i++) {
                const fuzz::Mapping &m = fuzz::made_mapping[i];
                SCOPED_TRACE(m.why);
                // A negative glyph marks a code that the font's table must leave without a
                // picture; the other entries name the glyph whose eight rows the code must show.
                if (m.glyph < 0)
                    EXPECT_TRUE(blank(font.glyphs[m.code]));
                else
                    EXPECT_EQ(0, std::memcmp(font.glyphs[m.code], glyphs[m.glyph].rows, 8));
            }
        } else {
            // Without a Unicode table a glyph's position is its code, so glyph 65 has to come out
            // at code 65.
            for (int code = 0; code < 256; code++)
                EXPECT_EQ(0, std::memcmp(font.glyphs[code], glyphs[code].rows, 8)) << "code " << code;
        }
    }
}

// ---- the mutations ----

enum Mutation {
    // The last enumerator, kinds, is the number of mutations and sizes the arrays below. Adding or
    // reordering entries changes what a given case number does, and mutation_names must follow the
    // same order.
    BitFlips, SpecialByte, Truncate, HeaderField, TableBytes, EraseChunk, CopyChunk, Append, kinds
};
const char *const mutation_names[kinds] = {"bit flips",   "special byte", "truncation", "header field",
                                           "table bytes", "erased chunk", "copied chunk", "appended bytes"};

struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    // 0..n-1; n > 0. Taken modulo, so that every library gives the same cases.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(gen() % n); }
    // N comes from the array's type, so a list can grow without a count to update, but growing it
    // also changes which value a given case draws.
    template <typename T, size_t N> T pick(const T (&values)[N]) { return values[below(N)]; }
};

// Where the Unicode table of a sample begins: after the header and glyphs.
size_t table_start(const Sample &s) {
    // Reads the header without checking its length, so it needs the undamaged sample, not a
    // mutated copy. Glyphs count as 8 bytes each: a PSF1 font with bit 0 of its mode byte clear
    // has 256 of them, so its table begins at 4 + 256 * 8 = 2052; with the bit set, at 4100.
    const std::vector<uint8_t> &b = s.bytes;
    if (s.format == Format::Psf1)
        return 4 + (b[2] & 1 ? 512 : 256) * 8;
    // The top byte is widened to unsigned before its shift, as 0x80 or more moved up by 24 does
    // not fit a signed int.
    auto le32 = [&](size_t i) {
        return b[i] | b[i + 1] << 8 | b[i + 2] << 16 | static_cast<uint32_t>(b[i + 3]) << 24;
    };
    return le32(8) + static_cast<size_t>(le32(16)) * 8;
}

// Stores v in little-endian order and stops at the end of b, which an earlier mutation may have
// shortened: with 30 bytes left, a write at 28 stores the low two.
void set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4 && at + i < b.size(); i++)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Applies one mutation to b in place. s stays the intact original, used for its format and table
// position, while b may already carry earlier damage or be empty, so each branch works from b's
// present size.
void mutate(Mutation kind, const Sample &s, std::vector<uint8_t> &b, Rng &rng) {
    static const uint8_t special_bytes[] = {0x00, 0x01, 0x02, 0x03, 0x07, 0x08, 0x09, 0x7F,
                                            0x80, 0xBF, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xFF};
    static const uint8_t table_bytes[] = {0xFE, 0xFF, 0xC0, 0xC3, 0xE2, 0xF0, 0xF4, 0xF8, 0x80, 0xBF, 0x00};
    uint32_t size = static_cast<uint32_t>(b.size());
    switch (kind) {
    case BitFlips:
        // One to eight flips at independent places; two can hit the same bit and cancel out.
        for (uint32_t n = 1 + rng.below(8); n && size; n--)
            b[rng.below(size)] ^= static_cast<uint8_t>(1u << rng.below(8));
        break;
    case SpecialByte:
        if (size)
            b[rng.below(size)] = rng.pick(special_bytes);
        break;
    case Truncate: {
        uint32_t way = rng.below(3);
        // Keeps under 64 bytes, or drops up to 32 from the end, or cuts anywhere. Dropping more
        // than there is wraps around: 10 - 20 becomes 4294967286, which fails the test below and
        // leaves b as it is.
        uint32_t keep = way == 0 ? rng.below(64) : way == 1 ? size - rng.below(33) : rng.below(size + 1);
        if (keep < size)
            b.resize(keep);
        break;
    }
    case HeaderField:
        if (s.format == Format::Psf1) {
            static const uint8_t modes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF};
            static const uint8_t heights[] = {0, 1, 7, 9, 16, 0x80, 0xFF};
            // An even draw chooses between the mode byte and the height byte. rng.below(4) is
            // non-zero three times in four, so listed values dominate and an arbitrary byte still
            // turns up.
            if (rng.below(2) && size > 2)
                b[2] = rng.below(4) ? rng.pick(modes) : static_cast<uint8_t>(rng.below(256));
            else if (size > 3)
                b[3] = rng.below(4) ? rng.pick(heights) : static_cast<uint8_t>(rng.below(256));
        } else {
            static const uint32_t fields[] = {4, 8, 12, 16, 20, 24, 28};  // version .. width
            // How many 8-byte glyphs fit behind a 32-byte header. A size of 2080 gives 256, so
            // this value and the next one up, 257, lie on either side of the limit.
            uint32_t glyph_space = size > 32 ? (size - 32) / 8 : 0;
            // The sums around size may wrap for a very short b, which merely yields another
            // extreme value. As a glyph count, 0x20000000 times 8 is 2^32, which a 32-bit product
            // would hold as 0.
            const uint32_t values[] = {0, 1, 7, 8, 9, 31, 32, 33, 255, 256, 257, 511, 512, 0xFFFF, 0x10000,
                                       0x10001, size, size - 1, size + 1, size - 31, glyph_space,
                                       glyph_space + 1, 0x20000000, 0x7FFFFFFF, 0x80000000,
                                       0xFFFFFFF8, 0xFFFFFFFF, static_cast<uint32_t>(rng.gen())};
            set32(b, rng.pick(fields), rng.pick(values));
        }
        break;
    case TableBytes: {
        // Clamped because b may by now end before the place where the original's table began.
        size_t start = std::min<size_t>(table_start(s), size);
        uint32_t span = static_cast<uint32_t>(size - start);
        // The position may equal size. A run does not fit there, so it is inserted at the end;
        // this is also what happens to a font with nothing after its glyphs.
        size_t at = start + (span ? rng.below(span + 1) : 0);
        std::vector<uint8_t> run(1 + rng.below(4));
        for (uint8_t &v : run)
            v = rng.pick(table_bytes);
        if (rng.below(2) && at + run.size() <= size)
            std::copy(run.begin(), run.end(), b.begin() + static_cast<ptrdiff_t>(at));
        else
            b.insert(b.begin() + static_cast<ptrdiff_t>(at), run.begin(), run.end());
        break;
    }
    case EraseChunk:
        if (size) {
            // The length is at least 1 and is cut to what remains after the start, so the range
            // ends within b.
            uint32_t at = rng.below(size), len = std::min(1 + rng.below(64), size - at);
            b.erase(b.begin() + at, b.begin() + at + len);
        }
        break;
    case CopyChunk:
        if (size) {
            uint32_t from = rng.below(size), len = std::min(1 + rng.below(64), size - from);
            // Copied out first, since a vector's insert may not take a range of its own elements.
            std::vector<uint8_t> chunk(b.begin() + from, b.begin() + from + len);
            b.insert(b.begin() + rng.below(size + 1), chunk.begin(), chunk.end());
        }
        break;
    case Append:
        for (uint32_t n = 1 + rng.below(64); n; n--)
            b.push_back(static_cast<uint8_t>(rng.below(256)));
        break;
    // Not a mutation, and below(kinds) cannot return it; it is listed so that the switch names
    // every enumerator.
    case kinds: break;
    }
}

// One fuzz case: its number decides the sample and the mutations.
struct Case {
    uint32_t number;
    const Sample *sample;
    std::vector<Mutation> mutations;
    std::vector<uint8_t> bytes;
};

// Consecutive numbers take the samples in turn, and the number also seeds the generator. One to
// three mutations, possibly of the same kind, are applied one on top of another.
Case make_case(uint32_t number) {
    const std::vector<Sample> &samples = all_samples();
    Case c{number, &samples[number % samples.size()], {}, {}};
    Rng rng(0x5EED0000u + number);
    c.bytes = c.sample->bytes;
    for (uint32_t n = 1 + rng.below(3); n; n--) {
        Mutation m = static_cast<Mutation>(rng.below(kinds));
        c.mutations.push_back(m);
        mutate(m, *c.sample, c.bytes, rng);
    }
    return c;
}

std::string describe(const Case &c) {
    std::string s = "case " + std::to_string(c.number) + " (" + c.sample->name + ":";
    for (Mutation m : c.mutations)
        s += std::string(" ") + mutation_names[m];
    return s + ", " + std::to_string(c.bytes.size()) + " bytes)";
}

// The case under way, for a sanitizer's report.
const Case *current = nullptr;

#ifdef FONT_FUZZ_SANITIZED
// Run by the sanitizer as the process dies. It saves the damaged bytes to the working directory,
// so that the input can be examined without rebuilding the case; outside a parser call current is
// null and nothing is written.
void on_death() {
    if (!current)
        return;
    std::string file = "font-fuzz-case-" + std::to_string(current->number) + ".psf";
    std::fprintf(stderr, "font fuzz: died in %s; input written to %s\n", describe(*current).c_str(),
                 file.c_str());
    if (FILE *f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(current->bytes.data(), 1, current->bytes.size(), f);
        std::fclose(f);
    }
}
#endif

// A reason with each number in it as "#", so that reasons group; digits
// that are part of a word (PSF2, UTF-8) stay.
std::string without_numbers(const std::string &reason) {
    std::string out;
    bool in_number = false;
    for (size_t i = 0; i < reason.size(); i++) {
        char c = reason[i];
        bool digit = c >= '0' && c <= '9';
        // A number starts at the beginning, after a space or after an x, and its further digits
        // are swallowed. So "are 8x16" becomes "are #x#", while the digits in "PSF2" and "UTF-8"
        // follow other characters and are kept.
        if (digit && (in_number || i == 0 || reason[i - 1] == ' ' || reason[i - 1] == 'x')) {
            if (!in_number)
                out += '#';
            in_number = true;
        } else {
            out += c;
            in_number = false;
        }
    }
    return out;
}

uint32_t env_number(const char *name, uint32_t otherwise) {
    const char *v = std::getenv(name);
    // Base 0 accepts hexadecimal with 0x and reads a leading 0 as octal, so "010" means 8. Unset
    // or empty gives the fallback; text that is no number gives 0.
    return v && *v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 0)) : otherwise;
}

TEST(FontFuzz, MutatedFontsParseOrAreRejectedByName) {
#ifdef FONT_FUZZ_SANITIZED
    __sanitizer_set_death_callback(on_death);
#endif
    uint32_t first = 0, count = env_number("MODEX_FONT_FUZZ_CASES", 20000);
    // A single case takes precedence over a case count; set but empty, the variable selects case
    // 0.
    if (std::getenv("MODEX_FONT_FUZZ_CASE")) {
        first = env_number("MODEX_FONT_FUZZ_CASE", 0);
        count = 1;
    }

    uint64_t accepted = 0, rejected = 0, failures = 0;
    uint64_t with_kind[kinds] = {}, accepted_with_kind[kinds] = {};
    std::map<std::string, uint64_t> reasons;
    for (uint32_t number = first; number < first + count; number++) {
        Case c = make_case(number);
        std::string name = "case-" + std::to_string(number) + ".psf";
        // an exact-size copy, so that a read past the end is a read past the allocation
        size_t size = c.bytes.size();
        // Empty input still gets one byte of storage, and the copy is skipped because an empty
        // vector's data() may be null.
        std::unique_ptr<uint8_t[]> data(new uint8_t[size ? size : 1]);
        if (size)
            std::memcpy(data.get(), c.bytes.data(), size);
        current = &c;
        std::string problem;
        // Becomes true once parse_font has returned, so any exception counts as a rejection. A
        // font with the wrong source counts both as parsed and as a failure.
        bool ok = false;
        try {
            sim::Font font = sim::parse_font(data.get(), size, name);
            ok = true;
            if (font.source != name)
                problem = "parsed, but the font's source is \"" + font.source + "\"";
        } catch (const std::runtime_error &e) {
            std::string prefix = "font " + name + ": ";
            std::string what = e.what();
            // A message that is just the prefix fails too, because it gives no reason.
            if (what.compare(0, prefix.size(), prefix) != 0 || what.size() == prefix.size())
                problem = "rejected with \"" + what + "\", which does not begin with \"" + prefix +
                          "\" and a reason";
            else
                reasons[without_numbers(what.substr(prefix.size()))]++;
        } catch (const std::exception &e) {
            // Must come after the std::runtime_error handler, which it would otherwise shadow.
            // Errors such as std::bad_alloc or std::length_error end up here and fail the case.
            problem = std::string("threw something other than std::runtime_error: ") + e.what();
        } catch (...) {
            problem = "threw something other than an exception";
        }
        // Cleared before c is destroyed at the end of the pass, so that on_death cannot follow a
        // dangling pointer.
        current = nullptr;
        (ok ? accepted : rejected)++;
        for (size_t k = 0; k < kinds; k++) {
            // A kind used twice in a case counts once, but a case with several kinds counts under
            // each, so these totals can exceed the number of cases.
            bool used = std::find(c.mutations.begin(), c.mutations.end(), k) != c.mutations.end();
            with_kind[k] += used;
            accepted_with_kind[k] += used && ok;
        }
        // The increment runs for every problem, so failures stays a full count while the messages
        // stop after ten.
        if (!problem.empty() && ++failures <= 10)
            ADD_FAILURE() << describe(c) << ": " << problem;
    }
    EXPECT_EQ(failures, 0u) << "cases that failed (the first ten are shown)";

    std::printf("%u cases: %llu parsed, %llu rejected\n", count, static_cast<unsigned long long>(accepted),
                static_cast<unsigned long long>(rejected));
    for (size_t k = 0; k < kinds; k++)
        std::printf("  %-15s in %6llu cases, %6llu of them parsed\n", mutation_names[k],
                    static_cast<unsigned long long>(with_kind[k]),
                    static_cast<unsigned long long>(accepted_with_kind[k]));
    for (const auto &[reason, n] : reasons)
        std::printf("  rejected %6llu: %s\n", static_cast<unsigned long long>(n), reason.c_str());

    // A short run or a single replayed case may well miss some rejections, so the coverage checks
    // below are left to larger runs.
    if (count < 1000)
        return;
    // A fuzz that only ever takes one road proves little: the full run must
    // both pass damaged fonts and reach every way the parser turns one away.
    EXPECT_GT(accepted, count / 20);
    // With 20,000 cases, more than 1,000 must be parsed and more than 1,000 rejected.
    EXPECT_GT(rejected, count / 20);
    // Matched against reasons that have been through without_numbers, so a number in the parser's
    // message is written "#" here. Rewording such a message means changing its fragment too.
    static const char *const every_rejection[] = {
        "not a PSF font",          "bad PSF2 header size",      "glyphs are #x#",  "bytes each",
        "shorter than its glyphs", "fewer than # glyphs",       "table ends early", "malformed UTF-8",
    };
    for (const char *fragment : every_rejection) {
        bool seen = false;
        for (const auto &entry : reasons)
            seen = seen || entry.first.find(fragment) != std::string::npos;
        EXPECT_TRUE(seen) << "no case was rejected for \"" << fragment << "\"";
    }
}

} // namespace
