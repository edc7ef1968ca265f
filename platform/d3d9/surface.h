// A render target's pixels, and a clear of the whole of it that is written
// later, together with the next triangle drawn. Nothing reaches the pixels
// but through pixels(), which writes a pending clear first, or a RowWriter,
// which writes it on its way.
#pragma once

#include <cstdint>
#include <vector>

namespace d3d9 {

class Surface {
public:
    Surface() = default;
    // Black; throws std::bad_alloc.
    Surface(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // X8R8G8B8 with the X byte 0, row by row from the top, a pending clear
    // written. The storage may be exchanged for another of the same size.
    std::vector<uint32_t>& pixels();

    // Clears the whole surface to `colour`, as the next triangle drawn or
    // the next pixels() writes it.
    void clearLater(uint32_t colour);
    bool clearPending() const { return clearPending_; }

private:
    friend class RowWriter;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    bool clearPending_ = false;
    uint32_t clearColour_ = 0;
};

// The rows of one triangle, written in one pass over the surface with a
// pending clear: each row takes one run of the clear colour from the end of
// the last span to the end of its own, and the span is then shaded over it.
// The byte fill writes whole cache lines without reading them first, so the
// span's stores find their lines in the cache; shading straight into lines
// not in the cache costs more than filling the span twice. Whatever the
// triangle leaves is cleared when the writer goes.
class RowWriter {
public:
    explicit RowWriter(Surface& target);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Row `y`, rows from the top, for a span that ends at x = `last`.
    uint32_t* row(int y, int last);

private:
    Surface& target_;
    uint32_t* unwritten_;  // the first pixel the pending clear has not reached; null if none
};

}  // namespace d3d9
