/*
 * Pins the integer rectangle arithmetic, including the half-open edges and the empty rectangle, on
 * small hand-checked cases.
 */
#include <gtest/gtest.h>

#include "base/Geometry.hpp"

using namespace nappaw;

TEST(Geometry, RectOperations) {
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), far(20, 20, 1, 1);
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_TRUE(a.intersection(far).isEmpty());
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 15, 15));
    EXPECT_EQ(Rect().unionWith(b), b);
    EXPECT_TRUE(a.contains({0, 0}));
    EXPECT_FALSE(a.contains({10, 5})) << "max edges are outside";
    EXPECT_EQ(a.insetBy(2, 1), Rect(2, 1, 6, 8));
    // Insets read top, left, bottom, right: width 10 - 2 - 4 = 4, height 10 - 1 - 3 = 6.
    EXPECT_EQ(a.inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
    EXPECT_EQ(b.center(), (Point{10, 10}));
}
