/*
 * Checks the shared rest frame, the gaze formula and frame equality, using plain values with no
 * loop or timer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "characters/JellyFrame.hpp"

using namespace nappaw;

TEST(JellyFrame, RestFrameIsAllZeroAndNotHeld) {
    const auto& rest = JellyFrame::rest();
    EXPECT_EQ(rest, JellyFrame{});
    EXPECT_FALSE(rest.isHeld);
    EXPECT_EQ(&rest, &JellyFrame::rest()) << "one shared constant";
}

TEST(JellyFrame, CursorGazeMath) {
    struct Case {
        double x, y;
        double lagX, lagY;
    };
    // The horizontal lag is |x| * 0.035, so -1 and 1 both give 0.035, while the vertical lag is y
    // * 0.045 and keeps its sign. Nothing is clamped in this range: x = 2 gives 0.07.
    const Case cases[] = {
        {1, 1, 0.035, 0.045},
        {-1, 1, 0.035, 0.045},
        {2, -1, 0.07, -0.045},
        {0, 0.0001, 0, 0.0000045},
        {-0.5, 0, 0.0175, 0},
    };
    for (const auto& c : cases) {
        const auto frame = JellyFrame::cursorGaze(c.x, c.y);
        EXPECT_DOUBLE_EQ(frame.faceLagX, c.lagX) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(frame.faceLagY, c.lagY) << c.x << "," << c.y;
        EXPECT_EQ(frame.squash, 0);
        EXPECT_EQ(frame.breath, 0);
        EXPECT_FALSE(frame.isHeld);
        EXPECT_NE(frame, JellyFrame::rest());
    }
    EXPECT_EQ(JellyFrame::cursorGaze(0, 0), JellyFrame::rest());
    // Negative zero compares equal to zero, so it must not yield a frame that differs from rest.
    EXPECT_EQ(JellyFrame::cursorGaze(-0.0, 0), JellyFrame::rest());
}

TEST(JellyFrame, Equality) {
    JellyFrame held;
    held.isHeld = true;
    EXPECT_NE(held, JellyFrame::rest()) << "frames differing only in isHeld";

    JellyFrame nan;
    nan.lean = NAN;
    EXPECT_FALSE(nan == nan) << "a frame holding NaN equals nothing, itself included";

    JellyFrame a;
    a.sway = 0.1;
    JellyFrame b = a;
    EXPECT_EQ(a, b);
    b.lift = 0.1;
    EXPECT_NE(a, b);
}
