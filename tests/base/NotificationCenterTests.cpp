/*
 * Checks that posts reach observers by name, and that dropping a subscription stops delivery at
 * once, even in the middle of a post.
 */
#include <gtest/gtest.h>

#include "base/NotificationCenter.hpp"

using namespace nappaw;

TEST(NotificationCenter, DeliversByNameUntilTheSubscriptionGoes) {
    NotificationCenter center;
    int a = 0, b = 0;
    auto subA = center.observe("one", [&] { ++a; });
    {
        auto subB = center.observe("two", [&] { ++b; });
        center.post("one");
        center.post("two");
    }
    center.post("two");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenter, ObserverMayRemoveAnotherDuringDelivery) {
    NotificationCenter center;
    int later = 0;
    Subscription second;
    // Registered before second, so it runs first and removes an observer that the same post has
    // not reached yet.
    auto first = center.observe("x", [&] { second.reset(); });
    second = center.observe("x", [&] { ++later; });
    center.post("x");
    EXPECT_EQ(later, 0);
}
