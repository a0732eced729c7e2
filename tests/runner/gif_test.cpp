// The GIF writer's own LZW coder against giflib's EGifPutLine: the same
// data sub-blocks, byte for byte, for images of runs, of noise, of every
// depth, of sizes around each change of the code width, and big enough to
// fill the table many times over. The writer told which rows stayed the
// same writes the file it writes when it finds them itself. The demo's
// GIF: its delays and colour tables.
#include "hostio/gif.h"
#include "hostio/gif_lzw.h"
#include "tests/runner/runs.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

int to_vector(GifFileType *gif, const GifByteType *data, int size) {
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// What giflib writes after the image descriptor's code size byte for
// pixels of a colour table of depth bits.
std::vector<uint8_t> giflib_blocks(std::vector<uint8_t> pixels, int depth) {
    std::vector<uint8_t> out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, to_vector, &err);
    EXPECT_NE(gif, nullptr);
    if (!gif)
        return {};
    std::vector<GifColorType> colours(size_t{1} << depth);
    ColorMapObject *map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    int n = static_cast<int>(pixels.size());
    bool ok = EGifPutScreenDesc(gif, n, 1, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, n, 1, false, nullptr) == GIF_OK;
    size_t start = out.size();
    ok = ok && EGifPutLine(gif, pixels.data(), n) == GIF_OK;
    EXPECT_TRUE(ok);
    GifFreeMapObject(map);
    EGifCloseFile(gif, &err);
    return std::vector<uint8_t>(out.begin() + static_cast<std::ptrdiff_t>(start), out.end() - 1);  // not ';'
}

struct Image {
    std::string what;
    int depth;
    std::vector<uint8_t> pixels;
};

std::vector<Image> images() {
    std::mt19937 random(25);
    auto noise = [&](size_t n, int values) {
        std::vector<uint8_t> p(n);
        for (auto &v : p)
            v = static_cast<uint8_t>(random() % static_cast<unsigned>(values));
        return p;
    };
    auto runs = [&](size_t n, int values, int longest) {
        std::vector<uint8_t> p;
        while (p.size() < n)
            p.insert(p.end(), std::min<size_t>(n - p.size(), 1 + random() % static_cast<unsigned>(longest)),
                     static_cast<uint8_t>(random() % static_cast<unsigned>(values)));
        return p;
    };
    std::vector<Image> all = {
        {"one pixel", 8, {7}},
        {"two pixels", 8, {7, 7}},
        {"one value, long", 8, std::vector<uint8_t>(200000, 3)},
        {"noise of 256 colours, the table full many times", 8, noise(60000, 256)},
        {"noise of 3 colours", 2, noise(30000, 3)},
        {"runs of 4 values up to 300 long", 8, runs(300000, 4, 300)},
        {"runs of 256 values up to 40 long", 8, runs(200000, 256, 40)},
        {"runs of 2 values up to 5000 long, depth 1", 1, runs(400000, 2, 5000)},
        {"bits above the depth ignored", 3, noise(5000, 256)},
    };
    // a cursor that left one place and reached another, the rest
    // transparent (index 0)
    std::vector<uint8_t> jump(287 * 163, 0);
    for (int r = 0; r < 8; r++)
        for (int c = 0; c <= 7 - r / 2; c++)
            jump[static_cast<size_t>(r) * 287 + c] = 7, jump[static_cast<size_t>(155 + r) * 287 + 279 + c] = 130;
    all.push_back({"a cursor's jump", 8, jump});
    for (int depth = 1; depth <= 8; depth++)
        all.push_back({"noise of depth " + std::to_string(depth), depth, noise(9000, 1 << depth)});
    // every length to 700 ends at a different place of the widths' steps
    for (size_t n = 1; n <= 700; n += 3)
        all.push_back({"noise of 4 colours, " + std::to_string(n) + " pixels", 2, noise(n, 4)});
    return all;
}

TEST(GifLzw, WritesWhatGiflibWrites) {
    hostio::GifLzw lzw;  // one coder for all: nothing of an image stays for the next
    std::vector<uint8_t> mine;
    for (const Image &image : images()) {
        lzw.encode(image.pixels.data(), image.pixels.size(), image.depth, mine);
        std::vector<uint8_t> theirs = giflib_blocks(image.pixels, image.depth);
        ASSERT_EQ(mine.size(), theirs.size()) << image.what;
        EXPECT_TRUE(mine == theirs) << image.what;
    }
}

// Frames of a run: cursor moves, a colour change, a frame the same as the
// one before, a whole new picture, a move at the top and the bottom.
std::vector<sim::Frame> run_frames() {
    sim::Frame f;
    f.width = 320, f.height = 240;
    f.index.assign(320 * 240, 130);
    for (int i = 0; i < 256; i++)
        f.rgb[i][0] = static_cast<uint8_t>(i), f.rgb[i][1] = static_cast<uint8_t>(i * 3);
    std::vector<sim::Frame> frames = {f};
    auto cursor = [&](int x, int y, uint8_t c) {
        for (int r = 0; r < 8; r++)
            std::memset(&f.index[static_cast<size_t>(y + r) * 320 + x], c, 8);
    };
    for (int k = 0; k < 6; k++) {
        cursor(20 + k * 30, 50 + k * 20, 7);
        frames.push_back(f);
        cursor(20 + k * 30, 50 + k * 20, 130);
    }
    f.rgb[130][2] = 99;
    frames.push_back(f);
    frames.push_back(f);
    for (size_t i = 0; i < f.index.size(); i++)
        f.index[i] = static_cast<uint8_t>(i * 7 / 320);
    frames.push_back(f);
    cursor(0, 0, 1), frames.push_back(f);
    cursor(312, 232, 2), frames.push_back(f);
    return frames;
}

std::string written(const std::vector<sim::Frame> &frames, bool hints, sim::Frame &latest) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("modex-gif-test-" + std::to_string(getpid()) + (hints ? "-hints.gif" : ".gif")))
                           .string();
    hostio::GifWriter gif;
    std::string error;
    EXPECT_TRUE(gif.open(path, error)) << error;
    uint64_t ns = 0;
    for (size_t k = 0; k < frames.size(); k++, ns += 30'000'000) {
        int first = 0, last = 240;
        if (hints && k > 0) {  // exactly the rows that differ from the frame before
            auto row_same = [&](int y) {
                return std::memcmp(&frames[k].index[static_cast<size_t>(y) * 320],
                                   &frames[k - 1].index[static_cast<size_t>(y) * 320], 320) == 0;
            };
            while (first < last && row_same(first))
                first++;
            while (last > first && row_same(last - 1))
                last--;
        }
        EXPECT_TRUE(hints ? gif.add(frames[k], ns, error, first, last) : gif.add(frames[k], ns, error)) << error;
    }
    latest = gif.latest();
    EXPECT_TRUE(gif.finish(ns, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST(GifWriter, RowsKnownTheSameWriteTheSameFile) {
    std::vector<sim::Frame> frames = run_frames();
    sim::Frame latest, latest_hinted;
    std::string found = written(frames, false, latest), told = written(frames, true, latest_hinted);
    EXPECT_GT(found.size(), 800u);
    EXPECT_TRUE(found == told);
    EXPECT_TRUE(latest.index == frames.back().index && latest_hinted.index == frames.back().index);
    EXPECT_EQ(std::memcmp(latest_hinted.rgb, frames.back().rgb, sizeof latest.rgb), 0);
}

using runs::demo;
using runs::Gif;
using runs::Outcome;
using runs::read_gif;
using runs::read_png;
using runs::run_cs;

// The GIF's delays add up to the run's virtual time, also with a frame of
// 2,000 virtual seconds (longer than a delay can say); one global colour
// table, a frame's own only where the palette differs from it (the
// fade's steps), none for the cursor's moves; its frames drawn one over
// the other, transparent pixels and all, end on the final picture.
TEST(Gif, DelaysAddUpAndPalettesAreNotRepeated) {
    Outcome r = demo("long frame", "4.2 move 60 60\n2000 press right\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Gif g = read_gif(r.dir / "demo.gif");
    EXPECT_EQ(g.cs, run_cs(r.err)) << r.err;
    EXPECT_TRUE(g.last == read_png(r.dir / "final.png")) << "the GIF ends on the last frame";
    EXPECT_GE(run_cs(r.err), 200000u);
    EXPECT_TRUE(g.global);
    EXPECT_EQ(g.local_same, 0);
    EXPECT_GE(g.local_maps, 64) << "the fade changes the palette 64 times";
    // each change in up to two frames: the one the beam passed it in, drawn
    // with both palettes, and the next
    EXPECT_LE(g.local_maps, 2 * 64 + 16);
    Outcome d = demo("default gif", nullptr);
    ASSERT_EQ(d.status, 0) << d.err;
    Gif dg = read_gif(d.dir / "demo.gif");
    EXPECT_EQ(dg.cs, run_cs(d.err)) << d.err;
    EXPECT_EQ(dg.local_same, 0);
    EXPECT_TRUE(dg.last == read_png(d.dir / "final.png")) << "the GIF ends on the last frame";
    EXPECT_LT(dg.bytes, 100000) << "no palette in every frame";
}

} // namespace
