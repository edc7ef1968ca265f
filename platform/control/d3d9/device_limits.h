// The largest requests this device accepts, stated as a real device's caps
// state its own. Anything larger is refused before any memory is touched.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3d9 {

// Back buffers of one swap chain, as Direct3D 9 allows them.
constexpr UINT MAX_BACK_BUFFER_COUNT = 3;
// Back-buffer width and height each: 8192 x 8192 is 256 MiB of pixels.
constexpr UINT MAX_BACK_BUFFER_SIZE = 8192;
// Bytes of a device's swap chain, every buffer of it: a FLIP chain of four
// 8192 x 8192 buffers would be 1 GiB.
constexpr uint64_t MAX_SWAP_CHAIN_BYTES = 512u << 20;
// Bytes in one vertex buffer.
constexpr UINT MAX_VERTEX_BUFFER_LENGTH = 64u << 20;
// Bytes between vertices of a stream, and primitives in one draw: the caps
// Wine's d3d9 reports (MaxStreamStride, MaxPrimitiveCount). No vertex buffer
// within the length above holds that many triangles, so a draw's range is
// refused before its count is; the count stays a cap as the device states it.
constexpr UINT MAX_STREAM_STRIDE = 1024;
constexpr UINT MAX_PRIMITIVE_COUNT = 0x555555;

}  // namespace d3d9
