// The present's stretch against the rule it stands for: every
// target pixel takes the source pixel nearest its centre, whatever the
// sizes, shrinking or enlarging, and however the stretch is carried out.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "nearest_stretch.h"

namespace {

struct Size {
    int width, height;
};

// Every source pixel distinct, so that any wrong sample shows.
std::vector<uint32_t> numbered(Size s)
{
    std::vector<uint32_t> pixels(size_t(s.width) * size_t(s.height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(i);
    return pixels;
}

// The first target pixel that is not the source pixel under its centre,
// with the centre's position worked out in exact rationals.
::testing::AssertionResult samplesCentres(
    const std::vector<uint32_t>& source, Size from, const std::vector<uint32_t>& target, Size to)
{
    for (int y = 0; y < to.height; ++y) {
        // (y + 1/2) * from / to, rounded down
        int64_t sy = (int64_t(2 * y + 1) * from.height) / (int64_t(2) * to.height);
        for (int x = 0; x < to.width; ++x) {
            int64_t sx = (int64_t(2 * x + 1) * from.width) / (int64_t(2) * to.width);
            uint32_t expected = source[size_t(sy) * size_t(from.width) + size_t(sx)];
            uint32_t got = target[size_t(y) * size_t(to.width) + size_t(x)];
            if (got != expected)
                return ::testing::AssertionFailure()
                    << "at (" << x << ", " << y << ") expected source (" << sx << ", " << sy
                    << "), got pixel " << got;
        }
    }
    return ::testing::AssertionSuccess();
}

struct StretchCase {
    Size from, to;
};

// `source` stretched by `stretch` into rows `pitch` pixels apart, a pitch
// wider than the target as a window's own pixels may have, and back to
// rows of the target's width; the padding must be left alone.
std::vector<uint32_t> stretched(d3d9::NearestStretch& stretch, const std::vector<uint32_t>& source,
    const StretchCase& c, size_t padding)
{
    const size_t pitch = size_t(c.to.width) + padding;
    std::vector<uint32_t> rows(pitch * size_t(c.to.height), 0xDEADBEEFu);
    stretch.plan(c.from.width, c.from.height, c.to.width, c.to.height);
    stretch.apply(d3d9::PixelRect{source.data(), c.from.width, c.from.height}, rows.data(), pitch);
    std::vector<uint32_t> target;
    for (int y = 0; y < c.to.height; ++y) {
        auto row = rows.begin() + std::ptrdiff_t(size_t(y) * pitch);
        target.insert(target.end(), row, row + c.to.width);
        for (auto pad = row + c.to.width; pad != row + std::ptrdiff_t(pitch); ++pad)
            EXPECT_EQ(*pad, 0xDEADBEEFu) << "padding of row " << y;
    }
    return target;
}

TEST(NearestStretch, EveryTargetPixelTakesTheSourcePixelUnderItsCentre)
{
    const StretchCase cases[] = {
        {{800, 600}, {792, 573}},  // the program's own window: long runs, rows dropped
        {{800, 600}, {400, 300}},  // halving: every other column and row
        {{800, 600}, {1600, 1200}},  // doubling: pixels and rows repeated
        {{800, 600}, {3840, 2160}},  // enlarging by a ratio that is not whole
        {{800, 600}, {801, 599}},  // one column repeated, one row dropped
        {{800, 600}, {1, 1}}, {{800, 600}, {3, 1000}}, {{800, 600}, {123, 457}},
        {{7, 5}, {800, 600}}, {{1, 1}, {5, 3}},
        {{2000000, 1}, {792, 573}},  // (2x + 1) * width overflows 32 bits
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.width << "x" << c.from.height << " over "
                                          << c.to.width << "x" << c.to.height);
        std::vector<uint32_t> source = numbered(c.from);
        d3d9::NearestStretch stretch;
        for (size_t padding : {0, 5})
            EXPECT_TRUE(
                samplesCentres(source, c.from, stretched(stretch, source, c, padding), c.to))
                << "padding " << padding;
    }
}

// One stretch kept across presents of changing sizes, as a device keeps
// it, builds its tables again whenever either size changes.
TEST(NearestStretch, SizesChangingBetweenCallsUseTheirOwnTables)
{
    const StretchCase sequence[] = {
        {{800, 600}, {792, 573}}, {{800, 600}, {400, 300}}, {{800, 600}, {792, 573}},
        {{640, 480}, {792, 573}}, {{640, 480}, {792, 600}},
        {{640, 600}, {792, 600}},  // the source's height alone
        {{640, 600}, {792, 601}},  // the target's height alone
        {{641, 600}, {792, 601}},  // the source's width alone
    };
    d3d9::NearestStretch stretch;
    for (const StretchCase& c : sequence) {
        SCOPED_TRACE(::testing::Message() << c.from.width << "x" << c.from.height << " over "
                                          << c.to.width << "x" << c.to.height);
        std::vector<uint32_t> source = numbered(c.from);
        EXPECT_TRUE(samplesCentres(source, c.from, stretched(stretch, source, c, 0), c.to));
    }
}

// A plan that cannot have its memory leaves the tables of the last pair:
// planned again for that pair, which it takes as already there, the stretch
// still samples it right. Each allocation of the new plan is failed in turn.
TEST(NearestStretch, APlanThatFailsForMemoryKeepsTheLastTables)
{
    const StretchCase last{{800, 600}, {792, 573}}, next{{640, 480}, {1024, 768}};
    std::vector<uint32_t> source = numbered(last.from);
    unsigned failed = 0;
    for (unsigned n = 1;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        d3d9::NearestStretch stretch;
        stretch.plan(last.from.width, last.from.height, last.to.width, last.to.height);
        allocation::failNth(n);
        bool threw = false;
        try {
            stretch.plan(next.from.width, next.from.height, next.to.width, next.to.height);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        bool nthFailed = allocation::failed();
        allocation::stop();
        EXPECT_EQ(threw, nthFailed);
        if (!nthFailed)
            break;  // past the plan's last allocation
        ++failed;
        EXPECT_EQ(stretch.targetWidth(), last.to.width);
        EXPECT_EQ(stretch.targetHeight(), last.to.height);
        EXPECT_TRUE(
            samplesCentres(source, last.from, stretched(stretch, source, last, 0), last.to));
    }
    EXPECT_GE(failed, 1u) << "the plan allocated nothing that could fail";
}

}  // namespace
