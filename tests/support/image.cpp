/*
 * Judges rendered pictures by their colours and carries them to and from PNG. Pixels are handled
 * as 0xRRGGBB, with anything above those 24 bits ignored. summarizeColours sorts pixels into
 * black, red, green and blue regions, which describeColours turns into text; triangleIconProblem
 * makes its own checks and uses that text to explain one of its failures.
 */
#include "image.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace {

// Until finish runs, centreX and centreY hold sums of coordinates, not a centre.
void add(ColourRegion& region, int x, int y)
{
    ++region.count;
    region.centreX += x;
    region.centreY += y;
}

void finish(ColourRegion& region)
{
    // A region without pixels is left alone, which avoids dividing by zero.
    if (region.count) {
        region.centreX /= double(region.count);
        region.centreY /= double(region.count);
    }
}

}  // namespace

ColourSummary summarizeColours(const Image& image)
{
    ColourSummary summary;
    // Widened before multiplying, so the product is computed as a long.
    summary.total = long(image.width) * image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The bands leave gaps on purpose of the comparison: 0xFF2010 (255, 32, 16) is red,
            // while 0xC80000 (200, 0, 0) falls in no region and counts only towards the total.
            if (r < 16 && g < 16 && b < 16)
                add(summary.black, x, y);
            else if (r > 200 && g < 60 && b < 60)
                add(summary.red, x, y);
            else if (g > 200 && r < 60 && b < 60)
                add(summary.green, x, y);
            else if (b > 200 && r < 60 && g < 60)
                add(summary.blue, x, y);
        }
    }
    finish(summary.black);
    finish(summary.red);
    finish(summary.green);
    finish(summary.blue);
    return summary;
}

std::string describeColours(const ColourSummary& summary)
{
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(1);
    text << "black "
         << (summary.total ? 100.0 * double(summary.black.count) / double(summary.total) : 0.0)
         << "%";
    const std::pair<const char*, const ColourRegion*> colours[]
        = {{"red", &summary.red}, {"green", &summary.green}, {"blue", &summary.blue}};
    // Centres are printed as whole pixels from here on; only the black percentage has a decimal.
    text.precision(0);
    for (const auto& [name, region] : colours) {
        text << ", " << name << " ";
        if (region->count)
            text << region->count << " px about (" << region->centreX << ", " << region->centreY
                 << ")";
        else
            text << "none";
    }
    return text.str();
}

long countDifferingPixels(const Image& a, const Image& b)
{
    // Pictures of different sizes have no matching positions, so the larger one's pixel count is
    // the answer: 2x2 against 3x3 gives 9.
    if (a.width != b.width || a.height != b.height)
        return long(a.pixels.size() > b.pixels.size() ? a.pixels.size() : b.pixels.size());
    long differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        differing += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return differing;
}

bool writePng(const std::string& path, const Image& image)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, libpng reports a later error by jumping back to this setjmp,
    // which then returns non-zero and leads to the clean-up. If png is null, info is null too, and
    // setjmp is not reached.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            // The cast keeps the low eight bits, so 0xFF102030 is written as 10, 20, 30 in hex.
            row[size_t(x) * 3 + 0] = png_byte(p >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::optional<Image> decodePng(const std::string& bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        return std::nullopt;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. libpng then converts to three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    Image image{int(png.width), int(png.height), {}};
    image.pixels.resize(size_t(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i]
            = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return image;
}

// A file that cannot be opened and one that does not decode give the same empty result.
std::optional<Image> readPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return decodePng(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Returns the first problem found, or an empty string if the picture passes.
std::string triangleIconProblem(const Image& image)
{
    if (image.width <= 0 || image.height <= 0)
        return "an empty picture";
    auto isBlack = [](uint32_t p) {
        return ((p >> 16) & 0xFF) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) < 16;
    };
    // The last column and row; the size check above keeps them from being negative.
    int w = image.width - 1, h = image.height - 1;
    for (auto [x, y] : {std::pair{0, 0}, {w, 0}, {0, h}, {w, h}})
        if (!isBlack(image.at(x, y)))
            return "a corner is not the black background";
    long lit = 0;
    bool dominant[3] = {false, false, false};
    for (uint32_t p : image.pixels) {
        int c[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
        lit += !isBlack(p);
        // A channel must exceed both others by more than 64, the indices wrapping round: (200,
        // 130, 100) is clearly red, (200, 140, 100) is not. One such pixel anywhere is enough.
        for (int i = 0; i < 3; ++i)
            dominant[i] = dominant[i] || (c[i] > c[(i + 1) % 3] + 64 && c[i] > c[(i + 2) % 3] + 64);
    }
    // Compared in whole numbers: of 1024 pixels, 102 lit are too few (1020) and 103 suffice
    // (1030).
    if (lit * 10 < long(image.pixels.size()))
        return "the triangle covers less than a tenth of it: "
            + describeColours(summarizeColours(image));
    const char* names[] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i)
        if (!dominant[i])
            return std::string("no pixel is clearly ") + names[i];
    return "";
}
