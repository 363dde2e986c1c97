// The stretch call in a headless world: the quiet call of a pet already here or away, felt
// nowhere, and the arrival hooks that may clear themselves while they run.
#include <optional>
#include <string>
#include <vector>

#include "world/commands/Commands.hpp"
#include "world/commands/CommandsFixture.hpp"
#include "world/stretch/StretchCall.hpp"

namespace nappaw::test {
namespace {

class StretchCallTest : public CommandsTest {};

// MARK: - The quiet call

TEST_F(StretchCallTest, AQuietCallSaysNothingToAPetAlreadyHereAndCallsAnAbsentOneWithoutTheCue) {
    start();
    w().commandsFamily().hideFromDesktop();
    w().stretchCallFamily().callPetOver(false);
    EXPECT_EQ(line(), std::nullopt);
    EXPECT_FALSE(w().isPlaygroundHidden());

    away.setLocation(MacPetLocation::watch);
    w().stretchCallFamily().callPetOver(false);
    EXPECT_EQ(away.calls, 1);
    EXPECT_TRUE(w().isWaitingIncomingBeat().value());
    EXPECT_EQ(cuesFelt(), 0u);
    // The player is back for the next call's cue.
    EXPECT_NE(w().haptics(), nullptr);
}

// MARK: - Arrival hooks

TEST_F(StretchCallTest, AHookMayClearItselfWhileItRuns) {
    start();
    std::vector<std::string> heard;
    w().stretchCallFamily().onArrivalSettled = [&] {
        heard.emplace_back("settled");
        w().stretchCallFamily().onArrivalSettled = nullptr;  // what the window's cancelArrivalWait does
    };
    w().stretchCallFamily().onStretchArrivalCancelled = [&] {
        heard.emplace_back("cancelled");
        w().stretchCallFamily().onStretchArrivalCancelled = nullptr;
    };
    w().stretchCallFamily().arrivalDidSettle();
    w().stretchCallFamily().arrivalDidSettle();
    w().stretchCallFamily().cancelStretchArrivalWait();
    w().stretchCallFamily().cancelStretchArrivalWait();
    EXPECT_EQ(heard, (std::vector<std::string>{"settled", "cancelled"}));
}

}  // namespace
}  // namespace nappaw::test
