#include "frame_pacer.h"

#include <thread>

namespace pacing {
namespace {

class SteadyClock final : public PacingClock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(time_point deadline) override { std::this_thread::sleep_until(deadline); }
};

}  // namespace

PacingClock& steadyClock()
{
    static SteadyClock clock;
    return clock;
}

FramePacer::FramePacer(PacingClock& clock, bool shownFramesPacedElsewhere)
    : clock_(clock)
    , shownFramesPacedElsewhere_(shownFramesPacedElsewhere)
{
}

void FramePacer::beforePresent(
    bool waitForVerticalSync, int clientWidth, int clientHeight, int refreshRate)
{
    bool shown = clientWidth > 0 && clientHeight > 0;
    if (!waitForVerticalSync || (shown && shownFramesPacedElsewhere_))
        return;
    const auto period = std::chrono::duration_cast<PacingClock::time_point::duration>(
        std::chrono::duration<double>(1.0 / (refreshRate > 0 ? refreshRate : 60)));
    PacingClock::time_point now = clock_.now();
    if (next_ && *next_ > now) {
        clock_.sleepUntil(*next_);
        now = *next_;
    }
    // A period after the later of its turn and now: a late frame does not
    // make the next one early.
    next_ = now + period;
}

}  // namespace pacing
