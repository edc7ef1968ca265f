#include "refusal.h"

#include "call_trace.h"

namespace d3d9 {

std::string describe(const Refusal& refusal)
{
    std::string text = trace::hex(uint32_t(refusal.result));
    if (refusal.reason)
        text += std::string(" (") + refusal.reason + ")";
    return text;
}

HRESULT answer(size_t traceLine, const Refusal& refusal)
{
    TRACE_RESULT(traceLine, describe(refusal));
    return refusal.result;
}

}  // namespace d3d9
