// Picture decoding and encoding through libpng's simplified interface and TurboJPEG; both
// report failures as return values, so no error path jumps across C++ frames.
#include "picture.h"

#include <png.h>
#include <sys/stat.h>
#include <turbojpeg.h>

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

// Largest picture accepted, in pixels (a 12000 x 8000 photograph; decoded, 1.2 GB).
constexpr uint64_t kMaxPixels = 100ull * 1000 * 1000;

bool read_file(const std::string& path, std::vector<unsigned char>& data, std::string& err) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        err = path + ": not a regular file";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = data.empty() ? 0 : std::fread(data.data(), 1, data.size(), f);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad || got != data.size()) {
        err = path + ": read error";
        return false;
    }
    return true;
}

const std::array<float, 256>& srgb_table() {
    static const std::array<float, 256> t = [] {
        std::array<float, 256> a{};
        for (int i = 0; i < 256; ++i) a[i] = static_cast<float>(srgb_to_linear(i / 255.0));
        return a;
    }();
    return t;
}

bool decode_png(const std::string& path, const std::vector<unsigned char>& data, Picture& out, std::string& err) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data(), data.size())) {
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
    if (static_cast<uint64_t>(img.width) * img.height > kMaxPixels) {
        err = path + ": picture of " + std::to_string(img.width) + " x " + std::to_string(img.height) +
              " pixels is larger than the 100-megapixel limit";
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
    size_t p = 2;
    while (p + 4 <= d.size()) {
        if (d[p] != 0xFF) return "";
        unsigned char m = d[p + 1];
        if (m == 0xFF) {
            ++p;
            continue;
        }
        if (m == 0xC0 || m == 0xC1) return "baseline";
        if (m == 0xC2) return "progressive";
        if (m >= 0xC3 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return "other process";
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
        err = path + ": picture of " + std::to_string(w) + " x " + std::to_string(ht) +
              " pixels is empty or larger than the 100-megapixel limit";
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

double srgb_to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double linear_to_srgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

bool load_picture(const std::string& path, Picture& out, std::string& err) {
    std::vector<unsigned char> data;
    if (!read_file(path, data, err)) return false;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() >= 8 && std::memcmp(data.data(), kPng, 8) == 0) return decode_png(path, data, out, err);
    if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return decode_jpeg(path, data, out, err);
    err = path + (data.empty() ? ": empty file" : ": not a PNG or JPEG file") + " (accepted: PNG, JPEG)";
    return false;
}

std::vector<double> picture_grid(const Picture& pic, double u0, double v0, double u1, double v1, int gw, int gh) {
    std::vector<double> g(static_cast<size_t>(gw) * gh * 3, 0.0);
    const double W = pic.width, H = pic.height;
    for (int gy = 0; gy < gh; ++gy) {
        double a = (v0 + (v1 - v0) * gy / gh) * H, b = (v0 + (v1 - v0) * (gy + 1) / gh) * H;
        int y0 = std::clamp(static_cast<int>(std::floor(a)), 0, pic.height - 1);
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

bool write_png_rgb(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb, std::string& err) {
    std::string dir, name;
    split_output_path(path, dir, name);
    OutputDir d;
    if (!d.open(dir, err)) {
        err = dir + " " + err;
        return false;
    }
    return write_png_rgb(d, name, w, h, rgb, err);
}

}  // namespace vyr3a_tools
