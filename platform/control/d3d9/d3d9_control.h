// For tests: the Direct3D objects still alive, object names that start again
// from #1, a device's back buffer, and faults to inject, each failing as the
// real call fails.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3d9 {

unsigned liveObjectCount();
void resetSerials();

// The back buffer of one of the stand-in's devices as it is now, any clear
// and triangles kept unwritten written first: what has been drawn since the
// last Present over what the swap effect left there (under COPY the frame
// presented, under FLIP the chain's next buffer, under DISCARD whatever it
// held).
const std::vector<uint32_t>& backBufferPixels(IDirect3DDevice9* device);
// The triangles the device's back buffer holds unwritten now, kept after a
// whole clear to be drawn where the frame is shown or read: which way the
// device is drawing its frame. Reads and draws nothing.
size_t keptTriangles(IDirect3DDevice9* device);

// Creation calls that fail from now on: Direct3DCreate9 with a null result,
// the others with the HRESULT given (0 lets them succeed again).
void failDirect3DCreate9(bool fail);
void failCreateDevice(HRESULT result);
void failCreateVertexBuffer(HRESULT result);
void failLock(HRESULT result);
void failUnlock(HRESULT result);

// Every device call made during device frames first to last fails with
// `result`. A device's frame n runs from its (n-1)th Present to its nth.
void failDeviceCalls(unsigned first, unsigned last, HRESULT result);

// The Present of device frame `frame` loses the device. TestCooperativeLevel
// then reports D3DERR_DEVICELOST for `lostChecks` calls, D3DERR_DEVICENOTRESET
// after, until Reset.
void loseDevice(unsigned frame, unsigned lostChecks);

// Whether devices created from now on keep a discard frame's triangles to
// draw them where the frame is shown or read (as they do unless told
// otherwise), or draw each into the back buffer at once; a device keeps the
// way it was made with through a Reset. Both give the same pixels; the
// second is the reference for the first.
void keepFrames(bool keep);
// No faults at all, and frames kept.
void resetFaults();

}  // namespace d3d9
