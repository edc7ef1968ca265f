#include "image.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace {

void add(ColourRegion& region, int x, int y)
{
    ++region.count;
    region.centreX += x;
    region.centreY += y;
}

void finish(ColourRegion& region)
{
    if (region.count) {
        region.centreX /= double(region.count);
        region.centreY /= double(region.count);
    }
}

}  // namespace

ColourSummary summarizeColours(const Image& image)
{
    ColourSummary summary;
    summary.total = long(image.width) * image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.at(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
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
