// A call's answer and, when it refuses, why: each check on its own line with
// a reason that the trace records beside the result, so that a refusal in a
// trace says which condition it met.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <string>

namespace d3d9 {

struct Refusal {
    HRESULT result = D3D_OK;
    const char* reason = nullptr;  // null for an answer that refuses nothing

    explicit operator bool() const { return result != D3D_OK; }
};

// Adds " -> 0x<result>" to the trace's line `traceLine`, with " (reason)"
// where there is one, and gives back the result.
HRESULT answer(size_t traceLine, const Refusal& refusal);
inline HRESULT answer(size_t traceLine, HRESULT result)
{
    return answer(traceLine, Refusal{result, nullptr});
}

// The trace's words for a result: "0x8876086C", with " (reason)" where there is one.
std::string describe(const Refusal& refusal);

}  // namespace d3d9
