// The white-lily panel's story in virtual time: the refused purchase, the dodging vase, the
// grab hint, "不卖", the cat-grass offer, the claim and the place button, over a memory
// suite and a recording owner.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Defaults.hpp"
#include "festivals/lily/LilyPanel.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::test {
namespace {

using Stage = LilyEasterEggStage;

// Fixture that opens a panel at a chosen stage and records what it asks of its owner. Time moves
// only through loop.advance, so a test can stop just before and just after a step. The stored
// stage, read from the suite, and the visual stage, read from the panel's state, are checked
// apart, because an animation lets the second lag behind the first.
class LilyPanelTest : public ::testing::Test {
protected:
    // Writes the stage to the suite and loads it back, so the panel starts from stored values as
    // it would on a later opening. Calling it twice in a test replaces the panel but keeps the
    // suite and the recordings of the first.
    void open(Stage stage, std::optional<std::int64_t> dodges = std::nullopt, bool reduceMotion = false) {
        suite.setInteger(kLilyEasterEggStageKey, rawValue(stage));
        // Without a count the key is left alone: missing in a fresh suite, or whatever an earlier
        // panel of the same test stored.
        if (dodges) suite.setInteger(kLilyEasterEggDodgesKey, *dodges);
        LilyPanelInputs inputs;
        inputs.petName = "Mimi";
        inputs.realFishBalance = 5;
        inputs.reduceMotion = reduceMotion;
        LilyPanelCallbacks callbacks;
        callbacks.setStage = [this](Stage s) { ownerStages.push_back(s); };
        callbacks.onClaimCatGrass = [this] { ++claims; };
        callbacks.onPlaceCatGrass = [this] { ++places; };
        callbacks.onPreviewLine = [this](const std::string& line) { lines.push_back(line); };
        callbacks.playCue = [this](MacHapticCue cue) { cues.push_back(cue); };
        panel = std::make_unique<LilyPanel>(loop, suite, loadLilyEasterEggStage(suite),
                                            suite.integer(kLilyEasterEggDodgesKey), inputs, std::move(callbacks));
        // Waits such as the ten seconds before the grab hint are measured by the tests from this
        // call.
        panel->shown();
    }

    // The reference belongs to the current panel and must not be kept once that panel is replaced
    // or reset.
    const LilyPanelState& state() const { return panel->state().value(); }
    // A missing stage reads as -1, outside the valid 0 to 4, so it cannot pass for the initial
    // stage, which is 0.
    std::int64_t storedStage() const { return suite.integer(kLilyEasterEggStageKey).value_or(-1); }
    int count(MacHapticCue cue) const { return static_cast<int>(std::count(cues.begin(), cues.end(), cue)); }

    ManualRunLoop loop;
    MemoryDefaults suite;
    // Declared after the loop and the suite it is built over, so it is destroyed before them.
    std::unique_ptr<LilyPanel> panel;
    std::vector<Stage> ownerStages;
    std::vector<std::string> lines;
    std::vector<MacHapticCue> cues;
    int claims = 0;
    int places = 0;
};

// Beat 1 (motion on) reaches its refund step after the fish, the fall and the card shake.
constexpr double kRefundAt = 0.32 + 0.11 + 0.36 + 5 * 0.042 + 0.35;

// The refusal is stored at the press, while the screen plays it out step by step. Fish are taken
// and returned only in the shown balance; the balance given as input stays 5 throughout.
TEST_F(LilyPanelTest, PurchaseIsRefusedAndRefundedWithoutSpending) {
    open(Stage::initial);
    EXPECT_EQ(panel->shownBalance(), 5);
    EXPECT_TRUE(panel->showsPricePill());
    panel->mainButtonTapped();
    panel->buyTapped();  // a second press while beat 1 runs starts nothing
    // Stored before the first animation step, so closing the panel in the middle of the beat
    // cannot bring the sale back.
    EXPECT_EQ(storedStage(), 1);
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), 0);
    EXPECT_EQ(ownerStages, std::vector<Stage>{Stage::confiscatedFirst});
    EXPECT_EQ(panel->shownBalance(), 4);
    EXPECT_TRUE(state().showFlyingFish);
    EXPECT_FALSE(panel->mainButtonEnabled());

    // The refund step falls at 0.32 + 0.11 + 0.36 + 0.21 + 0.35 = 1.35 s. At 1.34 s the screen
    // must still show the initial stage and the reduced balance.
    loop.advance(kRefundAt - 0.01);
    EXPECT_EQ(state().visualStage, Stage::initial);
    EXPECT_EQ(panel->shownBalance(), 4);
    EXPECT_TRUE(panel->showsPricePill());  // still for sale on screen while the beat runs
    EXPECT_EQ(state().vaseOpacity, 0);
    EXPECT_TRUE(lines.empty());

    // This hundredth reaches 1.35 s: stage, balance, caption and spoken line all change in the
    // same step.
    loop.advance(0.01);
    EXPECT_EQ(state().visualStage, Stage::confiscatedFirst);
    EXPECT_EQ(panel->shownBalance(), 5);
    EXPECT_FALSE(state().showFlyingFish);
    EXPECT_TRUE(state().showRefundCaption);
    EXPECT_EQ(lines, std::vector<std::string>{"百合对猫有毒，花瓣花粉都不行。Mimi 刚才把花瓶拨到桌下了。"});

    // By 0.26 s after the refund the beat has ended and put the vase back at its resting place,
    // ready for the dodges of the next stage.
    loop.advance(0.26);
    EXPECT_FALSE(state().isPlayingBeat1);
    EXPECT_FALSE(panel->showsPricePill());
    EXPECT_EQ(state().vaseCenter, (Point{88, 66}));
    EXPECT_EQ(state().vaseOffset, (Size{0, 0}));
    EXPECT_EQ(state().vaseOpacity, 1);
    EXPECT_EQ(state().cardShakeX, 0);
    // The caption outlasts the beat. It is still there 0.26 + 2.19 = 2.45 s after the refund and
    // gone at 2.46 s.
    loop.advance(2.19);
    EXPECT_TRUE(state().showRefundCaption);
    loop.advance(0.01);
    EXPECT_FALSE(state().showRefundCaption);
    EXPECT_FALSE(panel->hasStoredTask());
    EXPECT_EQ(count(MacHapticCue::furnitureDrop), 1);
    // The line came with the refund and must not be sent again when the beat or the caption ends.
    EXPECT_EQ(lines.size(), 1u);
}

// Without motion there is no fish flight, petal fall or shake, so the refund comes within 0.01 +
// 0.21 = 0.22 s of the press instead of at 1.35 s. The balance still drops to 4 first, so the
// refusal can be read.
TEST_F(LilyPanelTest, ReducedMotionBeatRefundsAtOnce) {
    open(Stage::initial, std::nullopt, true);
    panel->buyTapped();
    EXPECT_EQ(panel->shownBalance(), 4);
    EXPECT_EQ(state().vaseOpacity, 0.25);
    EXPECT_EQ(panel->lastAnimation(), LilyAnimation::easeOut(0.18));
    loop.advance(0.01);
    EXPECT_EQ(state().visualStage, Stage::initial);
    EXPECT_FALSE(state().showFlyingFish);
    EXPECT_FALSE(state().showPetals);
    loop.advance(0.21);
    EXPECT_EQ(state().visualStage, Stage::confiscatedFirst);
    EXPECT_EQ(panel->shownBalance(), 5);
    EXPECT_FALSE(state().isPlayingBeat1);
    EXPECT_EQ(state().cardShakeX, 0);
    loop.advance(2.2);
    EXPECT_FALSE(state().showRefundCaption);
}

// Hiding the panel cancels the running beat, so its later steps, the refund and the spoken line,
// do not happen. The story still goes on, because the press had already stored stage 1.
TEST_F(LilyPanelTest, ClosingDuringBeat1StopsItAndTheStoredStageShowsNextTime) {
    open(Stage::initial);
    panel->buyTapped();
    loop.advance(0.32 + 0.11 + 0.36 + 0.05);  // inside the card shake
    // Taken from the state and not written as a number: the point is that it stays where the shake
    // was cut off.
    const double shakeAtClose = state().cardShakeX;
    panel->hidden();
    // Well past the 1.35 s at which the refund would have come.
    loop.advance(5);
    EXPECT_EQ(state().cardShakeX, shakeAtClose);  // the rest of the shake is skipped
    EXPECT_EQ(state().visualStage, Stage::initial);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(panel->hasStoredTask());
    EXPECT_EQ(loop.pendingTimers(), 0u);

    // The same stage the first purchase stored, so this opening shows what the user finds on
    // coming back.
    open(Stage::confiscatedFirst);
    EXPECT_EQ(state().visualStage, Stage::confiscatedFirst);
    EXPECT_FALSE(panel->showsPricePill());
}

TEST_F(LilyPanelTest, GrabHintAfterTenQuietSeconds) {
    open(Stage::confiscatedFirst);
    loop.advance(9.9);
    EXPECT_FALSE(panel->showsGrabHint());
    loop.advance(0.1);
    EXPECT_TRUE(panel->showsGrabHint());
    EXPECT_EQ(panel->lastAnimation(), LilyAnimation::easeOut(0.2));
    panel->vaseTapped();  // a dodge after it hides it
    EXPECT_FALSE(panel->showsGrabHint());
}

// The dodge at 4 s shows that the user has found the vase, so the hint stays away even at 24 s,
// long after its ten seconds.
TEST_F(LilyPanelTest, DodgeBeforeTheHintPreventsIt) {
    open(Stage::confiscatedFirst);
    loop.advance(4);
    panel->vaseTapped();
    loop.advance(20);
    EXPECT_FALSE(state().showGrabHint);
}

// The limit is inclusive: a pointer 41 from the vase centre at x = 88 does nothing, one at exactly
// 40 counts. A pointer that leaves, passed as an empty value, is no dodge either.
TEST_F(LilyPanelTest, HoverDodgesWithinFortyPoints) {
    open(Stage::confiscatedFirst);
    panel->hoverChanged(Point{88 - 41, 66});
    panel->hoverChanged(std::nullopt);
    EXPECT_EQ(state().dodgeCount, 0);
    panel->hoverChanged(Point{88 - 40, 66});
    EXPECT_EQ(state().dodgeCount, 1);
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), 1);
    EXPECT_EQ(count(MacHapticCue::ballFlick), 1);
}

// The second tap, at 0.2 s, is dropped completely, with neither the state nor the stored count
// moving. The third, at 0.27 s, is past the quarter second and counts. Without this pause one
// sweep of the pointer could use up the three dodges.
TEST_F(LilyPanelTest, DodgesRearmAfterAQuarterSecond) {
    open(Stage::confiscatedFirst);
    panel->vaseTapped();
    loop.advance(0.2);
    panel->vaseTapped();
    EXPECT_EQ(state().dodgeCount, 1);
    EXPECT_EQ(suite.integer(kLilyEasterEggDodgesKey), 1);
    loop.advance(0.07);
    panel->vaseTapped();
    EXPECT_EQ(state().dodgeCount, 2);
}

// One flight of the vase from its resting place. The tilt leans with the direction: positive to
// the right, negative to the left.
struct SpotCase {
    const char* name;
    std::optional<Point> pointer;  // none: a tap on the vase
    Point target;
    double tilt;
};

class LilyDodgeSpots : public LilyPanelTest, public ::testing::WithParamInterface<SpotCase> {};

// The vase picks the spot farther from the pointer. From x = 70, the spot at 134 is 64 away and
// the one at 42 only 28. A tap counts from the vase itself at 88, where both are 46 away, and the
// tie goes to 42.
TEST_P(LilyDodgeSpots, FleesToTheFarSpot) {
    open(Stage::confiscatedFirst);
    if (GetParam().pointer)
        panel->hoverChanged(GetParam().pointer);
    else
        panel->vaseTapped();
    EXPECT_EQ(state().vaseCenter, GetParam().target);
    EXPECT_EQ(state().vaseRotation, GetParam().tilt);
    EXPECT_EQ(panel->lastAnimation(), LilyAnimation::spring(0.28, 0.62));
    // The settle step straightens the vase 0.22 s after the dodge; it stays at its new spot.
    loop.advance(0.22);
    EXPECT_EQ(state().vaseRotation, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LilyDodgeSpots,
                         ::testing::Values(SpotCase{"PointerOnTheLeft", Point{70, 66}, Point{134, 68}, 10},
                                           SpotCase{"TapTiesGoToTheFirst", std::nullopt, Point{42, 68}, -10}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under reduce motion a dodge only dims the vase and leaves it in place, and the settle step
// restores the opacity within 0.16 s. The dodge itself counts as usual.
TEST_F(LilyPanelTest, ReducedMotionDodgeDimsTheVase) {
    open(Stage::confiscatedFirst, std::nullopt, true);
    panel->vaseTapped();
    EXPECT_EQ(state().vaseOpacity, 0.45);
    EXPECT_EQ(state().vaseCenter, (Point{88, 66}));
    loop.advance(0.16);
    EXPECT_EQ(state().vaseOpacity, 1);
}

// One dodge is already stored, so the second tap here is the third of the story. It switches to
// the offer instead of moving the vase.
TEST_F(LilyPanelTest, ThirdDodgeOffersTheCatGrass) {
    open(Stage::confiscatedSecond, 1);
    EXPECT_EQ(state().dodgeCount, 1);
    panel->vaseTapped();
    // Longer than the quarter second between dodges, or the next tap would be ignored.
    loop.advance(0.3);
    const Point before = state().vaseCenter;
    panel->vaseTapped();
    EXPECT_EQ(storedStage(), 3);
    // The count is removed and not set to 0, since it has no meaning once the offer is made.
    EXPECT_FALSE(suite.value(kLilyEasterEggDodgesKey));
    EXPECT_EQ(panel->stage(), Stage::offerCatGrass);
    EXPECT_EQ(state().vaseCenter, before);  // no dodge movement
    EXPECT_TRUE(state().isTransitioningToBeat3);
    EXPECT_FALSE(panel->mainButtonEnabled());
    EXPECT_EQ(lines, std::vector<std::string>{"真不卖。就算你养的是 Zodu，Mimi 来串门也会闻到。"});
    // The stored stage changed at the tap; the visible one follows after 0.22 s, and until then
    // the main button is off.
    loop.advance(0.22);
    EXPECT_EQ(state().visualStage, Stage::offerCatGrass);
    EXPECT_FALSE(state().isTransitioningToBeat3);
    EXPECT_TRUE(panel->showsReminder());
    // Enough for the entrance of the pot to end, which must leave it unscaled and in place.
    loop.advance(1);
    EXPECT_EQ(state().catGrassScaleX, 1);
    EXPECT_EQ(state().catGrassScaleY, 1);
    EXPECT_EQ(state().catGrassSlideX, 0);
    EXPECT_EQ(state().vaseOffset, (Size{-120, 0}));
    EXPECT_FALSE(panel->showsVase());
    // The settle steps of the earlier dodge never touch a vase that has left the story.
    EXPECT_EQ(state().vaseOpacity, 0);
}

// The parameter is the reduce-motion setting, since the settle step undoes a tilt in one case and
// a dimming in the other.
class LilySettleAfterOffer : public LilyPanelTest, public ::testing::WithParamInterface<bool> {};

// A dodge, then the offer before the dodge's settle step wakes: the settle step leaves the
// departing vase alone.
TEST_P(LilySettleAfterOffer, LeavesTheVaseAlone) {
    const bool reduceMotion = GetParam();
    open(Stage::confiscatedFirst, std::nullopt, reduceMotion);
    loop.advance(11);
    panel->notForSaleTapped();  // late but the first: the hint
    panel->vaseTapped();
    // A copy, because state() gives a reference and the next press changes what it refers to.
    const LilyPanelState dodged = state();
    // Shorter than both settle delays, 0.22 s with motion and 0.16 s without, so the offer arrives
    // while the settle step still waits.
    loop.advance(0.1);
    panel->notForSaleTapped();  // the second: the offer
    ASSERT_EQ(storedStage(), 3);
    const LilyPanelState offered = state();
    // Now 0.25 s after the dodge: both settle delays have passed, yet with motion the visual swap,
    // due at 0.32 s, has not.
    loop.advance(0.15);
    EXPECT_EQ(state().vaseRotation, reduceMotion ? 0 : dodged.vaseRotation);
    EXPECT_EQ(state().vaseOpacity, offered.vaseOpacity);
    // Full opacity is what the settle step would have restored, so a 1 here would mean that it had
    // touched the vase.
    EXPECT_NE(state().vaseOpacity, 1);
}

INSTANTIATE_TEST_SUITE_P(Motion, LilySettleAfterOffer, ::testing::Bool());

// The press at 3 s is too early to advance but is counted. The next, at 3 + 0.3 + 8 = 11.3 s, is
// late and finds a count of 1, so it goes straight to the offer without a hint first.
TEST_F(LilyPanelTest, NotForSaleEarlyThenLateAdvances) {
    open(Stage::confiscatedFirst);
    loop.advance(3);
    panel->mainButtonTapped();
    EXPECT_EQ(panel->notForSaleTapCount(), 1);
    EXPECT_EQ(state().buttonShakeX, -6);
    loop.advance(0.3);
    EXPECT_EQ(state().buttonShakeX, 0);
    loop.advance(8);
    panel->mainButtonTapped();
    EXPECT_EQ(storedStage(), 3);
    EXPECT_EQ(count(MacHapticCue::bodyTap), 2);
    EXPECT_TRUE(state().isTransitioningToBeat3);
}

// The dodge at 9 s stops the timer's hint, so the hint seen at 11 s can only come from the press.
TEST_F(LilyPanelTest, FirstLateNotForSaleOnlyHints) {
    open(Stage::confiscatedFirst, std::nullopt, true);
    loop.advance(9);
    panel->vaseTapped();  // keeps the timer's hint away
    loop.advance(2);
    panel->notForSaleTapped();
    EXPECT_TRUE(panel->showsGrabHint());
    EXPECT_EQ(storedStage(), 1);
    EXPECT_EQ(state().buttonShakeX, 0);  // no shake under reduce motion
    // With no shake to play, the press leaves nothing waiting on the loop.
    EXPECT_EQ(loop.pendingTimers(), 0u);
    panel->notForSaleTapped();
    EXPECT_EQ(storedStage(), 3);
    EXPECT_EQ(state().visualStage, Stage::offerCatGrass);  // swapped at once under reduce motion
    EXPECT_FALSE(panel->showsGrabHint());
}

// Claiming stores the stage, tells the owner and starts the celebration within the press itself;
// only the flash and the hop need time to end.
TEST_F(LilyPanelTest, ClaimStoresClaimedAndCelebrates) {
    open(Stage::offerCatGrass);
    EXPECT_EQ(state().vaseOpacity, 0);
    panel->mainButtonTapped();
    EXPECT_EQ(storedStage(), 4);
    EXPECT_FALSE(suite.value(kLilyEasterEggDodgesKey));
    EXPECT_EQ(state().visualStage, Stage::claimed);
    EXPECT_EQ(claims, 1);
    EXPECT_EQ(count(MacHapticCue::drinkLogged), 1);
    EXPECT_TRUE(state().flashDone);
    // Negative is upward: the pot is lifted by 18 at once and has to be back at 0 when the
    // celebration is over.
    EXPECT_EQ(state().catGrassHopY, -18);
    loop.advance(1);
    EXPECT_FALSE(state().flashDone);
    EXPECT_EQ(state().catGrassHopY, 0);
    EXPECT_EQ(state().catGrassScaleY, 1);
    panel->mainButtonTapped();  // no main button once claimed
    EXPECT_EQ(claims, 1);
}

// The entrance and the celebration both change the scale of the pot. Whichever is cut short, the
// pot must end at 1 by 1, or it would stay squashed.
TEST_F(LilyPanelTest, ClaimDuringTheEntranceStillEndsUpright) {
    // Two stored dodges, so the single tap below makes the offer.
    open(Stage::confiscatedFirst, 2);
    panel->vaseTapped();
    loop.advance(0.22 + 0.16 + 0.05);  // the pot is squashing
    EXPECT_NE(state().catGrassScaleY, 1);
    // Accepted although the entrance is still running: the button is blocked only until the swap
    // at 0.22 s, and this is 0.43 s.
    panel->mainButtonTapped();
    EXPECT_EQ(claims, 1);
    loop.advance(2);
    EXPECT_EQ(state().catGrassScaleX, 1);
    EXPECT_EQ(state().catGrassScaleY, 1);
    EXPECT_FALSE(state().flashDone);
}

struct RowCase {
    bool placed;
    bool room;
    LilyButtonRow row;
};

class LilyButtonRows : public LilyPanelTest, public ::testing::WithParamInterface<RowCase> {};

// The place button needs both a pot not yet placed and room for one more accessory. With either
// missing, the row shows the status text.
TEST_P(LilyButtonRows, ClaimedRow) {
    open(Stage::claimed);
    // The new inputs replace the old as a whole, so the test starts from the current ones and
    // changes two fields.
    LilyPanelInputs inputs = panel->inputs();
    inputs.catGrassPlaced = GetParam().placed;
    inputs.canAddAccessory = GetParam().room;
    panel->setInputs(inputs);
    EXPECT_EQ(panel->buttonRow(), GetParam().row);
    EXPECT_EQ(panel->mainButtonTitle(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, LilyButtonRows,
                         ::testing::Values(RowCase{false, true, LilyButtonRow::placeButton},
                                           RowCase{true, true, LilyButtonRow::swappedStatus},
                                           RowCase{false, false, LilyButtonRow::swappedStatus}));

// The panel does not place the pot itself. It plays the cue and calls the owner, and the stored
// stage stays claimed.
TEST_F(LilyPanelTest, PlaceButtonAsksTheOwner) {
    open(Stage::claimed);
    panel->placeCatGrassTapped();
    EXPECT_EQ(places, 1);
    EXPECT_EQ(cues, std::vector<MacHapticCue>{MacHapticCue::ballFlick});
    EXPECT_EQ(storedStage(), 4);
}

// Beat 1 takes one fish from the shown balance; with none left that would give -1, so it is held
// at 0.
TEST_F(LilyPanelTest, BalanceNeverShownBelowZero) {
    open(Stage::initial);
    LilyPanelInputs inputs = panel->inputs();
    inputs.realFishBalance = 0;
    panel->setInputs(inputs);
    panel->buyTapped();
    EXPECT_EQ(panel->shownBalance(), 0);
}

// The claim callback destroys the panel while the panel's own method is still on the stack. After
// that call the method must not touch a member.
TEST_F(LilyPanelTest, OwnerMayCloseThePanelFromItsCallbacks) {
    open(Stage::offerCatGrass);
    LilyPanelCallbacks callbacks;
    callbacks.onClaimCatGrass = [this] { panel.reset(); };
    // The claims counter is borrowed here to count stage notices, since the claim callback is busy
    // destroying the panel.
    callbacks.setStage = [this](Stage) { ++claims; };
    panel = std::make_unique<LilyPanel>(loop, suite, Stage::offerCatGrass, std::nullopt, LilyPanelInputs{},
                                        std::move(callbacks));
    panel->claimCatGrassTapped();
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(claims, 1);
    // Gives any step still waiting on the loop the chance to run with the panel gone.
    loop.advance(5);
}

// At 0.5 s the beat is asleep between two steps. Hiding posts a wake-up, and the panel is gone
// before the loop delivers it, so the wake-up must not reach into the panel.
TEST_F(LilyPanelTest, DestroyedMidBeatLeavesNothingBehind) {
    open(Stage::initial);
    panel->buyTapped();
    loop.advance(0.5);
    panel->hidden();  // posts the cancelled sleep's wake-up
    panel.reset();
    loop.advance(5);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace nappaw::test
