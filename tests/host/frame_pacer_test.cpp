// A window's pacing (the native window's and the headless display's) on a
// clock of the test's own: when each frame
// is let through, for frames on time, late, after a stall, of a minimised
// window, presented immediately and on displays of other rates.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "frame_pacer.h"

namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

// Time passes only when the test says so or the pacer sleeps.
class TestClock final : public pacing::PacingClock {
public:
    time_point now() override { return now_; }
    void sleepUntil(time_point deadline) override
    {
        ++sleeps;
        if (deadline > now_)
            now_ = deadline;
    }
    void advance(Seconds by) { now_ += std::chrono::duration_cast<time_point::duration>(by); }
    double sinceStart() const { return Seconds(now_ - START).count(); }

    int sleeps = 0;

private:
    static constexpr time_point START = time_point(1000s);
    time_point now_ = START;
};

struct Frame {
    double workBefore;  // seconds of drawing since the last frame was let through
    bool waitForVerticalSync = true;
    int width = 792, height = 573;  // the client area; 0 x 0 while minimised
};

struct PacingCase {
    const char* name;
    int refreshRate;
    bool shownFramesPacedElsewhere;
    std::vector<Frame> frames;
    std::vector<double> letThrough;  // seconds from the first frame's start
};

void PrintTo(const PacingCase& c, std::ostream* out)
{
    *out << c.name;
}

class FramePacing : public ::testing::TestWithParam<PacingCase> { };

TEST_P(FramePacing, LetsEachFrameThroughAtItsTurn)
{
    const PacingCase& c = GetParam();
    ASSERT_EQ(c.frames.size(), c.letThrough.size());
    TestClock clock;
    pacing::FramePacer pacer(clock, c.shownFramesPacedElsewhere);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const Frame& f = c.frames[i];
        clock.advance(Seconds(f.workBefore));
        pacer.beforePresent(f.waitForVerticalSync, f.width, f.height, c.refreshRate);
        EXPECT_NEAR(clock.sinceStart(), c.letThrough[i], 1e-6) << "frame " << i + 1;
    }
}

const double P = 1.0 / 60;  // a display that states no rate is taken as 60 Hz
const double WORK = 0.002;

std::vector<Frame> frames(
    std::vector<double> work, bool verticalSync = true, int width = 792, int height = 573)
{
    std::vector<Frame> all;
    for (double w : work)
        all.push_back(Frame{w, verticalSync, width, height});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Table, FramePacing,
    ::testing::Values(
        // The first frame at once, each later one at its turn.
        PacingCase{
            "on_time", 60, false, frames({0, WORK, WORK, WORK, WORK}), {0, P, 2 * P, 3 * P, 4 * P}},
        // The third frame comes two and a half periods after the second:
        // shown at once, and the fourth a period after it, not at once.
        PacingCase{"one_late_frame", 60, false, frames({0, WORK, 2.5 * P, WORK, WORK}),
            {0, P, 3.5 * P, 4.5 * P, 5.5 * P}},
        // A second's stall: no burst of frames to catch up after it.
        PacingCase{"a_long_stall", 60, false, frames({0, WORK, 1.0, WORK, WORK}),
            {0, P, P + 1.0, 2 * P + 1.0, 3 * P + 1.0}},
        PacingCase{"a_minimised_window", 60, false, frames({0, WORK, WORK, WORK}, true, 0, 0),
            {0, P, 2 * P, 3 * P}},
        PacingCase{"presented_immediately", 60, false, frames({0, WORK, WORK, WORK}, false),
            {0, WORK, 2 * WORK, 3 * WORK}},
        PacingCase{
            "a_display_that_states_no_rate", 0, false, frames({0, WORK, WORK}), {0, P, 2 * P}},
        PacingCase{"a_144_Hz_display", 144, false, frames({0, WORK, WORK, WORK}),
            {0, 1.0 / 144, 2.0 / 144, 3.0 / 144}},
        // A renderer with vertical sync paces what it shows; a minimised
        // window's frames, which it does not show, are paced here.
        PacingCase{"shown_frames_paced_by_the_renderer", 60, true, frames({0, WORK, WORK}),
            {0, WORK, 2 * WORK}},
        PacingCase{"a_minimised_window_whose_renderer_paces_shown_frames", 60, true,
            frames({0, WORK, WORK}, true, 0, 0), {0, P, 2 * P}}),
    [](const auto& info) { return std::string(info.param.name); });

// Held back by sleeping, never by asking the clock over and over.
TEST(FramePacer, SleepsOncePerFrameHeldBack)
{
    TestClock clock;
    pacing::FramePacer pacer(clock);
    for (int i = 0; i < 10; ++i) {
        clock.advance(Seconds(WORK));
        pacer.beforePresent(true, 792, 573, 60);
    }
    EXPECT_EQ(clock.sleeps, 9);  // all but the first
}

}  // namespace
