// Arguments decoded from a fuzzer's input: any value at all, but with the
// values a caller most often gets wrong (zero, the limits, sign bits, the
// documented constants) reachable in one byte, so that the fuzzer finds the
// interesting calls quickly.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : in_(data, size)
    {
    }

    bool empty() { return in_.remaining_bytes() == 0; }
    uint8_t byte() { return in_.ConsumeIntegral<uint8_t>(); }
    bool flag() { return in_.ConsumeBool(); }
    // One of `n` choices, 0 to n - 1.
    size_t choose(size_t n) { return n ? in_.ConsumeIntegralInRange<size_t>(0, n - 1) : 0; }

    // A DWORD: half the time one of `likely` or an edge value, else any.
    uint32_t dword(std::initializer_list<uint32_t> likely = {})
    {
        static const uint32_t edges[] = {0, 1, 2, 3, 4, 0x7F, 0xFF, 0x100, 0x7FFFFFFF, 0x80000000,
            0xAAAAAAAA, 0xFFFFFFFE, 0xFFFFFFFF};
        uint8_t pick = byte();
        if (pick < 0x80 && likely.size() && pick % 2 == 0)
            return likely.begin()[(pick / 2) % likely.size()];
        if (pick < 0x80)
            return edges[pick % (sizeof(edges) / sizeof(edges[0]))];
        return in_.ConsumeIntegral<uint32_t>();
    }
    int32_t integer(std::initializer_list<uint32_t> likely = {}) { return int32_t(dword(likely)); }

    // A float: small values, the awkward ones (zero of either sign,
    // infinities, NaN, the largest and smallest) or any bit pattern.
    float real()
    {
        static const uint32_t awkward[] = {0x00000000, 0x80000000, 0x3F800000, 0xBF800000,
            0x7F800000, 0xFF800000, 0x7FC00000, 0x7F7FFFFF, 0x00800000, 0x00000001, 0x3F000000,
            0x40A00000, 0x501502F9 /* 1e10 */, 0x7149F2CA /* 1e30 */};
        uint8_t pick = byte();
        uint32_t bits;
        if (pick < 0x40)
            bits = awkward[pick % (sizeof(awkward) / sizeof(awkward[0]))];
        else if (pick < 0xC0) {
            float small = float(int8_t(byte())) / 16.0f;
            std::memcpy(&bits, &small, 4);
        } else
            bits = in_.ConsumeIntegral<uint32_t>();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }

    std::vector<uint8_t> bytes(size_t n) { return in_.ConsumeBytes<uint8_t>(n); }

private:
    FuzzedDataProvider in_;
};
