/*
 * Turns refusal reasons into names and words, and keeps the latest reason in the shared window
 * system state. Both text lookups go through one table row per reason. A refused call reaches
 * noteRefusal, either directly or through answer, which also completes the call's trace line; the
 * stored reason then stays readable until it is replaced or cleared.
 */
#include "window_refusal.h"

#include "call_trace.h"
#include "reason_table.h"
#include "window_system.h"

namespace win32 {

namespace {

struct Row {
    Reason reason;
    const char* name;
    const char* words;
};

// One row per reason, in the order of the enumeration.
constexpr Row REASONS[] = {
    {Reason::None, "None", ""},
    {Reason::NoClass, "NoClass", "no class"},
    {Reason::WrongClassSize, "WrongClassSize", "cbSize is not sizeof(WNDCLASSEXA)"},
    {Reason::NoWindowProcedure, "NoWindowProcedure", "no window procedure"},
    {Reason::NoClassName, "NoClassName", "no class name"},
    {Reason::EmptyClassName, "EmptyClassName", "an empty class name"},
    {Reason::ClassAlreadyRegistered, "ClassAlreadyRegistered", "class already registered"},
    {Reason::NoSuchClass, "NoSuchClass", "no such class"},
    {Reason::ParentWindow, "ParentWindow", "a parent window"},
    {Reason::NoSuchWindow, "NoSuchWindow", "no such window"},
    {Reason::AlreadyBeingDestroyed, "AlreadyBeingDestroyed", "already being destroyed"},
    {Reason::NoRectangle, "NoRectangle", "no RECT"},
    {Reason::NoMessagePointer, "NoMessagePointer", "no MSG"},
    {Reason::WindowFilter, "WindowFilter", "a window filter"},
    {Reason::MessageRangeFilter, "MessageRangeFilter", "a message range filter"},
    {Reason::NoMemoryForClass, "NoMemoryForClass", "no memory for the class"},
    {Reason::NoMemoryForWindow, "NoMemoryForWindow", "no memory for the window"},
    {Reason::NoNativeWindow, "NoNativeWindow", "the backend made no window"},
    {Reason::NoMemoryForMessage, "NoMemoryForMessage", "no memory for the message"},
};

// Checked while compiling, so a table that fails the test stops the build instead of giving one
// reason another's words at run time.
static_assert(
    trace::rowsInOrder(REASONS), "one row for every reason, in the order of the enumeration");

const Row& rowOf(Reason reason)
{
    return trace::rowOf(REASONS, reason);
}

}  // namespace

const char* reasonName(Reason reason)
{
    return rowOf(reason).name;
}

const char* reasonText(Reason reason)
{
    return rowOf(reason).words;
}

Reason lastRefusal()
{
    return windowSystem().lastRefusal;
}

void forgetRefusals()
{
    windowSystem().lastRefusal = Reason::None;
}

void noteRefusal(const Refusal& refusal)
{
    // A success and an injected fault both carry Reason::None and leave the earlier reason
    // standing. To tie a reason to one call, clear it with forgetRefusals first.
    if (refusal.reason != Reason::None)
        windowSystem().lastRefusal = refusal.reason;
}

void answer(size_t traceLine, const char* result, const Refusal& refusal)
{
    noteRefusal(refusal);
    // With result "0", NoClass gives "0 (no class)". An injected fault shows the bare result, just
    // as a success does.
    TRACE_RESULT(traceLine,
        refusal.reason == Reason::None
            ? std::string(result)
            : std::string(result) + " (" + reasonText(refusal.reason) + ")");
}

}  // namespace win32
