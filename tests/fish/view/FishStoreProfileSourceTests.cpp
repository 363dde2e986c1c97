// The profile page's rules over the real fish store (fake transport, virtual time): the
// settling sync when the page shows, owned items and the balance arriving from the server,
// and a redeem that turns the price block into the owned card.
#include <gtest/gtest.h>

#include "fish/view/FishProfileModel.hpp"
#include "fish/view/MacFishStoreProfileSource.hpp"
#include "fish/store/StoreRig.hpp"

namespace nappaw::test {
namespace {

class StoreProfileSourceTest : public testing::StoreRig {};

// Two pages share one source here. Only box appears, yet tree shows the new balance too, because
// both read the same store.
TEST_F(StoreProfileSourceTest, ShowingSettlesAndTheServersAnswerRedrawsThePage) {
    addIdentity();
    routes["POST /v1/fish/report"] = reply(200, R"({"ack":[],"dropped":[],"wallet":{"earned":0},"today":{"day":"2025-12-06"}})");
    routes["GET /v1/fish"] = reply(
        200, R"({"wallet":{"earned":70,"spendable":70},"today":{"day":"2025-12-06","awarded":0,"cap":8},"owned":["furn.mac.box"]})");
    auto& fish = make();
    MacFishStoreProfileSource source(fish);
    std::vector<std::string> placed;
    FishProfileOperations operations;
    operations.useFurniture = [&](const std::string& id) { placed.push_back(id); };
    FishProfileModel box("furn.mac.box", source, operations);
    FishProfileModel tree("furn.mac.tree3", source, operations);
    // Nothing has been fetched yet, so the box is not known to be owned.
    EXPECT_EQ(box.state(), FishProfileState::priceBlock);
    const auto before = box.revision().value();

    // Appearing starts the sync, and settle() lets the run loop carry the requests and answers
    // through.
    box.appeared();
    settle();
    ASSERT_FALSE(sent("GET /v1/fish").empty());
    // The query is still there to check because sent() strips it for matching only.
    EXPECT_NE(sent("GET /v1/fish").back().url.find("settle=1"), std::string::npos);
    EXPECT_GT(box.revision().value(), before);
    EXPECT_EQ(box.state(), FishProfileState::owned);
    EXPECT_EQ(tree.balanceText(), "70");
    EXPECT_TRUE(tree.showsRedeemButton());

    // Added after the first sync, which works because routes are looked up per request. The
    // numbers agree with each other: 70 earned minus 60 spent leaves 10.
    routes["POST /v1/fish/spend"] =
        reply(200, R"({"ok":true,"wallet":{"earned":70,"bought":60,"spendable":10},"owned":["furn.mac.box","furn.mac.tree3"]})");
    tree.redeem();
    settle();
    EXPECT_EQ(tree.feedbackMessage(), std::optional<std::string>("换好了，现在就能摆在桌面上。"));
    // The operation receives the short id tree3, not the catalog id furn.mac.tree3.
    EXPECT_EQ(placed, std::vector<std::string>{"tree3"});
    EXPECT_EQ(tree.state(), FishProfileState::owned);
    EXPECT_EQ(tree.balanceText(), "10");
}

// Separates two kinds of being offline: a request that failed while the network path is usable,
// and a path that is gone. The first must leave a way to retry.
TEST_F(StoreProfileSourceTest, AFailedSpendLeavesTheButtonForTheNextTryOnlyAMissingPathTakesItAway) {
    addIdentity();
    routes["GET /v1/fish"] = reply(200, R"({"wallet":{"earned":70,"spendable":70},"today":{"day":"2025-12-06"},"owned":[]})");
    // The balance is fetched normally and just the spend fails, so the button is there to press in
    // the first place.
    routes["POST /v1/fish/spend"] = failTransport();
    auto& fish = make();
    MacFishStoreProfileSource source(fish);
    FishProfileModel tree("furn.mac.tree3", source, FishProfileOperations{});
    tree.appeared();
    settle();
    ASSERT_TRUE(tree.showsRedeemButton());

    tree.redeem();
    settle();
    EXPECT_EQ(tree.feedbackMessage(), std::optional<std::string>("连上网再换。"));
    // The failed request marks the store offline and changes the hint, but the path is still
    // satisfied, so the button stays.
    EXPECT_TRUE(fish.isOffline().value());
    EXPECT_EQ(tree.redeemHint(), "连上网再换");
    EXPECT_TRUE(tree.showsRedeemButton()) << "the next press tries the server again";

    // Now the path itself is lost, and with it the button.
    path.setSatisfied(false);
    settle();
    EXPECT_FALSE(tree.showsRedeemButton());
}

}  // namespace
}  // namespace nappaw::test
