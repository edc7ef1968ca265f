// For tests and benchmarks: which instructions shade the spans of every
// frame. Each kernel gives the same pixels; the best this build has on this
// CPU shades them unless a test or benchmark picks another.
#pragma once

namespace d3d9 {

// Eight lanes in one AVX2 register (x86, where the CPU has AVX2), in two
// SSE2 registers (wherever the compiler offers SSE2), or in plain C++ that
// the compiler vectorises for its own CPU (everywhere).
enum class SpanKernel { Avx2, Sse2, Portable };

// "AVX2", "SSE2", "portable".
const char* spanKernelName(SpanKernel kernel);
// Whether this build has the kernel and this CPU can run it.
bool hasSpanKernel(SpanKernel kernel);
// The kernel that shades spans from now on; false, changing nothing, for one
// this build or CPU lacks.
bool useSpanKernel(SpanKernel kernel);
// Back to the best one there is: AVX2, then SSE2, then the portable one.
void useBestSpanKernel();
SpanKernel spanKernelInUse();

}  // namespace d3d9
