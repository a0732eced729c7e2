/*
 * Turns an indexed frame into RGB rows through its palette and has libpng encode them. The bytes
 * go to a side file, renamed to the final path only after both the encoding and the close have
 * succeeded; a failed encode, close or rename removes it.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {

namespace {

// The libpng calls, kept apart so that the frame its longjmp returns to
// holds no objects with destructors.
bool encode_png(FILE *fp, int width, int height, const uint8_t *rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    // An error in one of the libpng calls below jumps back here with a nonzero value, so the else
    // branch records the failure and both structures are still freed.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, fp);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
            png_write_row(png, rows + static_cast<size_t>(y) * width * 3);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

bool write_png(const sim::Frame &frame, const std::string &path, std::string &error) {
    if (frame.width <= 0 || frame.height <= 0) {
        error = path + ": no picture to write (the adapter is not in a graphics mode)";
        return false;
    }
    std::string temp = path + ".part";
    FILE *fp = std::fopen(temp.c_str(), "wb");
    if (!fp) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> rows(static_cast<size_t>(frame.width) * frame.height * 3);
    // One palette lookup per pixel: if pixel 5 has index 7, rgb[7] goes to bytes 15 to 17.
    for (size_t i = 0; i < frame.index.size(); i++)
        std::memcpy(&rows[i * 3], frame.rgb[frame.index[i]], 3);
    bool ok = encode_png(fp, frame.width, frame.height, rows.data());
    // Buffered bytes may reach the disk only here, so a full disk can show up this late.
    if (std::fclose(fp) != 0)
        ok = false;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot write PNG";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

} // namespace host
