/*
 * Holds one process-wide record of the failures asked for, which the setters write and the
 * Direct3D objects read through faults(). Nothing here clears a setting after use; it stays until
 * overwritten or reset.
 */
#include "faults.h"

#include "d3d9_control.h"

namespace d3d9 {

Faults& faults()
{
    static Faults f;
    return f;
}

void failDirect3DCreate9(bool fail)
{
    faults().direct3DCreate9 = fail;
}

void failCreateDevice(HRESULT result)
{
    faults().createDevice = result;
}

void failCreateVertexBuffer(HRESULT result)
{
    faults().createVertexBuffer = result;
}

void failLock(HRESULT result)
{
    faults().lock = result;
}

void failUnlock(HRESULT result)
{
    faults().unlock = result;
}

void failDeviceCalls(unsigned first, unsigned last, HRESULT result)
{
    faults().failFirst = first;
    faults().failLast = last;
    faults().deviceCalls = result;
}

void loseDevice(unsigned frame, unsigned lostChecks)
{
    faults().loseAtFrame = frame;
    faults().lostChecks = lostChecks;
}

void resetFaults()
{
    faults() = Faults{};
    // The drawing mode is kept outside Faults, so it needs its own reset.
    keepFrames(true);
}

}  // namespace d3d9
