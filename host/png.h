// Frames of the virtual PC as PNG files.
#ifndef HOST_PNG_H
#define HOST_PNG_H

#include "platform/sim/scanout.h"

#include <stdint.h>
#include <string>
#include <vector>

namespace host {

// Writes the frame as an 8-bit RGB PNG. The file appears whole or not at
// all; on failure the reason goes to error and the result is false.
bool write_png(const sim::Frame &frame, const std::string &path, std::string &error);
// The same for a picture of width x height pixels, 3 bytes each, row by row.
bool write_png_rgb(int width, int height, const std::vector<uint8_t> &rgb, const std::string &path,
                   std::string &error);

} // namespace host

#endif
