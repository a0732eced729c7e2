// Frames of the virtual PC as PNG files.
#ifndef HOSTIO_PNG_H
#define HOSTIO_PNG_H

#include "platform/sim/scanout.h"

#include <stdint.h>
#include <string>
#include <vector>

namespace hostio {

// A picture of width x height pixels, 3 bytes (red, green, blue) each, row
// by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture &) const = default;
    const uint8_t *at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The frame's pixels in their DAC colours, 3 bytes each, row by row, into
// rgb (resized to fit): for the PNG and the window alike.
void frame_rgb(const sim::Frame &frame, std::vector<uint8_t> &rgb);

// Writes the frame as an 8-bit RGB PNG. The file appears whole or not at
// all; on failure the reason goes to error and the result is false.
bool write_png(const sim::Frame &frame, const std::string &path, std::string &error);
// The same for a picture of width x height pixels, 3 bytes each, row by row.
bool write_png_rgb(int width, int height, const std::vector<uint8_t> &rgb, const std::string &path,
                   std::string &error);

// Reads a PNG file as 8-bit RGB into picture; on failure the reason goes
// to error and the result is false.
bool read_png(const std::string &path, Picture &picture, std::string &error);

} // namespace hostio

#endif
