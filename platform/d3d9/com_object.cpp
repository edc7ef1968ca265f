// The bookkeeping every COM object shares: how many are alive, and the
// serials that name them in a trace.
#include "com_object.h"

#include "d3d9_control.h"

namespace d3d9 {

namespace {

unsigned live = 0;
unsigned serials[unsigned(Kind::Count)];

}  // namespace

LiveObject::LiveObject()
{
    ++live;
}

LiveObject::~LiveObject()
{
    --live;
}

unsigned liveObjectCount()
{
    return live;
}

unsigned nextSerial(Kind kind)
{
    return ++serials[unsigned(kind)];
}

void resetSerials()
{
    for (unsigned& serial : serials)
        serial = 0;
}

}  // namespace d3d9
