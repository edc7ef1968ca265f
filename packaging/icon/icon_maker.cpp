// Makes the program's icon from its own picture: the whole program runs on
// the headless stand-in until the triangle has turned to the frame below,
// and that frame, cropped to a square around the triangle, is scaled down to
// each icon size. Writes into <folder>:
//   quorvell-<size>.png       16, 32, 48 and 256 px
//   quorvell.ico              the four, for the Windows executable's resources
//   quorvell_window_icon.h    the 48 px image as pixels, for the native window
#include <windows.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "headless_control.h"

namespace {

// 0.05 radians a frame: frame 9 has the triangle turned by 0.45 rad (about
// 26 degrees), enough to see that it spins, with all three corners clear.
const unsigned ICON_FRAME = 9;
const int ICON_SIZES[] = {16, 32, 48, 256};
const int WINDOW_ICON_SIZE = 48;

// Opaque 0xAARRGGBB pixels, row by row from the top.
struct Picture {
    int size = 0;
    std::vector<uint32_t> pixels;
};

struct Square {
    double left = 0, top = 0, side = 0;
};

bool isBackground(uint32_t pixel)
{
    return ((pixel >> 16) & 0xff) < 16 && ((pixel >> 8) & 0xff) < 16 && (pixel & 0xff) < 16;
}

// The square around everything that is not background, with a margin of a
// twentieth of its side on each side; empty when the frame is all black.
Square squareAroundTriangle(const headless::Frame& frame)
{
    int left = frame.width, right = -1, top = frame.height, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (isBackground(frame.pixels[size_t(y) * frame.width + x]))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    double width = right + 1 - left, height = bottom + 1 - top;
    double side = std::max(width, height) * 1.1;
    return {left + width / 2 - side / 2, top + height / 2 - side / 2, side};
}

// Each icon pixel is the mean of the frame's pixels under it, weighted by
// how much of each it covers (a box filter); outside the frame is black.
Picture scaleDown(const headless::Frame& frame, const Square& square, int size)
{
    Picture picture{size, std::vector<uint32_t>(size_t(size) * size)};
    double step = square.side / size;
    for (int iy = 0; iy < size; ++iy) {
        for (int ix = 0; ix < size; ++ix) {
            double x0 = square.left + ix * step, y0 = square.top + iy * step;
            double x1 = x0 + step, y1 = y0 + step;
            double sum[3] = {0, 0, 0};
            for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
                double h = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
                    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
                        continue;
                    double w = (std::min(x1, x + 1.0) - std::max(x0, double(x))) * h;
                    uint32_t p = frame.pixels[size_t(y) * frame.width + x];
                    sum[0] += w * ((p >> 16) & 0xff);
                    sum[1] += w * ((p >> 8) & 0xff);
                    sum[2] += w * (p & 0xff);
                }
            }
            uint32_t pixel = 0xff000000u;
            for (int c = 0; c < 3; ++c) {
                long value = std::lround(sum[c] / (step * step));
                pixel |= uint32_t(std::clamp(value, 0L, 255L)) << (16 - 8 * c);
            }
            picture.pixels[size_t(iy) * size + ix] = pixel;
        }
    }
    return picture;
}

std::vector<uint8_t> encodePng(const Picture& picture)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(picture.pixels.size() * 4);
    for (uint32_t p : picture.pixels) {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        rgba.push_back(uint8_t(p >> 24));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.size);
    image.height = png_uint_32(picture.size);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgba.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> png(bytes);
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgba.data(), 0, nullptr))
        return {};
    png.resize(bytes);
    return png;
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// An icon image as the icon format keeps small sizes: a 32-bit bottom-up
// device-independent bitmap of twice the height (the colour rows, then a
// 1-bit mask, all clear since every pixel is opaque), without a file header.
std::vector<uint8_t> encodeIconBitmap(const Picture& picture)
{
    std::vector<uint8_t> out;
    int size = picture.size;
    uint32_t maskRow = uint32_t((size + 31) / 32 * 4);
    put32(out, 40);  // size of the info header
    put32(out, uint32_t(size));
    put32(out, uint32_t(size * 2));  // colour rows and mask rows
    put16(out, 1);  // planes
    put16(out, 32);  // bits per pixel
    put32(out, 0);  // uncompressed
    put32(out, uint32_t(size * size * 4) + maskRow * uint32_t(size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);  // resolution and palette: none
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x)
            put32(out, picture.pixels[size_t(y) * size + x]);  // B, G, R, A in memory
    out.insert(out.end(), size_t(maskRow) * size, 0);
    return out;
}

// The icon file: its directory, one entry per size, then the images; the
// 256 px one is kept as PNG, as the format allows for that size.
std::vector<uint8_t> encodeIcon(const std::vector<Picture>& pictures)
{
    std::vector<std::vector<uint8_t>> images;
    images.reserve(pictures.size());
    for (const Picture& picture : pictures)
        images.push_back(picture.size >= 256 ? encodePng(picture) : encodeIconBitmap(picture));
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, uint16_t(pictures.size()));
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        int size = pictures[i].size;
        out.push_back(uint8_t(size >= 256 ? 0 : size));  // 0 stands for 256
        out.push_back(uint8_t(size >= 256 ? 0 : size));
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);  // planes
        put16(out, 32);  // bits per pixel
        put32(out, uint32_t(images[i].size()));
        put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::string windowIconHeader(const Picture& picture)
{
    std::string text = "// Made by the icon maker from the program's own frame; do not edit.\n"
                       "#pragma once\n\n#include <cstdint>\n\n";
    text += "constexpr int WINDOW_ICON_SIZE = " + std::to_string(picture.size) + ";\n";
    text += "// 0xAARRGGBB, row by row from the top.\n";
    text += "constexpr uint32_t WINDOW_ICON_PIXELS[] = {";
    char value[24];
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        std::snprintf(
            value, sizeof value, "%s0x%08x,", i % 8 ? " " : "\n    ", unsigned(picture.pixels[i]));
        text += value;
    }
    text += "\n};\n";
    return text;
}

bool writeFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (!out)
        std::fprintf(stderr, "quorvell_icon_maker: cannot write %s\n", path.c_str());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvell_icon_maker <folder>\n");
        return 2;
    }
    std::string folder = argv[1];

    headless::closeAfterFrame(ICON_FRAME);
    static char moduleBase;
    char commandLine[] = "";
    int exitCode
        = WinMain(reinterpret_cast<HINSTANCE>(&moduleBase), nullptr, commandLine, SW_SHOWDEFAULT);
    const headless::Frame& frame = headless::lastFrame();
    if (exitCode != 0 || headless::presentedFrames() != ICON_FRAME) {
        std::fprintf(stderr, "quorvell_icon_maker: the program ended with %d after %u frames\n",
            exitCode, headless::presentedFrames());
        return 1;
    }
    Square square = squareAroundTriangle(frame);
    if (square.side <= 0) {
        std::fprintf(stderr, "quorvell_icon_maker: frame %u is all background\n", ICON_FRAME);
        return 1;
    }

    std::vector<Picture> pictures;
    for (int size : ICON_SIZES) {
        pictures.push_back(scaleDown(frame, square, size));
        std::vector<uint8_t> png = encodePng(pictures.back());
        std::string path = folder + "/quorvell-" + std::to_string(size) + ".png";
        if (png.empty() || !writeFile(path, png.data(), png.size()))
            return 1;
    }
    std::vector<uint8_t> icon = encodeIcon(pictures);
    if (!writeFile(folder + "/quorvell.ico", icon.data(), icon.size()))
        return 1;
    auto window = std::find_if(pictures.begin(), pictures.end(),
        [](const Picture& p) { return p.size == WINDOW_ICON_SIZE; });
    std::string header = windowIconHeader(*window);
    return writeFile(folder + "/quorvell_window_icon.h", header.data(), header.size()) ? 0 : 1;
}
