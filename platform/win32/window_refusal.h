// A window function's refusal and why: each check on its own line,
//     if (condition)
//         return refuse(Reason::Name);
// with its words in one table (window_refusal.cpp), so that a refused
// call's trace line says which check it met and a test can ask for it by
// name. What a refused call returns is the call's own (0, null, FALSE).
#pragma once

#include <cstddef>

#include "window_refusal_reason.h"

namespace win32 {

struct Refusal {
    bool refused = false;
    Reason reason = Reason::None;  // None for a fault injected or nothing refused

    explicit operator bool() const { return refused; }
};

inline Refusal refuse(Reason reason)
{
    return {true, reason};
}

// A failure a test asked for (failRegisterClass, failCreateWindow): refused,
// for no reason of the stand-in's own.
inline Refusal injectedFault()
{
    return {true, Reason::None};
}

// Notes a refusal's reason as the latest (lastRefusal()).
void noteRefusal(const Refusal& refusal);

// Notes the refusal and gives back `result`, for a call that traces none:
//     if (!w)
//         return refused(FALSE, Reason::NoSuchWindow);
template <typename Result> Result refused(Result result, Reason reason)
{
    noteRefusal(refuse(reason));
    return result;
}

// Notes the refusal and adds " -> result" to the trace's line `traceLine`,
// with " (words)" where there is a reason.
void answer(size_t traceLine, const char* result, const Refusal& refusal);

}  // namespace win32
