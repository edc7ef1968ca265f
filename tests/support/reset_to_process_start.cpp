/*
 * Runs the resets one after another, with call recording stopped before the rest, and ends by
 * assigning a default-constructed value to the global renderer state.
 */
#include "reset_to_process_start.h"

#include "call_trace.h"
#include "d3d9_control.h"
#include "headless_control.h"
#include "refusal_reason.h"
#include "renderer_state.h"
#include "span_kernel_control.h"
#include "window_system_control.h"

void resetToProcessStart()
{
    trace::stop();
    win32::resetWindowSystem();
    headless::reset();
    d3d9::resetSerials();
    d3d9::resetFaults();
    d3d9::forgetRefusals();
    d3d9::useBestSpanKernel();
    rendererState = RendererState{};
}
