/*
 * Turns one icon resource into an Image, passing PNG data on to decodePng and unpacking a square
 * 32-bit bitmap itself; other data gives no image.
 */
#include "icon_image.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t read32(const std::string& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

}  // namespace

std::optional<Image> decodeIconImage(const std::string& bytes)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return decodePng(bytes);
    // The info header: size 40, width, twice the height, 1 plane, 32 bits, uncompressed.
    if (bytes.size() < 40 || read32(bytes, 0) != 40)
        return std::nullopt;
    int width = int(read32(bytes, 4)), height = int(read32(bytes, 8)) / 2;
    uint16_t bits;
    std::memcpy(&bits, bytes.data() + 14, 2);
    if (width <= 0 || width > 256 || height != width || bits != 32 || read32(bytes, 16) != 0)
        return std::nullopt;
    size_t colourBytes = size_t(width) * height * 4;
    // One mask bit a pixel, each row padded to 4 bytes: a width of 48 gives 79 / 32 = 2 words, so
    // 8 bytes.
    size_t maskBytes = size_t((width + 31) / 32 * 4) * height;
    if (bytes.size() < 40 + colourBytes + maskBytes)
        return std::nullopt;
    Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[size_t(height - 1 - y) * width + x]
                = read32(bytes, 40 + (size_t(y) * width + x) * 4) & 0xFFFFFF;
    return image;
}
