/*
 * Exercises an observable value: set reports and announces real changes only, subscribe waits for
 * the next change, and observe also delivers the current value. The subscription object owns the
 * registration, so the tests vary when it dies: before the publisher, after it, and in the middle
 * of a notification round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Published.hpp"

using namespace nappaw;

TEST(Published, NotifiesOnlyRealChanges) {
    Published<int> value(1);
    std::vector<int> seen;
    auto sub = value.subscribe([&](const int& v) { seen.push_back(v); });
    EXPECT_FALSE(value.set(1));
    EXPECT_TRUE(value.set(2));
    value.set(2);
    value.set(3);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
    EXPECT_EQ(value.value(), 3);
}

TEST(Published, ObserveDeliversCurrentValueFirst) {
    Published<std::string> name(std::string("77"));
    std::vector<std::string> seen;
    auto sub = name.observe([&](const std::string& v) { seen.push_back(v); });
    name.set("11");
    EXPECT_EQ(seen, (std::vector<std::string>{"77", "11"}));
}

TEST(Published, SubscriptionEndsWithItsOwnerAndCanOutliveThePublisher) {
    std::vector<int> seen;
    Subscription survivor;
    {
        Published<int> value;
        {
            // This subscription dies at the inner brace, so the later set(2) leaves no trace in
            // seen.
            auto sub = value.subscribe([&](const int& v) { seen.push_back(v); });
            value.set(1);
        }
        value.set(2);
        survivor = value.subscribe([](const int&) {});
    }
    survivor.reset();  // the publisher is gone: resetting must be harmless
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(Published, UnsubscribingInsideACallbackIsSafe) {
    Published<int> value;
    std::vector<std::string> calls;
    Subscription first, second, third;
    first = value.subscribe([&](const int& v) {
        calls.push_back("first" + std::to_string(v));
        // The lambda reads its captured references again on the next line, so the callable has to
        // stay alive while it runs, even after its own subscription is gone.
        first.reset();   // itself
        second.reset();  // a later observer of the same round: must not be called
    });
    second = value.subscribe([&](const int& v) { calls.push_back("second" + std::to_string(v)); });
    third = value.subscribe([&](const int& v) {
        calls.push_back("third" + std::to_string(v));
        if (v == 1) value.set(5);  // re-entrant change
    });
    value.set(1);
    value.set(2);
    // set(1) calls first, which removes itself and second, then third, whose nested set(5)
    // notifies at once. That leaves third alone for set(2).
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "third1", "third5", "third2"}));
    EXPECT_EQ(value.observerCount(), 1u);
}
