/*
 * Converts between PNG files and packed 8-bit RGB rows. Writing a frame first looks its pixels up
 * in the palette, then passes the rows through libpng into an AtomicFile, whose commit() settles
 * the outcome; reading uses libpng's simplified API and needs no callbacks.
 */
#include "hostio/png.h"

#include "hostio/message.h"
#include "hostio/atomic_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hostio {

namespace {

void write_data(png_structp png, png_bytep data, png_size_t size) {
    auto *file = static_cast<AtomicFile *>(png_get_io_ptr(png));
    // png_error() does not return: it jumps back to the setjmp in encode_png(), which then reports
    // false.
    if (!file->write(data, size))
        png_error(png, "write failed");
}

void flush_data(png_structp png) {
    auto *file = static_cast<AtomicFile *>(png_get_io_ptr(png));
    if (std::fflush(file->stream()) != 0)
        file->failed(errno);
}

// The libpng calls, kept apart so that the frame its longjmp returns to
// holds no objects with destructors.
bool encode_png(AtomicFile *file, int width, int height, const uint8_t *rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    // A libpng error in any call below lands here a second time with a nonzero value and takes the
    // else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, file, write_data, flush_data);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
            png_write_row(png, rows + static_cast<size_t>(y) * width * 3);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Reached after success and failure alike; libpng accepts null structures here, so a failed
    // creation needs no case of its own.
    png_destroy_write_struct(&png, &info);
    return ok;
}

} // namespace

bool read_png(const std::string &path, Picture &picture, std::string &error) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = shown_path(path) + ": " + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // Sized from the header just read, after format is set, since PNG_IMAGE_SIZE depends on both.
    // If decoding then fails, picture has already been changed.
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        error = shown_path(path) + ": " + image.message;
        return false;
    }
    return true;
}

void frame_rgb(const sim::Frame &frame, std::vector<uint8_t> &rgb) {
    rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
    // Pixel 5 with index 2 copies palette entry 2 to bytes 15 to 17. The loop follows index, so
    // index must not hold more than width * height entries.
    for (size_t i = 0; i < frame.index.size(); i++)
        std::memcpy(&rgb[i * 3], frame.rgb[frame.index[i]], 3);
}

bool write_png(const sim::Frame &frame, const std::string &path, std::string &error) {
    // Checked before frame_rgb(), where a negative size would turn into a huge size_t.
    if (frame.width <= 0 || frame.height <= 0) {
        error = shown_path(path) + ": no picture to write (the adapter is not in a graphics mode)";
        return false;
    }
    std::vector<uint8_t> rows;
    frame_rgb(frame, rows);
    return write_png_rgb(frame.width, frame.height, rows, path, error);
}

bool write_png_rgb(int width, int height, const std::vector<uint8_t> &rgb, const std::string &path,
                   std::string &error) {
    AtomicFile file;
    if (!file.open(path, "PNG", error))
        return false;
    // rgb must hold width * height * 3 bytes; its size is not checked against them.
    bool ok = encode_png(&file, width, height, rgb.data());
    // Called even when encoding failed, with a nonempty reason to tell the two cases apart.
    return file.commit(error, ok ? "" : "libpng failed");
}

} // namespace hostio
