/*
 * Checks that repeating an unfinished purchase reuses its request id, and that a settled outcome
 * drops the id. requestId() returns the pending id or makes one, and finish() then keeps or
 * forgets it depending on the outcome.
 */
#include <gtest/gtest.h>

#include <regex>

#include "fish/wire/FishSpendRequestTracker.hpp"

namespace nappaw {
namespace {

// The counter lives inside the lambda, so each tracker starts again at R1, and the number tells
// how many ids it has made.
FishSpendRequestTracker scripted() {
    return FishSpendRequestTracker([n = 0]() mutable { return "R" + std::to_string(++n); });
}

TEST(FishSpendRequestTracker, SameItemAndPriceKeepTheIdUntilFinished) {
    auto tracker = scripted();
    EXPECT_EQ(tracker.requestId("furn.mac.box", 30), "R1");
    EXPECT_EQ(tracker.requestId("furn.mac.box", 30), "R1");
    EXPECT_EQ(tracker.requestId("furn.mac.yarn", 30), "R2");  // items are apart
    // Each item has one pending entry, so a new price replaces it, and going back to 30 makes a
    // fresh id.
    EXPECT_EQ(tracker.requestId("furn.mac.box", 45), "R3");
    EXPECT_EQ(tracker.requestId("furn.mac.box", 30), "R4");  // the old price's id is gone
    EXPECT_EQ(tracker.pendingByItem().at("furn.mac.box"), (FishSpendRequestTracker::Pending{30, "R4"}));
}

TEST(FishSpendRequestTracker, OnlyOfflineKeepsTheIdForTheRetry) {
    const std::vector<FishSpendOutcome> forgetting{
        FishSpendOutcome::succeeded({}), FishSpendOutcome::priceChanged(60), FishSpendOutcome::failed("x"),
        FishSpendOutcome::alreadyOwned(),  FishSpendOutcome::insufficient(),  FishSpendOutcome::paused(),
        FishSpendOutcome::unavailable()};
    for (const auto& outcome : forgetting) {
        auto tracker = scripted();
        const auto first = tracker.requestId("furn.mac.box", 30);
        // Going offline first proves the id survives that, so its loss below is due to the outcome
        // under test.
        tracker.finish("furn.mac.box", FishSpendOutcome::offline());
        EXPECT_EQ(tracker.requestId("furn.mac.box", 30), first);
        tracker.finish("furn.mac.box", outcome);
        EXPECT_TRUE(tracker.pendingByItem().empty()) << static_cast<int>(outcome.kind);
        EXPECT_NE(tracker.requestId("furn.mac.box", 30), first) << static_cast<int>(outcome.kind);
    }
    auto tracker = scripted();
    tracker.finish("never.asked", FishSpendOutcome::insufficient());  // nothing to forget
    EXPECT_TRUE(tracker.pendingByItem().empty());
}

TEST(FishSpendRequestTracker, RealIdsAreUpperCaseVersionFourUuids) {
    FishSpendRequestTracker tracker;
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const auto a = tracker.requestId("a", 1);
    const auto b = tracker.requestId("b", 1);
    // regex_match has to cover the whole string, so extra characters at either end fail too.
    EXPECT_TRUE(std::regex_match(a, uuid)) << a;
    EXPECT_TRUE(std::regex_match(newFishID(), uuid));
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace nappaw
