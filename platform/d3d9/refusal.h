// A call's answer and, when it refuses, why: each check on its own line,
//     if (condition)
//         return refuse(Reason::Name);
// with its result and words in one table (refusal.cpp), so that a refusal
// in a trace says which condition it met and a test can ask for it by name.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <string>

#include "call_trace.h"
#include "refusal_reason.h"

namespace d3d9 {

struct Refusal {
    HRESULT result = D3D_OK;
    Reason reason = Reason::None;  // None for a fault injected or nothing refused

    explicit operator bool() const { return result != D3D_OK; }
};

// The refusal for `reason`, with the result the table gives it.
Refusal refuse(Reason reason);

// The trace's words for a result: "0x8876086C", with " (reason)" where there is one.
std::string describe(const Refusal& refusal);

// Notes a refusal's reason as the latest (lastRefusal()).
void noteRefusal(const Refusal& refusal);

// Notes the refusal, adds " -> 0x<result>" to the trace's line `traceLine`,
// with " (reason)" where there is one, and gives back the result.
HRESULT answer(size_t traceLine, const Refusal& refusal);
inline HRESULT answer(size_t traceLine, HRESULT result)
{
    return answer(traceLine, Refusal{result, Reason::None});
}

// The same with what `after()` gives appended to the line, formatted only
// while the trace is on.
template <typename After> HRESULT answer(size_t traceLine, const Refusal& refusal, After after)
{
    noteRefusal(refusal);
    TRACE_RESULT(traceLine, describe(refusal) + after());
    return refusal.result;
}

}  // namespace d3d9
