/*
 * Runs the programs through the shell and turns what they leave behind into values a test can
 * check. A run puts its standard output, standard error and output folder under one scratch folder
 * and hands them back in an Outcome; the PNG and GIF readers then take paths below that folder.
 * Expected pictures are built from a plain drawing with a cursor shape laid over it, and compared
 * pixel by pixel. Files that cannot be read are recorded as non-fatal failures, so the caller
 * carries on with whatever the reader returns.
 */
#include "tests/runner/runs.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace runs {

fs::path scratch(const std::string &name) { return test::scratch("modex-runner-test", name); }

// A program of the runner (modex-demo, hello, drawtest) with --headless,
// the script (none: the program's own) and further arguments, at most 120 s
// of real time.
Outcome headless(const char *program, const std::string &name, const char *script, const std::string &args) {
    Outcome r;
    fs::path work = scratch(name);
    // A subfolder, so that the script and the captured output do not mix with the files the
    // program writes.
    r.dir = work / "out";
    // args goes in unquoted, so one string can hold several options; the shell splits it.
    std::string cmd = std::string("timeout 120 ") + program + " --headless --out '" + r.dir.string() + "' " + args;
    if (script) {
        // The temporary stream closes at the end of this statement, so the script is on disk
        // before the program starts.
        std::ofstream(work / "script.mouse") << script;
        cmd += " --mouse '" + (work / "script.mouse").string() + "'";
    }
    cmd += " >'" + (work / "stdout").string() + "' 2>'" + (work / "stderr").string() + "'";
    int s = std::system(cmd.c_str());
    // A run cut off by timeout gives 124; -1 means the shell itself did not exit normally.
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    r.out = slurp(work / "stdout");
    r.err = slurp(work / "stderr");
    return r;
}

Outcome demo(const std::string &name, const char *script, const std::string &args) {
    return headless(MODEX_DEMO, name, script, args);
}

Picture read_png(const fs::path &path) {
    Picture p;
    std::string error;
    if (!hostio::read_png(path, p, error))
        ADD_FAILURE() << error;
    return p;
}

namespace {

// The cursor shapes as the mouse library's table has them.
struct Shape {
    uint8_t rows[8];
    int hotx, hoty;
};
// Bit c of a row is column c, so the lowest bit is the leftmost pixel: 0x3F sets columns 0 to 5.
const Shape shapes[8] = {
    {{0x3F, 0x1F, 0x0F, 0x1F, 0x3B, 0x71, 0xE0, 0xC0}, 0, 0}, {{0x08, 0x1C, 0x3E, 0x7F, 0x08, 0x08, 0x08, 0x08}, 3, 0},
    {{0x08, 0x0C, 0x0E, 0xFF, 0x0E, 0x0C, 0x08, 0x00}, 0, 3}, {{0x00, 0x80, 0xC0, 0x60, 0x33, 0x1E, 0x0C, 0x00}, 2, 6},
    {{0x0C, 0x0C, 0x0C, 0xAC, 0xFD, 0xFF, 0xFF, 0x7E}, 2, 0}, {{0xC3, 0x66, 0x3C, 0x18, 0x3C, 0x66, 0xC3, 0x00}, 3, 3},
    {{0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18}, 3, 3}, {{0xFF, 0x42, 0x24, 0x18, 0x18, 0x24, 0x5A, 0xFF}, 3, 3},
};

} // namespace

// The picture with shape n's set pixels at (x, y) in colour 7 of the
// default palette (0x2A, 0x2A, 0x2A widened to 8 bits).
Picture with_cursor(Picture p, int n, int x, int y) {
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 8; c++) {
            // The hot spot, not the corner, lands on (x, y): shape 1 at (100, 50) has its tip, row
            // 0 column 3, at exactly (100, 50).
            int px = x - shapes[n].hotx + c, py = y - shapes[n].hoty + r;
            // Clips at the edges of a 320x240 screen, so p must be at least that large. The 6-bit
            // 0x2A widens to 0x2A * 4 + 0x2A / 16 = 0xAA.
            if ((shapes[n].rows[r] >> c & 1) && px >= 0 && px < 320 && py >= 0 && py < 240)
                for (int k = 0; k < 3; k++)
                    p.rgb[3 * (static_cast<size_t>(py) * p.width + px) + k] = 0xAA;
        }
    return p;
}

// The drawing phase's picture, as a run without a mouse driver leaves it.
const Picture &drawing_picture() {
    // The program runs once per process, on the first call; a failed run is reported only in the
    // test that made that call.
    static Picture p = [] {
        Outcome r = demo("no-driver-picture", nullptr, "--no-mouse");
        EXPECT_EQ(r.status, 0) << r.err;
        return read_png(r.dir / "final.png");
    }();
    return p;
}

::testing::AssertionResult shows(const fs::path &png, const Picture &want) {
    Picture got = read_png(png);
    if (got.width != want.width || got.height != want.height)
        return ::testing::AssertionFailure() << png << " is " << got.width << "x" << got.height;
    int wrong = 0;
    auto r = ::testing::AssertionFailure() << png;
    // wrong goes up only for pixels that differ: the first four are listed, the rest just counted.
    for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++)
            if (!std::equal(got.at(x, y), got.at(x, y) + 3, want.at(x, y)) && wrong++ < 4)
                r << "\n  (" << x << ", " << y << ") is " << int(got.at(x, y)[0]) << "," << int(got.at(x, y)[1]) << ","
                  << int(got.at(x, y)[2]) << ", expected " << int(want.at(x, y)[0]) << "," << int(want.at(x, y)[1])
                  << "," << int(want.at(x, y)[2]);
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return r << "\n  " << wrong << " pixels differ";
}

std::vector<fs::path> partial_files(const fs::path &dir) {
    std::vector<fs::path> found;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        if (e.path().extension() == ".part")
            found.push_back(e.path());
    return found;
}

Gif read_gif(const fs::path &path) {
    Gif g;
    int err = 0;
    GifFileType *f = DGifOpenFileName(path.c_str(), &err);
    if (!f || DGifSlurp(f) != GIF_OK) {
        // Without a handle the reason is in err, after a failed read in the handle itself.
        ADD_FAILURE() << path << ": " << GifErrorString(f ? f->Error : err);
        if (f)
            DGifCloseFile(f, &err);
        return g;
    }
    g.global = f->SColorMap != nullptr;
    g.frames = f->ImageCount;
    for (int i = 0; i < f->ImageCount; i++) {
        GraphicsControlBlock gcb = {};
        // A frame without a graphics control block adds no delay.
        if (DGifSavedExtensionToGCB(f, i, &gcb) == GIF_OK)
            g.cs += static_cast<uint64_t>(gcb.DelayTime);
        const GifImageDesc &d = f->SavedImages[i].ImageDesc;
        const ColorMapObject *m = d.ColorMap;
        if (m) {
            g.local_maps++;
            if (g.global && m->ColorCount == 256 &&
                std::memcmp(m->Colors, f->SColorMap->Colors, 256 * sizeof(GifColorType)) == 0)
                g.local_same++;
        }
        // The canvas has the size of the logical screen and starts black, which stays wherever no
        // frame paints.
        if (i == 0) {
            g.last.width = f->SWidth, g.last.height = f->SHeight;
            g.last.rgb.assign(static_cast<size_t>(f->SWidth) * f->SHeight * 3, 0);
        }
        // A frame's own table takes precedence over the global one.
        const ColorMapObject *map = m ? m : f->SColorMap;
        // -1 matches no pixel index, so such a frame is fully opaque.
        int transparent = DGifSavedExtensionToGCB(f, i, &gcb) == GIF_OK ? gcb.TransparentColor : -1;
        for (int y = 0; y < d.Height; y++)
            for (int x = 0; x < d.Width; x++) {
                int c = f->SavedImages[i].RasterBits[y * d.Width + x];
                // A skipped pixel keeps what the earlier frames drew there.
                if (c == transparent || !map || c >= map->ColorCount)
                    continue;
                // The frame's offset moves its pixels onto the canvas: with Left 10, Top 2 and
                // width 320, its first pixel starts at byte 3 * (2 * 320 + 10) = 1950.
                uint8_t *px = &g.last.rgb[3 * (static_cast<size_t>(d.Top + y) * g.last.width + d.Left + x)];
                px[0] = map->Colors[c].Red, px[1] = map->Colors[c].Green, px[2] = map->Colors[c].Blue;
            }
    }
    // This frees the images and colour tables, so everything needed from them is already copied
    // into g.
    DGifCloseFile(f, &err);
    g.bytes = static_cast<long>(fs::file_size(path));
    return g;
}

// The virtual time the runner reports for the run, in centiseconds.
uint64_t run_cs(const std::string &err) {
    size_t at = err.find("virtual time ");
    if (at == std::string::npos)
        return 0;
    // 13 is the length of "virtual time ". Adding 0.5 rounds to the nearest: 1.15 * 100 falls just
    // below 115 and would otherwise be cut to 114.
    return static_cast<uint64_t>(std::strtod(err.c_str() + at + 13, nullptr) * 100 + 0.5);
}

} // namespace runs
