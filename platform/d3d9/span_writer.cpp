#include "span_writer.h"

#include <algorithm>
#include <cstring>

#include "span_kernel_control.h"

// The kernels this compiler can build: SSE2 wherever it offers it (every
// x86-64 compiler, and others that map SSE2 onto their own vectors), AVX2 on
// x86 alone, chosen when the CPU has it; the portable one everywhere.
#if defined(__SSE2__)
#define QUORVELL_SSE2_KERNEL 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#define QUORVELL_AVX2_KERNEL 1
#include <immintrin.h>
#endif
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace d3d9 {

// A span is shaded eight pixels at a time. Lane j (0 to 7) starts at the
// span's first pixel plus j steps along x and moves on by eight steps each
// time, one float addition, so that each lane's sums are the same whether
// the eight lanes are one register, two or eight floats. Each kernel then
// takes, per pixel, one IEEE division, three products and a rounding to the
// nearest integer, ties to even: nothing a compiler may fuse or reorder, so
// a frame has the same bits on every CPU.

SpanPlanes::SpanPlanes(const Plane (&from)[4])
{
    for (int k = 0; k < 4; ++k) {
        planes[k] = from[k];
        for (int j = 0; j < 8; ++j)
            laneOffset[k][j] = float(j) * float(from[k].dx);
        step[k] = float(8 * from[k].dx);
    }
}

#define QUORVELL_INLINE __attribute__((always_inline)) inline

namespace {

// Four floats, or four 32-bit integers, in a vector of the compiler's own,
// which it maps onto the CPU's (NEON, SSE2, WebAssembly's SIMD) or onto
// plain registers where there is none. A cast between the two keeps the bits.
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Ints __attribute__((vector_size(16)));

QUORVELL_INLINE Floats splat(float f)
{
    return Floats{f, f, f, f};
}

// Four channels as the SSE2 kernel makes them: the nearest integer, ties to
// even, clamped to 0..255 as its saturating packs do; a value no 32-bit
// integer holds (NaN among them) converts there to the most negative one,
// which packs to 0, however large it was.
QUORVELL_INLINE Ints channelBytes(Floats v)
{
    Ints kept = (v > splat(0.0f)) & (v < splat(2147483648.0f));
    Floats low = Floats(Ints(v) & kept);
    Floats clamped = low < splat(255.0f) ? low : splat(255.0f);
    // With 2^23 added, a float of 0 to 255 is rounded to an integer, ties to
    // even, which its low bits then hold.
    return Ints(clamped + splat(8388608.0f)) & 0xFF;
}

// Each channel over w times w, of four lanes.
struct FourLanes {
    Floats value[4];
};

QUORVELL_INLINE Ints shadeFourLanes(const FourLanes& v)
{
    Floats w = splat(1.0f) / v.value[3];
    return channelBytes(v.value[0] * w) | channelBytes(v.value[1] * w) << 8
        | channelBytes(v.value[2] * w) << 16;
}

// The eight lanes in two vectors, as the SSE2 kernel has them, in plain C++
// for any CPU.
void shadeSpanPortable(uint32_t* out, int count, const SpanPlanes& planes, int x, int y)
{
    FourLanes low, high;  // lanes 0 to 3 and 4 to 7
    Floats step[4];
    for (int k = 0; k < 4; ++k) {
        Floats start = splat(float(planes.planes[k].at(x, y))), offset[2];
        std::memcpy(offset, planes.laneOffset[k], sizeof(offset));
        low.value[k] = start + offset[0];
        high.value[k] = start + offset[1];
        step[k] = splat(planes.step[k]);
    }
    int i = 0;
    for (; count - i >= 8; i += 8) {
        Ints pixels[2] = {shadeFourLanes(low), shadeFourLanes(high)};
        std::memcpy(out + i, pixels, sizeof(pixels));
        for (int k = 0; k < 4; ++k) {
            low.value[k] += step[k];
            high.value[k] += step[k];
        }
    }
    if (count > i) {  // the last one to seven pixels
        Ints pixels[2] = {shadeFourLanes(low), shadeFourLanes(high)};
        std::memcpy(out + i, pixels, size_t(count - i) * sizeof(uint32_t));
    }
}

// Source pixels [first, last] of row y into the target columns that take
// them, each group of eight lanes stepped as shadeSpanPortable steps it and
// shaded only where a target column takes one of its pixels.
void shadeSampledSpanPortable(uint32_t* out, int first, int last, const SpanPlanes& planes, int y,
    const ColumnSampling& sampling)
{
    const int* columns = sampling.columns;
    int t = sampling.firstTargets[first];
    const int end = sampling.firstTargets[last + 1];
    if (t >= end)
        return;
    FourLanes low, high;
    Floats step[4];
    for (int k = 0; k < 4; ++k) {
        Floats start = splat(float(planes.planes[k].at(first, y))), offset[2];
        std::memcpy(offset, planes.laneOffset[k], sizeof(offset));
        low.value[k] = start + offset[0];
        high.value[k] = start + offset[1];
        step[k] = splat(planes.step[k]);
    }
    for (int g = first; t < end; g += 8) {
        const int groupEnd = sampling.firstTargets[std::min(g + 8, last + 1)];
        if (t < groupEnd) {
            uint32_t lanes[8];
            Ints pixels[2] = {shadeFourLanes(low), shadeFourLanes(high)};
            std::memcpy(lanes, pixels, sizeof(lanes));
            for (; t < groupEnd; ++t)
                out[t] = lanes[columns[t] - g];
        }
        for (int k = 0; k < 4; ++k) {
            low.value[k] += step[k];
            high.value[k] += step[k];
        }
    }
}

#if QUORVELL_SSE2_KERNEL
// b, g, r over w and 1/w of four lanes.
struct Lanes {
    __m128 value[4];
};

struct Span {
    Lanes low, high;  // lanes 0 to 3 and 4 to 7
    __m128 step[4];  // eight pixels along x
};

Span startSpan(const SpanPlanes& planes, int x, int y)
{
    Span s;
    for (int k = 0; k < 4; ++k) {
        __m128 start = _mm_set1_ps(float(planes.planes[k].at(x, y)));
        s.low.value[k] = _mm_add_ps(start, _mm_load_ps(planes.laneOffset[k]));
        s.high.value[k] = _mm_add_ps(start, _mm_load_ps(planes.laneOffset[k] + 4));
        s.step[k] = _mm_set1_ps(planes.step[k]);
    }
    return s;
}

// Channels b, g and r of four pixels, rounded to integers, to X8R8G8B8
// pixels: packing with saturation clamps each to 0..255 on the way, as a
// clamp before rounding would.
QUORVELL_INLINE __m128i packPixels(__m128i b, __m128i g, __m128i r)
{
    // b0..b3 r0..r3 g0..g3 0..0, then b0 g0 b1 g1 .. r0 0 r1 0 .., then b0 g0 r0 0 b1 ..
    __m128i bytes
        = _mm_packus_epi16(_mm_packs_epi32(b, r), _mm_packs_epi32(g, _mm_setzero_si128()));
    __m128i pairs = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 8));
    return _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
}

// _mm_cvtps_epi32: each lane to the nearest integer, ties to even, and
// 0x80000000 where no int holds it. WebAssembly's mapping of it rounds one
// lane at a time; its own SIMD has both steps.
QUORVELL_INLINE __m128i roundToInt(__m128 v)
{
#ifdef __wasm_simd128__
    v128_t nearest = wasm_f32x4_nearest(v);
    v128_t inRange = wasm_v128_and(wasm_f32x4_ge(nearest, wasm_f32x4_splat(-2147483648.0f)),
        wasm_f32x4_lt(nearest, wasm_f32x4_splat(2147483648.0f)));
    return wasm_v128_bitselect(
        wasm_i32x4_trunc_sat_f32x4(nearest), wasm_i32x4_splat(INT32_MIN), inRange);
#else
    return _mm_cvtps_epi32(v);
#endif
}

// Each channel over w times w, the quotient of two affine functions.
QUORVELL_INLINE __m128i shadeFour(const Lanes& v)
{
    __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), v.value[3]);
    return packPixels(roundToInt(_mm_mul_ps(v.value[0], w)), roundToInt(_mm_mul_ps(v.value[1], w)),
        roundToInt(_mm_mul_ps(v.value[2], w)));
}

QUORVELL_INLINE void advance(Lanes& v, const __m128 (&step)[4])
{
    for (int k = 0; k < 4; ++k)
        v.value[k] = _mm_add_ps(v.value[k], step[k]);
}

QUORVELL_INLINE void storeFirst(uint32_t* out, __m128i pixels, int count)  // count 1 to 4
{
    alignas(16) uint32_t four[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(four), pixels);
    for (int k = 0; k < count; ++k)
        out[k] = four[k];
}

// The last one to seven pixels of a span.
QUORVELL_INLINE void shadeTail(uint32_t* out, int count, const Span& s)
{
    if (count > 0)
        storeFirst(out, shadeFour(s.low), count < 4 ? count : 4);
    if (count > 4)
        storeFirst(out + 4, shadeFour(s.high), count - 4);
}

void shadeSpanSse2(uint32_t* out, int count, const SpanPlanes& planes, int x, int y)
{
    Span s = startSpan(planes, x, y);
    int i = 0;
    for (; count - i >= 8; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), shadeFour(s.low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), shadeFour(s.high));
        advance(s.low, s.step);
        advance(s.high, s.step);
    }
    shadeTail(out + i, count - i, s);
}

// Lanes 0, 2, 4 and 6 of a span's eight (or 1, 3, 5 and 7 where `odd`).
template <bool odd> QUORVELL_INLINE Lanes everyOtherLane(const Span& s)
{
    Lanes taken;
    for (int k = 0; k < 4; ++k)
        taken.value[k] = _mm_shuffle_ps(s.low.value[k], s.high.value[k],
            odd ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0));
    return taken;
}

// Target columns [t, end) of a stretch that takes every other source
// column, the first from lane 0 of the span's first eight (1 where `odd`).
template <bool odd> QUORVELL_INLINE void shadeEveryOtherSse2(uint32_t* out, int t, int end, Span& s)
{
    for (; t < end; t += 4) {
        __m128i pixels = shadeFour(everyOtherLane<odd>(s));
        if (end - t >= 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t), pixels);
        else
            storeFirst(out + t, pixels, end - t);
        advance(s.low, s.step);
        advance(s.high, s.step);
    }
}

void shadeSampledSpanSse2(uint32_t* out, int first, int last, const SpanPlanes& planes, int y,
    const ColumnSampling& sampling)
{
    const int* columns = sampling.columns;
    int t = sampling.firstTargets[first];
    const int end = sampling.firstTargets[last + 1];
    if (t >= end)
        return;
    Span s = startSpan(planes, first, y);
    if (sampling.everyOther) {
        // The first target column takes the span's first source column or
        // the one after it, and each next one two further on.
        if (columns[t] == first)
            shadeEveryOtherSse2<false>(out, t, end, s);
        else
            shadeEveryOtherSse2<true>(out, t, end, s);
        return;
    }
    // t is always the first target column that takes source column g or
    // one right of it.
    for (int g = first; t < end;) {
        // Whole groups of eight that go to consecutive target columns are
        // stored as shadeSpan stores them, shifted by the columns dropped.
        const int straight = std::min(sampling.straightEnd[g], last + 1);
        if (straight - g >= 8) {
            uint32_t* shifted = out + (t - g);
            for (; straight - g >= 8; g += 8) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(shifted + g), shadeFour(s.low));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(shifted + g + 4), shadeFour(s.high));
                advance(s.low, s.step);
                advance(s.high, s.step);
            }
            t = sampling.firstTargets[g];
            continue;
        }
        // Otherwise each target column from its lane.
        const int groupEnd = sampling.firstTargets[std::min(g + 8, last + 1)];
        if (t < groupEnd) {
            alignas(16) uint32_t lanes[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), shadeFour(s.low));
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), shadeFour(s.high));
            for (; t < groupEnd; ++t)
                out[t] = lanes[columns[t] - g];
        }
        advance(s.low, s.step);
        advance(s.high, s.step);
        g += 8;
    }
}
#endif

#if QUORVELL_AVX2_KERNEL
#define QUORVELL_AVX2 __attribute__((target("avx2"), always_inline)) inline

// packPixels on each half.
QUORVELL_AVX2 __m256i shadeEight(const __m256 (&v)[4])
{
    __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), v[3]);
    auto channel = [w](__m256 overW) __attribute__((target("avx2")))
    {
        return _mm256_cvtps_epi32(_mm256_mul_ps(overW, w));
    };
    __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(channel(v[0]), channel(v[2])),
        _mm256_packs_epi32(channel(v[1]), _mm256_setzero_si256()));
    __m256i pairs = _mm256_unpacklo_epi8(bytes, _mm256_srli_si256(bytes, 8));
    return _mm256_unpacklo_epi16(pairs, _mm256_srli_si256(pairs, 8));
}

// The eight lanes in one register each.
__attribute__((target("avx2"))) void shadeSpanAvx2(
    uint32_t* out, int count, const SpanPlanes& planes, int x, int y)
{
    __m256 v[4], step[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_add_ps(
            _mm256_set1_ps(float(planes.planes[k].at(x, y))), _mm256_load_ps(planes.laneOffset[k]));
        step[k] = _mm256_set1_ps(planes.step[k]);
    }
    int i = 0;
    for (; count - i >= 8; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), shadeEight(v));
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_add_ps(v[k], step[k]);
    }
    // The last one to seven pixels: all eight lanes shaded, those past the
    // span's end masked off the store.
    if (count > i) {
        __m256i keep = _mm256_cmpgt_epi32(
            _mm256_set1_epi32(count - i), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out + i), keep, shadeEight(v));
    }
}

// Lanes 0, 2, 4 and 6 of `a` then of `b` (1, 3, 5 and 7 where `odd`),
// in that order: each half's pairs picked, then the halves' pairs put in
// order.
template <bool odd> QUORVELL_AVX2 __m256 everyOtherLane(__m256 a, __m256 b)
{
    __m256 pairs = _mm256_shuffle_ps(a, b, odd ? _MM_SHUFFLE(3, 1, 3, 1) : _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_castpd_ps(
        _mm256_permute4x64_pd(_mm256_castps_pd(pairs), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Target columns [t, end) of a stretch that takes every other source
// column, eight from each sixteen source pixels.
template <bool odd> QUORVELL_AVX2 void shadeEveryOtherAvx2(
    uint32_t* out, int t, int end, __m256 (&v)[4], const __m256 (&step)[4])
{
    for (; t < end; t += 8) {
        __m256 taken[4];
        for (int k = 0; k < 4; ++k) {
            __m256 a = v[k], b = _mm256_add_ps(a, step[k]);
            v[k] = _mm256_add_ps(b, step[k]);
            taken[k] = everyOtherLane<odd>(a, b);
        }
        __m256i pixels = shadeEight(taken);
        if (end - t >= 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), pixels);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out + t),
                _mm256_cmpgt_epi32(
                    _mm256_set1_epi32(end - t), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)),
                pixels);
    }
}

__attribute__((target("avx2"))) void shadeSampledSpanAvx2(uint32_t* out, int first, int last,
    const SpanPlanes& planes, int y, const ColumnSampling& sampling)
{
    const int* columns = sampling.columns;
    int t = sampling.firstTargets[first];
    const int end = sampling.firstTargets[last + 1];
    if (t >= end)
        return;
    __m256 v[4], step[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = _mm256_add_ps(_mm256_set1_ps(float(planes.planes[k].at(first, y))),
            _mm256_load_ps(planes.laneOffset[k]));
        step[k] = _mm256_set1_ps(planes.step[k]);
    }
    if (sampling.everyOther) {
        if (columns[t] == first)
            shadeEveryOtherAvx2<false>(out, t, end, v, step);
        else
            shadeEveryOtherAvx2<true>(out, t, end, v, step);
        return;
    }
    if (sampling.narrower) {
        for (int g = first; t < end;) {
            // Whole groups of eight that go to consecutive target columns
            // are stored as shadeSpan stores them, shifted by the columns
            // dropped before them.
            const int straight = std::min(sampling.straightEnd[g], last + 1);
            uint32_t* shifted = out + (t - g);
            for (; straight - g >= 8; g += 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(shifted + g), shadeEight(v));
                for (int k = 0; k < 4; ++k)
                    v[k] = _mm256_add_ps(v[k], step[k]);
            }
            t = sampling.firstTargets[g];
            if (t >= end)
                return;
            // Any other eight go to the next target columns that take them,
            // picked by their lanes; a store's columns past the eight's own
            // are written again by the next eight's, and none past the span's.
            __m256i lane = _mm256_sub_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + t)),
                _mm256_set1_epi32(g));
            __m256i pixels = _mm256_permutevar8x32_epi32(shadeEight(v), lane);
            if (end - t >= 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t), pixels);
            else
                _mm256_maskstore_epi32(reinterpret_cast<int*>(out + t),
                    _mm256_cmpgt_epi32(
                        _mm256_set1_epi32(end - t), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)),
                    pixels);
            for (int k = 0; k < 4; ++k)
                v[k] = _mm256_add_ps(v[k], step[k]);
            g += 8;
            t = sampling.firstTargets[std::min(g, last + 1)];
        }
        return;
    }
    for (int g = first; t < end;) {
        const int straight = std::min(sampling.straightEnd[g], last + 1);
        if (straight - g >= 8) {
            uint32_t* shifted = out + (t - g);
            for (; straight - g >= 8; g += 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(shifted + g), shadeEight(v));
                for (int k = 0; k < 4; ++k)
                    v[k] = _mm256_add_ps(v[k], step[k]);
            }
            t = sampling.firstTargets[g];
            continue;
        }
        const int groupEnd = sampling.firstTargets[std::min(g + 8, last + 1)];
        if (t < groupEnd) {
            __m256i pixels = shadeEight(v);
            // Enlarging: eight target columns at a time from the eight
            // pixels, each by its lane.
            const __m256i from = _mm256_set1_epi32(g);
            for (; groupEnd - t >= 8; t += 8) {
                __m256i lane = _mm256_sub_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + t)), from);
                _mm256_storeu_si256(
                    reinterpret_cast<__m256i*>(out + t), _mm256_permutevar8x32_epi32(pixels, lane));
            }
            alignas(32) uint32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), pixels);
            for (; t < groupEnd; ++t)
                out[t] = lanes[columns[t] - g];
        }
        for (int k = 0; k < 4; ++k)
            v[k] = _mm256_add_ps(v[k], step[k]);
        g += 8;
    }
}

#undef QUORVELL_AVX2
#endif
#undef QUORVELL_INLINE

// The kernel's routine, or null where this build has none.
SpanShader shaderOf(SpanKernel kernel)
{
    switch (kernel) {
#if QUORVELL_AVX2_KERNEL
    case SpanKernel::Avx2: return shadeSpanAvx2;
#endif
#if QUORVELL_SSE2_KERNEL
    case SpanKernel::Sse2: return shadeSpanSse2;
#endif
    case SpanKernel::Portable: return shadeSpanPortable;
    default: return nullptr;
    }
}

bool cpuHas(SpanKernel kernel)
{
#if QUORVELL_AVX2_KERNEL
    if (kernel == SpanKernel::Avx2) {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
#endif
    return shaderOf(kernel) != nullptr;
}

SpanKernel bestKernel()
{
    for (SpanKernel k : {SpanKernel::Avx2, SpanKernel::Sse2})
        if (cpuHas(k))
            return k;
    return SpanKernel::Portable;
}

SpanKernel inUse = bestKernel();
SpanShader shader = shaderOf(inUse);

// The same kernel's sampled routine.
SampledSpanShader sampledShaderOf(SpanKernel kernel)
{
    switch (kernel) {
#if QUORVELL_AVX2_KERNEL
    case SpanKernel::Avx2: return shadeSampledSpanAvx2;
#endif
#if QUORVELL_SSE2_KERNEL
    case SpanKernel::Sse2: return shadeSampledSpanSse2;
#endif
    case SpanKernel::Portable: return shadeSampledSpanPortable;
    default: return nullptr;
    }
}

SampledSpanShader sampledShader = sampledShaderOf(inUse);

}  // namespace

SpanShader spanShader(SpanKernel kernel)
{
    return cpuHas(kernel) ? shaderOf(kernel) : nullptr;
}

SampledSpanShader sampledSpanShader(SpanKernel kernel)
{
    return cpuHas(kernel) ? sampledShaderOf(kernel) : nullptr;
}

const char* spanKernelName(SpanKernel kernel)
{
    switch (kernel) {
    case SpanKernel::Avx2: return "AVX2";
    case SpanKernel::Sse2: return "SSE2";
    case SpanKernel::Portable: return "portable";
    }
    return "?";
}

bool hasSpanKernel(SpanKernel kernel)
{
    return cpuHas(kernel);
}

bool useSpanKernel(SpanKernel kernel)
{
    if (!cpuHas(kernel))
        return false;
    inUse = kernel;
    shader = shaderOf(kernel);
    sampledShader = sampledShaderOf(kernel);
    return true;
}

void useBestSpanKernel()
{
    useSpanKernel(bestKernel());
}

SpanKernel spanKernelInUse()
{
    return inUse;
}

void shadeSpan(uint32_t* out, int count, const SpanPlanes& planes, int x, int y)
{
    shader(out, count, planes, x, y);
}

void shadeSampledSpan(uint32_t* out, int first, int last, const SpanPlanes& planes, int y,
    const ColumnSampling& sampling)
{
    sampledShader(out, first, last, planes, y, sampling);
}

void fillPixels(uint32_t* out, size_t count, uint32_t colour)
{
    // A colour of four equal bytes, black above all, is a byte fill: the C
    // library's is tuned to the machine (whole cache lines written without
    // reading them first, and past the cache for large runs).
    if (colour == (colour & 0xFFu) * 0x01010101u)
        std::memset(out, int(colour & 0xFFu), count * sizeof(uint32_t));
    else
        std::fill(out, out + count, colour);
}

}  // namespace d3d9
