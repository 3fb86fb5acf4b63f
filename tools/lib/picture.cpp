// Picture decoding and encoding through libpng's simplified interface and TurboJPEG; both
// report failures as return values, so no error path jumps across C++ frames.
#include "picture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "output_file.h"

namespace vyr3a_tools {

namespace {

// Largest picture accepted, in pixels, checked from the file's header before its pixels (or,
// for a JPEG, the whole file) are read. Decoding holds 6 bytes a pixel for a PNG (16-bit RGB)
// or 3 for a JPEG beside the 12 of the linear-light result: at most about 900 MB.
constexpr uint64_t kMaxPixels = 50ull * 1000 * 1000;
const char* const kMaxPixelsText = "50-megapixel";

// A JPEG file is read whole; more than 4 bytes a pixel (and 16 MiB of other segments) is
// more than any encoder writes, so a larger file is refused before it is read.
constexpr uint64_t kJpegBytesPerPixel = 4, kJpegOtherBytes = 16ull << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading when it is a regular file (without waiting on a FIFO).
File open_regular(const std::string& path, uint64_t& size, std::string& err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        err = path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    size = static_cast<uint64_t>(st.st_size);
    return File(f);
}

std::string too_large(const std::string& path, uint64_t w, uint64_t h) {
    return path + ": picture of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is empty or larger than the " + kMaxPixelsText + " limit";
}

// The width and height in a JPEG's frame header, found by walking its segments from the start
// of the file (only their lengths are read). False when the file ends or breaks off first.
bool jpeg_size(std::FILE* f, uint64_t& w, uint64_t& h) {
    if (std::fseek(f, 2, SEEK_SET) != 0) return false;
    for (;;) {
        int c = std::fgetc(f);
        if (c != 0xFF) return false;
        int m;
        do m = std::fgetc(f);
        while (m == 0xFF);
        if (m == EOF || m == 0xDA || m == 0xD9) return false;  // scan data or the end before a frame header
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;   // markers without a length
        unsigned char b[7];
        if (std::fread(b, 1, 2, f) != 2) return false;
        const long len = (static_cast<long>(b[0]) << 8) | b[1];
        if (len < 2) return false;
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (len < 7 || std::fread(b, 1, 5, f) != 5) return false;
            h = (static_cast<uint64_t>(b[1]) << 8) | b[2];
            w = (static_cast<uint64_t>(b[3]) << 8) | b[4];
            return true;
        }
        if (std::fseek(f, len - 2, SEEK_CUR) != 0) return false;
    }
}

bool read_rest(std::FILE* f, uint64_t size, std::vector<unsigned char>& data) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    data.resize(static_cast<size_t>(size));
    const size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
    return std::ferror(f) == 0 && got == data.size();
}

// One entry per 8-bit level, built on the first call. A JPEG has three lookups a pixel, so this
// spares a pow for each sample.
const std::array<float, 256>& srgb_table() {
    static const std::array<float, 256> t = [] {
        std::array<float, 256> a{};
        for (int i = 0; i < 256; ++i) a[i] = static_cast<float>(srgb_to_linear(i / 255.0));
        return a;
    }();
    return t;
}

// Decoded straight from the file: libpng reads the header first, and the pixel buffer is made
// only for a picture within the limit.
bool decode_png(const std::string& path, std::FILE* file, Picture& out, std::string& err) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (std::fseek(file, 0, SEEK_SET) != 0 || !png_image_begin_read_from_stdio(&img, file)) {
        err = path + ": corrupt or truncated PNG file (" + img.message + ")";
        png_image_free(&img);
        return false;
    }
    const png_uint_32 f = img.format;
    std::string kind = "PNG, ";
    kind += (f & PNG_FORMAT_FLAG_LINEAR) ? "16-bit " : "";
    if (f & PNG_FORMAT_FLAG_COLORMAP) kind += "palette";
    else
        kind += (f & PNG_FORMAT_FLAG_COLOR) ? "RGB" : "grey";
    if (f & PNG_FORMAT_FLAG_ALPHA) kind += (f & PNG_FORMAT_FLAG_COLOR) ? "A" : " with alpha";
    if (img.width == 0 || img.height == 0 || static_cast<uint64_t>(img.width) * img.height > kMaxPixels) {
        err = too_large(path, img.width, img.height);
        png_image_free(&img);
        return false;
    }
    // 16-bit linear RGB: libpng applies the file's gamma; any alpha is composed onto black.
    img.format = PNG_FORMAT_LINEAR_RGB;
    std::vector<png_uint_16> buf(PNG_IMAGE_SIZE(img) / sizeof(png_uint_16));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        err = path + ": corrupt or truncated PNG file (" + img.message + ")";
        png_image_free(&img);
        return false;
    }
    out.width = static_cast<int>(img.width);
    out.height = static_cast<int>(img.height);
    out.kind = kind;
    out.rgb.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) out.rgb[i] = buf[i] / 65535.0f;
    png_image_free(&img);
    return true;
}

// The frame marker's kind, for the description only (the decoder reads every kind itself).
const char* jpeg_process(const std::vector<unsigned char>& d) {
    // Starts behind the two-byte start-of-image marker and steps from segment to segment until a
    // frame marker turns up. Four bytes must remain, for the marker and its length.
    size_t p = 2;
    while (p + 4 <= d.size()) {
        if (d[p] != 0xFF) return "";
        unsigned char m = d[p + 1];
        // A marker may be preceded by extra 0xFF fill bytes, so move on by one and look again.
        if (m == 0xFF) {
            ++p;
            continue;
        }
        if (m == 0xC0 || m == 0xC1) return "baseline";
        if (m == 0xC2) return "progressive";
        // C4, C8 and CC lie in the same range but are not frame markers, so they are skipped like
        // other segments.
        if (m >= 0xC3 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return "other process";
        // The big-endian length counts its own two bytes but not the marker, hence the extra 2.
        // With length bytes 00 10 at p = 2, the next marker is at 2 + 2 + 16 = 20.
        size_t len = static_cast<size_t>(d[p + 2]) << 8 | d[p + 3];
        p += 2 + len;
    }
    return "";
}

bool decode_jpeg(const std::string& path, const std::vector<unsigned char>& data, Picture& out, std::string& err) {
    std::unique_ptr<void, int (*)(tjhandle)> h(tjInitDecompress(), tjDestroy);
    if (!h) {
        err = path + ": cannot start the JPEG decoder";
        return false;
    }
    int w = 0, ht = 0, sub = 0, cs = 0;
    auto* src = const_cast<unsigned char*>(data.data());
    const unsigned long size = static_cast<unsigned long>(data.size());
    if (tjDecompressHeader3(h.get(), src, size, &w, &ht, &sub, &cs) != 0) {
        err = path + ": corrupt or truncated JPEG file (" + tjGetErrorStr2(h.get()) + ")";
        return false;
    }
    if (cs == TJCS_CMYK || cs == TJCS_YCCK) {
        err = path + ": CMYK JPEG files are not supported (grey or colour only)";
        return false;
    }
    if (w <= 0 || ht <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(ht) > kMaxPixels) {
        err = too_large(path, static_cast<uint64_t>(w), static_cast<uint64_t>(ht));
        return false;
    }
    std::vector<unsigned char> px(static_cast<size_t>(w) * ht * 3);
    // A warning (a truncated or damaged file) counts as a failure: the picture is not whole.
    if (tjDecompress2(h.get(), src, size, px.data(), w, 0, ht, TJPF_RGB, TJFLAG_STOPONWARNING) != 0) {
        err = path + ": corrupt or truncated JPEG file (" + tjGetErrorStr2(h.get()) + ")";
        return false;
    }
    const char* proc = jpeg_process(data);
    out.width = w;
    out.height = ht;
    out.kind = std::string("JPEG, ") + (proc[0] ? proc : "unknown process") +
               (sub == TJSAMP_GRAY ? ", grey" : ", colour");
    const auto& lut = srgb_table();
    out.rgb.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i) out.rgb[i] = lut[px[i]];
    return true;
}

}  // namespace

// Linear near black, a power curve above; the two pieces meet at 0.04045, which maps to about
// 0.00313, the threshold linear_to_srgb uses. Input is not clamped.
double srgb_to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The inverse of srgb_to_linear, with input outside 0..1 clamped first, since a block or rendered
// value may exceed the displayable range.
double linear_to_srgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

bool load_picture(const std::string& path, Picture& out, std::string& err) {
    uint64_t size = 0;
    File f = open_regular(path, size, err);
    if (!f) return false;
    unsigned char head[8] = {0};
    const size_t n = std::fread(head, 1, sizeof head, f.get());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n == 8 && std::memcmp(head, kPng, 8) == 0) return decode_png(path, f.get(), out, err);
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        uint64_t w = 0, h = 0;
        if (!jpeg_size(f.get(), w, h)) {
            err = path + ": corrupt or truncated JPEG file (no frame header before the picture data)";
            return false;
        }
        if (w == 0 || h == 0 || w * h > kMaxPixels) {
            err = too_large(path, w, h);
            return false;
        }
        if (size > w * h * kJpegBytesPerPixel + kJpegOtherBytes) {
            err = path + ": a JPEG file of " + std::to_string(size) + " bytes for " + std::to_string(w) + " x " +
                  std::to_string(h) + " pixels (more than " + std::to_string(kJpegBytesPerPixel) +
                  " bytes a pixel is not a JPEG file the decoder takes)";
            return false;
        }
        std::vector<unsigned char> data;
        if (!read_rest(f.get(), size, data)) {
            err = path + ": read error";
            return false;
        }
        return decode_jpeg(path, data, out, err);
    }
    if (std::ferror(f.get()) != 0) {
        err = path + ": read error";
        return false;
    }
    err = path + (n == 0 ? ": empty file" : ": not a PNG or JPEG file") + " (accepted: PNG, JPEG)";
    return false;
}

// Averages whole pixels: one that a cell edge cuts counts fully in both neighbours. Ten pixels
// across four cells give cell 0 pixels 0 to 2 and cell 1, spanning 2.5 to 5, pixels 2 to 4. The
// picture must have at least one pixel each way, or the clamp bounds cross.
std::vector<double> picture_grid(const Picture& pic, double u0, double v0, double u1, double v1, int gw, int gh) {
    std::vector<double> g(static_cast<size_t>(gw) * gh * 3, 0.0);
    const double W = pic.width, H = pic.height;
    for (int gy = 0; gy < gh; ++gy) {
        double a = (v0 + (v1 - v0) * gy / gh) * H, b = (v0 + (v1 - v0) * (gy + 1) / gh) * H;
        int y0 = std::clamp(static_cast<int>(std::floor(a)), 0, pic.height - 1);
        // The lower bound y0 + 1 keeps at least one row in a cell, so n below is not zero even
        // when the grid is finer than the picture or the cell lies outside it.
        int y1 = std::clamp(static_cast<int>(std::ceil(b)), y0 + 1, pic.height);
        for (int gx = 0; gx < gw; ++gx) {
            double c = (u0 + (u1 - u0) * gx / gw) * W, d = (u0 + (u1 - u0) * (gx + 1) / gw) * W;
            int x0 = std::clamp(static_cast<int>(std::floor(c)), 0, pic.width - 1);
            int x1 = std::clamp(static_cast<int>(std::ceil(d)), x0 + 1, pic.width);
            double s[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const float* row = &pic.rgb[(static_cast<size_t>(y) * pic.width + x0) * 3];
                for (int x = x0; x < x1; ++x, row += 3) s[0] += row[0], s[1] += row[1], s[2] += row[2];
            }
            const double n = static_cast<double>(y1 - y0) * (x1 - x0);
            double* o = &g[(static_cast<size_t>(gy) * gw + gx) * 3];
            o[0] = s[0] / n, o[1] = s[1] / n, o[2] = s[2] / n;
        }
    }
    return g;
}

bool write_png_rgb(const OutputDir& dir, const std::string& name, int w, int h, const std::vector<uint8_t>& rgb,
                   std::string& err) {
    if (rgb.size() != static_cast<size_t>(w) * h * 3) {
        err = "cannot write: the picture has the wrong size";
        return false;
    }
    OutputFile f;
    if (!f.create(dir, name, err)) return false;
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGB;
    img.flags = PNG_IMAGE_FLAG_FAST;  // light compression: pictures for a report, written often
    if (!png_image_write_to_stdio(&img, f.stream(), 0, rgb.data(), 0, nullptr)) {
        err = "cannot write" + (img.message[0] ? std::string(": ") + img.message : std::string());
        png_image_free(&img);
        return false;
    }
    png_image_free(&img);
    return f.commit(err);
}

}  // namespace vyr3a_tools
