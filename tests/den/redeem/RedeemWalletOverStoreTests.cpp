// The strip's wallet over the real fish store (fake transport, virtual time): a spend whose
// request failed leaves the button usable for the next try; only a missing network path
// holds it back.
#include <gtest/gtest.h>

#include "den/shelves/view/MacFishStoreRedeemWallet.hpp"
#include "fish/store/StoreRig.hpp"

namespace nappaw::test {
namespace {

class RedeemWalletOverStore : public testing::StoreRig {};

TEST_F(RedeemWalletOverStore, AFailedRequestLeavesTheNextTryOnlyAMissingPathHoldsItBack) {
    addIdentity();
    routes["POST /v1/fish/spend"] = failTransport();
    auto& fish = make();
    fish.start();
    MacFishStoreRedeemWallet wallet(fish);
    int changes = 0;
    const auto watch = wallet.observe([&changes] { ++changes; });
    const auto item = wallet.catalogItem("furn.mac.tree3");
    ASSERT_TRUE(item);

    std::optional<FishSpendOutcome> answer;
    wallet.spend(*item, [&answer](FishSpendOutcome o) { answer = o; });
    settle();
    ASSERT_EQ(answer, FishSpendOutcome::offline());
    EXPECT_TRUE(fish.isOffline().value());
    EXPECT_FALSE(wallet.isOffline()) << "the next press tries the server again";

    const int before = changes;
    path.setSatisfied(false);
    settle();
    EXPECT_TRUE(wallet.isOffline());
    EXPECT_GT(changes, before);
}

}  // namespace
}  // namespace nappaw::test
