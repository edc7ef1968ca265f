// Pictures as the tests read them: 0x00RRGGBB pixels, row by row from the top.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Where the pure colours of the triangle and the black background are.
struct ColourRegion {
    long count = 0;
    double centreX = 0;  // mean position, in pixels
    double centreY = 0;
};

struct ColourSummary {
    ColourRegion black, red, green, blue;
    long total = 0;
};

// A pixel is counted as a pure colour when that channel is above 200 and the
// others are below 60, and as black when every channel is below 16.
ColourSummary summarizeColours(const Image& image);

// "black 93.1%, red 1520 px about (412, 388), green none, ...": what a
// failing picture check saw.
std::string describeColours(const ColourSummary& summary);

// How many pixels differ at all between two pictures of the same size.
long countDifferingPixels(const Image& a, const Image& b);

bool writePng(const std::string& path, const Image& image);

// A PNG's pixels (alpha dropped), or nothing when it does not decode.
std::optional<Image> decodePng(const std::string& bytes);
std::optional<Image> readPng(const std::string& path);

// Why a small picture is not the triangle on black ("" when it is): it must
// have the black background at its corners, the triangle over at least a
// tenth of it, and somewhere each of red, green and blue clearly above the
// other two channels.
std::string triangleIconProblem(const Image& image);
