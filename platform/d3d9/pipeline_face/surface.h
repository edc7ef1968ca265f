// A render target's pixels, a clear of the whole of it that is written
// later, and, after such a clear, the triangles drawn since, kept to be
// drawn where the frame is shown or when the pixels are read. The surface
// owns its pixels and what is pending on them: a reader calls resolve(),
// which writes what is pending first, and the only writers are the
// surface's own calls and the RowWriter a triangle is drawn through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasteriser.h"

namespace d3d9 {

// Triangles a discard frame keeps unwritten after a whole clear, to draw
// them straight at the size the frame is shown. Past that many in one frame
// the back buffer is written, and each later triangle as it comes.
constexpr size_t MAX_KEPT_TRIANGLES = 64;

class Surface {
public:
    Surface() = default;
    // Black, keeping up to `keepBudget` triangles after a whole clear
    // unwritten (0: each is drawn at once); throws std::bad_alloc.
    Surface(int width, int height, size_t keepBudget = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    // X8R8G8B8 with the X byte 0, row by row from the top, once everything
    // pending is written: the one way to read them.
    const std::vector<uint32_t>& resolve();
    // Pixels [left, right) x [top, bottom), within the surface, of `colour`
    // now, over what is pending written first.
    void fill(int left, int top, int right, int bottom, uint32_t colour);
    // What is pending written, and then the pixels exchanged for `other`,
    // as many: a flip chain's next buffer.
    void exchange(std::vector<uint32_t>& other);

    // Clears the whole surface to `colour`: what was drawn or kept before is
    // gone, and the clear is written with the next triangle drawn or when
    // the pixels are read.
    void clearLater(uint32_t colour);
    // Draws `triangle`, or keeps it after a pending clear while the budget
    // lasts; past it, what is kept is drawn and so is every triangle until
    // the next clear.
    void draw(const PreparedTriangle& triangle);
    bool clearPending() const { return clearPending_; }

    // While the clear is pending, it and the triangles kept after it are
    // the whole frame, which can be drawn from them at another size
    // (frame_composer.h).
    uint32_t clearColour() const { return clearColour_; }
    const std::vector<PreparedTriangle>& keptTriangles() const { return kept_; }

private:
    friend class RowWriter;
    void drawKept();

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
    bool clearPending_ = false;
    uint32_t clearColour_ = 0;
    size_t keepBudget_ = 0;
    std::vector<PreparedTriangle> kept_;  // capacity keepBudget_, so keeping allocates nothing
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
