// Photographs in and pictures out: decodes a PNG (every colour type and bit depth libpng
// reads) or a JPEG (baseline or progressive, grey or colour, through TurboJPEG) into linear
// RGB, averages any part of it onto a grid of blocks, and writes 8-bit RGB PNG files.
// Anything else, or a file the decoder does not read whole, is refused with a reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr3a_tools {

class OutputDir;

struct Picture {
    int width = 0, height = 0;
    std::vector<float> rgb;  // linear light 0..1, three values a pixel, row by row
    std::string kind;        // e.g. "PNG, 16-bit RGB" or "JPEG, progressive, grey"
};

// Reads `path`. False with `err` = "<path>: <why>" for a file that is not a PNG or JPEG, a
// truncated or corrupt one, or one that cannot be read.
bool load_picture(const std::string& path, Picture& out, std::string& err);

// Mean linear RGB of each of gw x gh equal cells over the part [u0, u1) x [v0, v1) of the
// picture (fractions of its width and height), row by row: three values a cell.
std::vector<double> picture_grid(const Picture& pic, double u0, double v0, double u1, double v1, int gw, int gh);

// Writes an 8-bit RGB PNG (`rgb`: w * h * 3 bytes, row by row) as the file `name` in `dir`
// (written whole through a temporary, as output_file.h); on a failure `err` is the reason
// alone ("cannot write: ...").
bool write_png_rgb(const OutputDir& dir, const std::string& name, int w, int h, const std::vector<uint8_t>& rgb,
                   std::string& err);

// sRGB transfer functions, 0..1.
double srgb_to_linear(double v);
double linear_to_srgb(double v);

}  // namespace vyr3a_tools
