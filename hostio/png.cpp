#include "hostio/png.h"

#include "hostio/message.h"
#include "hostio/atomic_file.h"

#include <png.h>

#include <algorithm>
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

// How a picture goes into the file: RGB, or indices into a palette of at
// most 256 colours packed depth bits a pixel.
struct Encoding {
    bool indexed = false;
    int depth = 8;
    png_color palette[256];
    int colours = 0;
};

// The zlib level of every PNG, measured on the demo's default run (its
// final picture and eight snapshots, best of five): levels 1 to 3 about
// 50 ms for the run and 38 to 42 KB of PNG, the default 6 62 ms and 32 KB,
// 9 105 ms and 26 KB. The fastest of deflate's own kind is taken.
constexpr int png_level = 1;

// The libpng calls, kept apart so that the frame its longjmp returns to
// holds no objects with destructors. rows: width * 3 bytes a row (RGB) or
// the packed indices.
bool encode_png(AtomicFile *file, int width, int height, const uint8_t *rows, size_t stride, const Encoding *e) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, file, write_data, flush_data);
        png_set_compression_level(png, png_level);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), e->depth,
                     e->indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (e->indexed) {
            png_set_PLTE(png, info, e->palette, e->colours);
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // indices predict nothing
        }
        png_write_info(png, info);
        for (int y = 0; y < height; y++)
            png_write_row(png, rows + static_cast<size_t>(y) * stride);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

// The indices of a picture of at most 256 colours packed into rows of
// e.depth bits a pixel, the smallest depth its colours allow.
void pack(const std::vector<uint8_t> &index, int width, int height, Encoding &e, std::vector<uint8_t> &rows,
          size_t &stride) {
    e.depth = e.colours <= 2 ? 1 : e.colours <= 4 ? 2 : e.colours <= 16 ? 4 : 8;
    stride = (static_cast<size_t>(width) * static_cast<size_t>(e.depth) + 7) / 8;
    rows.assign(stride * static_cast<size_t>(height), 0);
    int per_byte = 8 / e.depth;
    for (int y = 0; y < height; y++) {
        const uint8_t *in = &index[static_cast<size_t>(y) * static_cast<size_t>(width)];
        uint8_t *out = &rows[static_cast<size_t>(y) * stride];
        if (e.depth == 8) {
            std::memcpy(out, in, static_cast<size_t>(width));
            continue;
        }
        for (int x = 0; x < width; x++)
            out[x / per_byte] |= static_cast<uint8_t>(in[x] << (8 - e.depth * (x % per_byte + 1)));
    }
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
    if (frame.width <= 0 || frame.height <= 0) {
        error = shown_path(path) + ": no picture to write (the adapter is not in a graphics mode)";
        return false;
    }
    // the frame's indices into a palette of the colours it uses
    Encoding e;
    e.indexed = true;
    int code[256];
    std::fill_n(code, 256, -1);
    std::vector<uint8_t> index(frame.index.size());
    for (size_t i = 0; i < index.size(); i++) {
        uint8_t v = frame.index[i];
        if (code[v] < 0) {
            code[v] = e.colours;
            e.palette[e.colours++] = {frame.rgb[v][0], frame.rgb[v][1], frame.rgb[v][2]};
        }
        index[i] = static_cast<uint8_t>(code[v]);
    }
    std::vector<uint8_t> rows;
    size_t stride;
    pack(index, frame.width, frame.height, e, rows, stride);
    AtomicFile file;
    if (!file.open(path, "PNG", error))
        return false;
    bool ok = encode_png(&file, frame.width, frame.height, rows.data(), stride, &e);
    return file.commit(error, ok ? "" : "libpng failed");
}

bool write_png_rgb(int width, int height, const std::vector<uint8_t> &rgb, const std::string &path,
                   std::string &error) {
    // a picture of few colours (the planes' eight) as indices into them
    Encoding e;
    std::vector<uint8_t> index(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint32_t known[256];
    e.indexed = true;
    uint32_t last = ~0u;
    uint8_t last_code = 0;
    for (size_t i = 0; i < index.size() && e.indexed; i++) {
        uint32_t c = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        if (c != last) {
            int k = 0;
            while (k < e.colours && known[k] != c)
                k++;
            if (k == e.colours) {
                if (e.colours == 256) {
                    e.indexed = false;
                    break;
                }
                known[e.colours] = c;
                e.palette[e.colours++] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
            }
            last = c;
            last_code = static_cast<uint8_t>(k);
        }
        index[i] = last_code;
    }
    std::vector<uint8_t> rows;
    size_t stride = static_cast<size_t>(width) * 3;
    if (e.indexed)
        pack(index, width, height, e, rows, stride);
    AtomicFile file;
    if (!file.open(path, "PNG", error))
        return false;
    bool ok = encode_png(&file, width, height, e.indexed ? rows.data() : rgb.data(), stride, &e);
    return file.commit(error, ok ? "" : "libpng failed");
}

} // namespace hostio
