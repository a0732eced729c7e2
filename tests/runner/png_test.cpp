// The PNG writer: a picture of few colours is written as indices into
// them, packed as tightly as they allow, a frame as indices into the colours
// it uses; read back, every picture is the one written, pixel for pixel.
#include "hostio/png.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path scratch_png(const std::string &name) {
    return fs::temp_directory_path() / ("modex-png-" + std::to_string(getpid()) + "-" + name + ".png");
}

// The colour type and depth the file's header gives (IHDR: bytes 24, 25).
std::pair<int, int> depth_and_type(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> head(26);
    in.read(head.data(), 26);
    return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

TEST(Png, PicturesOfAnyColoursReadBackAsWritten) {
    struct Case {
        const char *name;
        int width, height, colours;
        int depth, type;  // as written: 3 palette, 2 RGB
    } cases[] = {
        {"one colour", 7, 3, 1, 1, 3},        {"two", 9, 5, 2, 1, 3},
        {"three", 13, 4, 3, 2, 3},            {"five", 11, 6, 5, 4, 3},
        {"the planes' eight", 416, 20, 8, 4, 3}, {"sixteen", 17, 9, 16, 4, 3},
        {"seventeen", 5, 40, 17, 8, 3},       {"256", 64, 64, 256, 8, 3},
        {"257: RGB", 64, 64, 257, 8, 2},      {"a pixel", 1, 1, 1, 1, 3},
    };
    std::mt19937 random(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> colours(static_cast<size_t>(c.colours) * 3);
        for (int k = 0; k < c.colours; k++) {
            colours[3 * k] = static_cast<uint8_t>(k);
            colours[3 * k + 1] = static_cast<uint8_t>(k >> 8 | (k * 37) << 1);
            colours[3 * k + 2] = static_cast<uint8_t>(200 - k);
        }
        std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * c.height * 3);
        for (size_t i = 0; i < rgb.size() / 3; i++) {
            // every colour at least once, then at random in runs
            size_t k = i < static_cast<size_t>(c.colours) ? i : random() % static_cast<unsigned>(c.colours);
            std::copy_n(&colours[3 * k], 3, &rgb[3 * i]);
        }
        fs::path path = scratch_png(c.name);
        std::string error;
        ASSERT_TRUE(hostio::write_png_rgb(c.width, c.height, rgb, path.string(), error)) << error;
        EXPECT_EQ(depth_and_type(path), std::make_pair(c.depth, c.type));
        hostio::Picture back;
        ASSERT_TRUE(hostio::read_png(path.string(), back, error)) << error;
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_TRUE(back.rgb == rgb);
        fs::remove(path);
    }
}

// A frame: its indices in the DAC's colours, also where two indices have
// one colour and most indices are not used.
TEST(Png, FramesReadBackInTheirColours) {
    for (int used : {1, 2, 4, 6, 16, 200, 256}) {
        SCOPED_TRACE(used);
        sim::Frame f;
        f.width = 33;
        f.height = 21;
        f.index.resize(static_cast<size_t>(f.width) * f.height);
        for (size_t i = 0; i < f.index.size(); i++)
            f.index[i] = static_cast<uint8_t>((i * 7 + i / 33) % static_cast<size_t>(used) * (256 / used));
        for (int k = 0; k < 256; k++) {
            f.rgb[k][0] = static_cast<uint8_t>(k & 0xF0);  // pairs of indices alike
            f.rgb[k][1] = static_cast<uint8_t>(255 - (k & 0xF0));
            f.rgb[k][2] = 9;
        }
        fs::path path = scratch_png("frame-" + std::to_string(used));
        std::string error;
        ASSERT_TRUE(hostio::write_png(f, path.string(), error)) << error;
        hostio::Picture back;
        ASSERT_TRUE(hostio::read_png(path.string(), back, error)) << error;
        std::vector<uint8_t> want;
        hostio::frame_rgb(f, want);
        EXPECT_TRUE(back.rgb == want);
        EXPECT_EQ(depth_and_type(path).second, 3);
        fs::remove(path);
    }
}

} // namespace
