// A device rendering in software into a back buffer of the size its
// presentation parameters ask for (a zero size takes the window's client
// area), and presenting it through the window system.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "com_object.h"
#include "pipeline.h"
#include "presented_back_buffer.h"
#include "refusal.h"

namespace d3d9 {

class Direct3D9;
class VertexBuffer;

// How a device draws a discard frame, chosen when it is made: kept after a
// whole clear and drawn straight where the frame is shown or read, or each
// triangle into the back buffer at once, which is the reference for the
// first.
enum class FrameDrawing { Kept, AtOnce };

// The way devices made from now on draw, as tests last asked.
FrameDrawing drawingForNewDevices();

class Device final : public ComObject<IDirect3DDevice9> {
public:
    Device(Direct3D9* parent, HWND window, const D3DPRESENT_PARAMETERS& parameters,
        FrameDrawing drawing);
    ~Device() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride,
        const RGNDATA* dirty) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
        IDirect3DVertexBuffer9** buffer, HANDLE* shared) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
        DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetStreamSource(
        UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;

    // The back buffer as drawn so far, for the tests' view.
    Surface& backBuffer() { return backBuffer_; }

private:
    void resetState();
    Refusal resetChecked(D3DPRESENT_PARAMETERS& parameters);
    Refusal bufferRefusal(UINT length, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
        HANDLE* shared) const;
    Refusal clearRefusal(DWORD count, const D3DRECT* rects, DWORD flags) const;
    Refusal drawRefusal(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) const;
    Refusal streamRefusal(UINT stream, IDirect3DVertexBuffer9* buffer, const VertexBuffer* ours,
        UINT offset, UINT stride) const;
    // Black buffers for the swap chain `parameters` asks for, in place of
    // the old ones only if all could be had; throws std::bad_alloc.
    void allocateBuffers(const D3DPRESENT_PARAMETERS& parameters);
    D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state);
    // The failure injected into calls of device frame `frame`, or D3D_OK.
    HRESULT injected(unsigned frame) const;

    Direct3D9* parent_;
    HWND window_;
    D3DPRESENT_PARAMETERS parameters_;
    FrameDrawing drawing_;
    Surface backBuffer_;
    // With D3DSWAPEFFECT_FLIP, the chain's other buffers in the order they
    // become the back buffer, the front buffer last; empty otherwise.
    std::vector<std::vector<uint32_t>> flipChain_;
    PresentedBackBuffer presented_;  // reserved for backBuffer_
    std::array<DWORD, 256> renderStates_;
    // D3DPOOL_DEFAULT buffers alive; each holds this count, which may outlive
    // the device.
    std::shared_ptr<unsigned> defaultPoolBuffers_ = std::make_shared<unsigned>(0);
    D3DMATRIX world_, view_, projection_;
    DWORD fvf_ = 0;
    VertexBuffer* stream_ = nullptr;  // holds a reference while bound
    UINT streamOffset_ = 0;
    UINT streamStride_ = 0;
    bool inScene_ = false;
    unsigned presents_ = 0;  // Present calls so far, failed ones too
    bool lost_ = false;
    unsigned lostChecksLeft_ = 0;
};

}  // namespace d3d9
