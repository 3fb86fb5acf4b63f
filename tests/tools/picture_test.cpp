// Tests of the picture module on real photographs from Debian's python3-skimage package
// (fetched by scripts/fetch-test-pictures; sources and licences are listed there): every PNG
// colour type and bit depth and baseline, progressive and grey JPEG decode to the same
// picture; other formats and truncated or corrupt files are refused with the reason.
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/picture.h"

using namespace vyr3a_tools;

namespace {

// Loads photographs through load_picture and checks the kind, size and samples it gives, or the
// error text when it refuses a file. The helpers read and write raw files and re-encode a
// photograph through TurboJPEG or libpng, so that one picture can be compared across encodings.
// Samples are linear floats from 0 to 1, three per pixel, and mean_diff compares them after sRGB
// encoding. Generated files go in the working directory under names holding the process id, and
// each test removes its own at the end.
const std::string kDir = VYR3A_TEST_PICTURES;

std::string at(const std::string& f) { return kDir + "/" + f; }

// A file that can't be opened gives an empty string, since the stream iterators are at their end
// at once.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The stream is closed on return, so the data is flushed before a caller opens the file again.
// Empty data still creates the file.
void spit(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary);
    f << data;
}

// A failed load is recorded without stopping the test, and the picture is returned in whatever
// state load_picture left it.
Picture load_ok(const std::string& path) {
    Picture p;
    std::string err;
    EXPECT_TRUE(load_picture(path, p, err)) << err;
    return p;
}

// Mean absolute difference of two pictures' sRGB-encoded values, 0..255.
double mean_diff(const Picture& a, const Picture& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // The huge value makes every "less than" check of a caller fail, and returning here avoids
    // reading past the shorter picture or dividing by zero.
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
    double s = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) s += std::fabs(linear_to_srgb(a.rgb[i]) - linear_to_srgb(b.rgb[i]));
    // A steady difference of 0.002 in encoded values gives 0.51, about half a step of an 8-bit
    // sample.
    return 255.0 * s / a.rgb.size();
}

// Re-encodes a real photograph as a JPEG with TurboJPEG (progressive and/or grey).
std::string jpeg_from(const std::string& src, bool progressive, bool grey) {
    std::string data = slurp(src);
    tjhandle d = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    auto* in = reinterpret_cast<unsigned char*>(data.data());
    tjDecompressHeader3(d, in, data.size(), &w, &h, &sub, &cs);
    // The cast makes the product a size_t from the first factor on. The pitch of 0 passed below
    // means rows are packed with no padding, which matches this size.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
    tjDecompress2(d, in, data.size(), px.data(), w, 0, h, TJPF_RGB, 0);
    tjDestroy(d);
    tjhandle c = tjInitCompress();
    // A null pointer with size 0 lets TurboJPEG allocate the output itself, so the bytes are
    // copied into a string before tjFree releases them.
    unsigned char* jpg = nullptr;
    unsigned long size = 0;
    tjCompress2(c, px.data(), w, 0, h, TJPF_RGB, &jpg, &size, grey ? TJSAMP_GRAY : TJSAMP_420, 95,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    std::string out(reinterpret_cast<char*>(jpg), size);
    tjFree(jpg);
    tjDestroy(c);
    return out;
}

// Re-encodes a real photograph as a PNG of another format through libpng.
void png_from(const std::string& src, const std::string& dst, png_uint_32 format) {
    png_image img;
    // libpng requires the structure zeroed and its version set before reading begins.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, src.c_str()));
    // Must come after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. For 512 x 512, grey with alpha takes 524288 bytes and
    // 16-bit RGBA 2097152.
    img.format = format;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr));
    // The first 0 turns off conversion to 8 bits, so the linear formats are stored as 16-bit
    // files.
    ASSERT_TRUE(png_image_write_to_file(&img, dst.c_str(), 0, buf.data(), 0, nullptr));
    png_image_free(&img);
}

}  // namespace

TEST(Picture, ReadsThePackagesPicturesOfEveryKind) {
    struct Case {
        const char* file;
        const char* kind;
        int w, h;
    } cases[] = {
        {"chelsea.png", "PNG, RGB", 451, 300},
        {"camera.png", "PNG, grey", 512, 512},
        {"logo.png", "PNG, RGBA", 500, 500},
        {"green_palette.png", "PNG, palette", 320, 240},
        {"chessboard_RGB.png", "PNG, 16-bit RGB", 200, 200},
        {"checker_bilevel.png", "PNG, grey", 10, 10},
        {"rocket.jpg", "JPEG, baseline, colour", 640, 427},
        {"retina.jpg", "JPEG, baseline, colour", 1411, 1411},
        {"motorcycle_left.png", "PNG, RGB", 741, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Picture p = load_ok(at(c.file));
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        // An ASSERT ends the whole test, so files after a failing one are not tried. For
        // chelsea.png the size is 451 * 300 * 3 = 405900.
        ASSERT_EQ(p.rgb.size(), static_cast<size_t>(c.w) * c.h * 3);
        double sum = 0;
        for (float v : p.rgb) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            sum += v;
        }
        EXPECT_GT(sum, 0.0);  // not a black picture
    }
    // A grey picture decodes to equal channels; a 1-bit one to black and white only.
    Picture g = load_ok(at("camera.png"));
    for (size_t i = 0; i < g.rgb.size(); i += 3) ASSERT_TRUE(g.rgb[i] == g.rgb[i + 1] && g.rgb[i] == g.rgb[i + 2]);
    Picture b = load_ok(at("checker_bilevel.png"));
    for (float v : b.rgb) ASSERT_TRUE(v == 0.0f || v == 1.0f);
}

TEST(Picture, EveryEncodingOfOnePhotographDecodesToTheSamePicture) {
    const std::string tmp = "picture_test_" + std::to_string(::getpid());
    // PNG: the photograph as grey with alpha, 16-bit grey, 16-bit RGBA and palette-free RGBA.
    Picture grey = load_ok(at("camera.png"));
    struct PngCase {
        const char* name;
        png_uint_32 format;
        const char* kind;
    } pngs[] = {{"ga", PNG_FORMAT_GA, "PNG, grey with alpha"},
                {"y16", PNG_FORMAT_LINEAR_Y, "PNG, 16-bit grey"},
                {"rgba16", PNG_FORMAT_LINEAR_RGB_ALPHA, "PNG, 16-bit RGBA"}};
    for (const PngCase& c : pngs) {
        SCOPED_TRACE(c.name);
        std::string f = tmp + "_" + c.name + ".png";
        png_from(at("camera.png"), f, c.format);
        Picture p = load_ok(f);
        EXPECT_EQ(p.kind, c.kind);
        // The 16-bit files hold linear samples while camera.png is 8-bit, so rounding may differ
        // slightly; the limit stays below one 8-bit step on average.
        EXPECT_LT(mean_diff(p, grey), 0.6);
        std::remove(f.c_str());
    }
    Picture rgb = load_ok(at("chelsea.png"));
    std::string f = tmp + "_rgb16.png";
    png_from(at("chelsea.png"), f, PNG_FORMAT_LINEAR_RGB);
    Picture p16 = load_ok(f);
    EXPECT_EQ(p16.kind, "PNG, 16-bit RGB");
    EXPECT_LT(mean_diff(p16, rgb), 0.6);
    std::remove(f.c_str());
    // JPEG: the photograph re-encoded progressive, grey, and both.
    Picture base = load_ok(at("rocket.jpg"));
    struct JpegCase {
        bool progressive, grey;
        const char* kind;
    } jpegs[] = {{true, false, "JPEG, progressive, colour"},
                 {false, true, "JPEG, baseline, grey"},
                 {true, true, "JPEG, progressive, grey"}};
    for (const JpegCase& c : jpegs) {
        SCOPED_TRACE(c.kind);
        std::string j = tmp + ".jpg";
        spit(j, jpeg_from(at("rocket.jpg"), c.progressive, c.grey));
        Picture p = load_ok(j);
        EXPECT_EQ(p.kind, c.kind);
        // A grey copy has lost its colours and can't be held against the colour original, so only
        // the equality of its channels is checked.
        if (!c.grey) {
            EXPECT_LT(mean_diff(p, base), 3.0);
        } else {
            for (size_t i = 0; i < p.rgb.size(); i += 3)
                ASSERT_TRUE(p.rgb[i] == p.rgb[i + 1] && p.rgb[i] == p.rgb[i + 2]);
        }
        std::remove(j.c_str());
    }
}

TEST(Picture, RefusesOtherFormatsAndDamagedFilesWithTheReason) {
    const std::string tmp = "picture_bad_" + std::to_string(::getpid());
    const std::string png = slurp(at("chelsea.png")), jpg = slurp(at("rocket.jpg"));
    std::string flipped = png;
    // XOR with a non-zero value is certain to change the byte, and the file keeps its length.
    flipped[png.size() / 2] = static_cast<char>(flipped[png.size() / 2] ^ 0x55);  // inside the image data
    // The photograph's header claiming 20000 x 20000 pixels (its checksum made right).
    std::string huge = png;
    // Width and height as big-endian 32-bit numbers: 0x4E20 is 20000. They start at byte 16, after
    // the 8-byte signature and the header chunk's 4-byte length and 4-byte type.
    const unsigned char dims[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    huge.replace(16, 8, reinterpret_cast<const char*>(dims), 8);
    // The checksum covers the chunk's type and its 13 data bytes, 17 from byte 12, and is stored
    // big-endian right after them at byte 29. With it correct, the size is what gets the file
    // refused.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(huge.data() + 12), 17);
    for (int k = 0; k < 4; ++k) huge[29 + k] = static_cast<char>((crc >> (24 - 8 * k)) & 0xFF);
    std::string bad_jpg = jpg;
    for (size_t i = jpg.size() / 2; i < jpg.size() / 2 + 64; ++i) bad_jpg[i] = '\xFF';
    struct Case {
        const char* name;
        std::string path, data;  // data written to path when not empty
        const char* reason;
    } cases[] = {
        {"gif", at("no_time_for_that_tiny.gif"), "", "not a PNG or JPEG file"},
        {"tiff", at("multipage.tif"), "", "not a PNG or JPEG file"},
        {"package's truncated jpeg", at("truncated.jpg"), "", "corrupt or truncated JPEG file"},
        {"png cut in half", tmp + "_half.png", png.substr(0, png.size() / 2), "corrupt or truncated PNG file"},
        {"png header only", tmp + "_head.png", png.substr(0, 20), "PNG file"},
        {"png data damaged", tmp + "_flip.png", flipped, "corrupt or truncated PNG file"},
        {"png of 400 megapixels", tmp + "_huge.png", huge, "larger than the 50-megapixel limit"},
        {"jpeg cut in half", tmp + "_half.jpg", jpg.substr(0, jpg.size() / 2), "corrupt or truncated JPEG file"},
        {"jpeg data damaged", tmp + "_bad.jpg", bad_jpg, "JPEG file"},
        {"empty", tmp + "_empty.png", "", "empty file"},
        {"directory", kDir, "", "not a regular file"},
        {"missing", tmp + "_missing.png", "", "No such file or directory"},
    };
    // Written here because the loop takes empty data to mean that nothing is to be written.
    spit(tmp + "_empty.png", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.data.empty()) spit(c.path, c.data);
        Picture p;
        std::string err;
        EXPECT_FALSE(load_picture(c.path, p, err));
        // Searching backwards from position 0 can only match at the start, so the message must
        // begin with the path.
        EXPECT_EQ(err.rfind(c.path + ": ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        // The same condition as for writing, so the package's own pictures and directory are never
        // removed.
        if (!c.data.empty()) std::remove(c.path.c_str());
    }
    std::remove((tmp + "_empty.png").c_str());
}

TEST(Picture, GridAveragesThePartAsked) {
    Picture p = load_ok(at("chelsea.png"));
    double mean[3] = {0, 0, 0};
    // Channels are interleaved, so the index modulo 3 picks the channel; a one-cell grid must
    // equal these plain averages.
    for (size_t i = 0; i < p.rgb.size(); ++i) mean[i % 3] += p.rgb[i];
    std::vector<double> one = picture_grid(p, 0, 0, 1, 1, 1, 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(one[k], mean[k] / (p.width * p.height), 1e-6);
    // The right half's cells are the whole picture's right-hand cells.
    std::vector<double> whole = picture_grid(p, 0, 0, 1, 1, 8, 6), half = picture_grid(p, 0.5, 0, 1, 1, 4, 6);
    // Both grids have cells an eighth of the picture wide and a sixth high, so column x of the
    // half is column 4 + x of the whole. For y = 2, x = 1 that compares index 27 with index 63.
    // The 451 pixel columns don't divide evenly, hence the wider tolerance.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(half[(y * 4 + x) * 3 + k], whole[(y * 8 + 4 + x) * 3 + k], 0.02);
}
