/*
 * Puts off a whole-surface clear, and the triangles drawn after it, until the pixels are needed or
 * the keep budget is full. resolve() settles both before fill() or exchange() touches the storage.
 * RowWriter works the pending clear into a triangle's rows.
 */
#include "surface.h"

#include <algorithm>

#include "span_writer.h"

namespace d3d9 {

Surface::Surface(int width, int height, size_t keepBudget)
    : width_(width)
    , height_(height)
    , pixels_(size_t(width) * size_t(height), 0u)
    , keepBudget_(keepBudget)
{
    kept_.reserve(keepBudget);
}

void Surface::drawKept()
{
    // In the order drawn, the first with the clear, as if each had been
    // drawn when it came.
    for (const PreparedTriangle& triangle : kept_)
        rasterise(*this, triangle);
    kept_.clear();
}

const std::vector<uint32_t>& Surface::resolve()
{
    // Triangles first: the fill below would wipe out any drawn after it was due.
    drawKept();
    if (clearPending_) {
        clearPending_ = false;
        fillPixels(pixels_.data(), pixels_.size(), clearColour_);
    }
    return pixels_;
}

void Surface::fill(int left, int top, int right, int bottom, uint32_t colour)
{
    resolve();
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels_.data() + size_t(y) * size_t(width_) + left, right - left, colour);
}

void Surface::exchange(std::vector<uint32_t>& other)
{
    resolve();
    pixels_.swap(other);
}

void Surface::clearLater(uint32_t colour)
{
    // The new clear would cover whatever these draw.
    kept_.clear();
    clearPending_ = true;
    clearColour_ = colour;
}

void Surface::draw(const PreparedTriangle& triangle)
{
    if (clearPending_) {
        if (kept_.size() < keepBudget_) {
            kept_.push_back(triangle);
            return;
        }
        // Earlier triangles go first to hold the draw order; with a budget of 0 there are none.
        drawKept();
    }
    rasterise(*this, triangle);
}

RowWriter::RowWriter(Surface& target)
    : target_(target)
    , unwritten_(target.clearPending_ ? target.pixels_.data() : nullptr)
{
}

RowWriter::~RowWriter()
{
    if (!unwritten_)
        return;
    uint32_t* end = target_.pixels_.data() + target_.pixels_.size();
    fillPixels(unwritten_, size_t(end - unwritten_), target_.clearColour_);
    target_.clearPending_ = false;
}

uint32_t* RowWriter::row(int y, int last)
{
    uint32_t* row = target_.pixels_.data() + size_t(y) * size_t(target_.width_);
    if (unwritten_) {
        // Rows must come top down, or the unsigned count wraps. At width 10, row(2, 6) first
        // clears pixels 0 to 26, then row(3, 4) clears 27 to 34.
        fillPixels(unwritten_, size_t(row + last + 1 - unwritten_), target_.clearColour_);
        unwritten_ = row + last + 1;
    }
    return row;
}

}  // namespace d3d9
