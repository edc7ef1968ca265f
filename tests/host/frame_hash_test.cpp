// The program's frames have the same bits on every CPU and with every span
// kernel: each frame, at the sizes and frame counts the kept-frame cases
// use, is hashed and compared with the table in frame_hashes.h, made once on
// x86-64. A change meant to change the pictures makes the table again from
// the rows a failing run prints; any other change must leave it as it is.
#include <gtest/gtest.h>
#include <windows.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "frame_hashes.h"
#include "headless_control.h"
#include "host_fixture.h"
#include "span_kernel_control.h"

namespace {

// 64-bit FNV-1a over each pixel's four bytes, lowest first: the same on
// every CPU and word size, which the library's std::hash is not.
uint64_t frameHash(const std::vector<uint32_t>& pixels)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (uint32_t pixel : pixels)
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (pixel >> shift) & 0xFFu;
            hash *= 0x100000001b3u;
        }
    return hash;
}

struct HashCase {
    d3d9::SpanKernel kernel;
    const HashedFrames* expected;
};

void PrintTo(const HashCase& c, std::ostream* out)
{
    *out << d3d9::spanKernelName(c.kernel) << ", " << c.expected->width << " x "
         << c.expected->height;
}

// Every row of the table with every kernel this build has on this CPU.
std::vector<HashCase> hashCases()
{
    std::vector<HashCase> cases;
    for (d3d9::SpanKernel kernel :
        {d3d9::SpanKernel::Avx2, d3d9::SpanKernel::Sse2, d3d9::SpanKernel::Portable})
        if (d3d9::hasSpanKernel(kernel))
            for (const HashedFrames& row : FRAME_HASHES)
                cases.push_back({kernel, &row});
    return cases;
}

// The row as frame_hashes.h writes it.
std::string tableRow(int width, int height, const std::vector<uint64_t>& hashes)
{
    std::string row
        = "    {" + std::to_string(width) + ", " + std::to_string(height) + ",\n        {";
    for (size_t i = 0; i < hashes.size(); ++i) {
        char hash[32];
        std::snprintf(hash, sizeof(hash), "0x%016" PRIx64 "u", hashes[i]);
        row += std::string(i == 0 ? "" : i % 4 == 0 ? ",\n            " : ", ") + hash;
    }
    return row + "}},";
}

// Each case picks a kernel; the next test starts with the best one again.
class FrameHashes : public HostTest, public ::testing::WithParamInterface<HashCase> {
protected:
    void TearDown() override
    {
        d3d9::useBestSpanKernel();
        HostTest::TearDown();
    }
};

TEST_P(FrameHashes, AreThoseOfTheTable)
{
    const HashedFrames& expected = *GetParam().expected;
    ASSERT_TRUE(d3d9::useSpanKernel(GetParam().kernel));
    std::vector<uint64_t> hashes;
    headless::onPresent([&](unsigned, const headless::Frame& f) {
        EXPECT_EQ(f.width, expected.width);
        EXPECT_EQ(f.height, expected.height);
        hashes.push_back(frameHash(f.pixels));
    });
    headless::resizeBeforeFrame(1, expected.width, expected.height);
    headless::closeAfterFrame(unsigned(expected.hashes.size()));
    EXPECT_EQ(runProgram().exitCode, 0);
    EXPECT_EQ(d3d9::spanKernelInUse(), GetParam().kernel);

    ASSERT_EQ(hashes.size(), expected.hashes.size());
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] != expected.hashes[i] && differing++ == 0)
            first = i;
    EXPECT_EQ(differing, 0u) << differing << " of " << hashes.size()
                             << " frames differ from the table, the first frame " << first + 1
                             << "; this run's row:\n"
                             << tableRow(expected.width, expected.height, hashes);
}

INSTANTIATE_TEST_SUITE_P(
    OfTheProgram, FrameHashes, ::testing::ValuesIn(hashCases()), [](const auto& info) {
        return std::string(d3d9::spanKernelName(info.param.kernel)) + "_"
            + std::to_string(info.param.expected->width) + "x"
            + std::to_string(info.param.expected->height);
    });

}  // namespace
