// Holds each frame a window presents back until its turn at the display's
// refresh rate, sleeping rather than spinning. A frame that comes late is
// shown at once and the next one a whole period after it: frames after a
// stall are never rushed through to catch up.
#pragma once

#include <chrono>
#include <optional>

namespace pacing {

// What the pacer reads the time from and sleeps on: the steady clock and
// the thread's own sleep, or a test's clock.
class PacingClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual time_point now() = 0;
    virtual void sleepUntil(time_point deadline) = 0;

protected:
    ~PacingClock() = default;
};

PacingClock& steadyClock();

class FramePacer {
public:
    // `shownFramesPacedElsewhere`: the window's own presentation waits for
    // the retrace whenever it shows pixels (a renderer with vertical sync),
    // so that only frames of a client area with none are held back here.
    explicit FramePacer(PacingClock& clock = steadyClock(), bool shownFramesPacedElsewhere = false);

    // Before a frame is presented into a client area of `clientWidth` x
    // `clientHeight` on a display refreshed `refreshRate` times a second (0
    // where it states none, taken as 60). A frame presented immediately is
    // never held back; a minimised window's (no client area) is held back as
    // a shown one's, so that it does not spin through frames nobody sees.
    void beforePresent(
        bool waitForVerticalSync, int clientWidth, int clientHeight, int refreshRate);
    // As new: the next frame is let through at once.
    void restart() { next_.reset(); }

private:
    PacingClock& clock_;
    bool shownFramesPacedElsewhere_;
    std::optional<PacingClock::time_point> next_;  // the next frame's turn; none before the first
};

}  // namespace pacing
