// The pet's one speech line, the presence lines (arrival, time-out, wand reward), the drowsy
// bubble's timing and the snap of a resting pet back onto its furniture, in virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "world/WorldFixture.hpp"
#include "characters/CharacterSkin.hpp"
#include "characters/SkinCatalog.hpp"
#include "characters/WidgetReloader.hpp"
#include "world/presence/Presence.hpp"
#include "world/stretch/StretchCall.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/shadow/ContactShadow.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

const std::string kPlainArrival = "爬架还在老地方。我趴会儿。";
const std::string kRewardArrival = "站够了。我叼了点零食回爬架。";
const std::string kStretchArrival = "来了，铺垫子。";
const std::string kSleepyLine = "我继续睡了，你先自己打吧";

class SpeechAndStayTest : public WorldTest {
protected:
    Presence& family() { return w().presenceFamily(); }
    // Kept as an optional, so a cleared line (nullopt) can be told from an empty text.
    std::optional<std::string> line() { return w().spokenLine().value(); }
    double opacity() { return w().spokenLineOpacity().value(); }
    bool sleepy() { return w().spokenLineIsSleepy().value(); }
};

// MARK: - The speech line

TEST_F(SpeechAndStayTest, ANewLineReplacesTheOldAndKeepsItsOwnFourSeconds) {
    build();
    family().showPetSpeech("一");
    loop.advance(3);
    family().showPetSpeech("二");
    EXPECT_EQ(line(), "二");
    // The first line's 4 s end here; its timer was cancelled and never clears the second.
    loop.advance(1.5);
    EXPECT_EQ(line(), "二");
    // The second line began at 3 s and so ends at 7 s. It is still there at 6.9 s and gone at 7.1
    // s.
    loop.advance(2.4);
    EXPECT_EQ(line(), "二");
    loop.advance(0.2);
    EXPECT_EQ(line(), std::nullopt);
}

TEST_F(SpeechAndStayTest, TheSameTextAgainGetsAFullFourSeconds) {
    build();
    family().showPetSpeech("喵");
    loop.advance(3);
    // Equal text must not be passed over as unchanged. Shown again at 3 s, it lasts until 7 s:
    // present at 6.9 s, gone at 7.1 s.
    family().showPetSpeech("喵");
    loop.advance(3.9);
    EXPECT_EQ(line(), "喵");
    loop.advance(0.2);
    EXPECT_EQ(line(), std::nullopt);
}

TEST_F(SpeechAndStayTest, TheWandTipSilencesLinesWithoutQueueingThem) {
    build();
    w().tutorialFamily().showWandTutorial();
    ASSERT_TRUE(w().tutorialFamily().isShowingWandTutorial().value());
    family().showPetSpeech("听不见");
    EXPECT_EQ(line(), std::nullopt);
    loop.advance(WandTutorial::kTutorialTipSeconds + 0.1);
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    // The tip is over and the line is still missing, so it was dropped and not held back for
    // later.
    EXPECT_EQ(line(), std::nullopt);
}

TEST_F(SpeechAndStayTest, ClearingDropsTheLineAndItsPendingDismissal) {
    build();
    family().showPetSpeech("一");
    family().clearPetSpeech();
    EXPECT_EQ(line(), std::nullopt);
    loop.advance(2);
    // Shown at 2 s, this line runs until 6 s. The check comes at 4.5 s, after the cleared line's
    // timer would have fired at 4 s.
    family().showPetSpeech("一");
    loop.advance(2.5);  // past the cleared line's 4 s
    EXPECT_EQ(line(), "一");
}

// MARK: - Arrival and time-out lines

TEST_F(SpeechAndStayTest, ArrivalLines) {
    struct Case {
        const char* name;
        bool awaitingStretch;
        PetTravelReason reason;
        bool rewardDue;
        std::string line;
        bool snack;
    };
    const std::vector<Case> cases = {
        {"plain", false, PetTravelReason::call, false, kPlainArrival, false},
        {"stretchDone", false, PetTravelReason::stretchDone, false, kRewardArrival, true},
        {"reward due", false, PetTravelReason::call, true, kRewardArrival, true},
        {"stretch awaited wins", true, PetTravelReason::stretchDone, true, kStretchArrival, false},
    };
    // Every case gets its own world, and the hooks capture locals of the loop body by reference.
    // The reset at the end of the body destroys the world before those locals go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        int settled = 0;
        w().stretchCallFamily().onArrivalSettled = [&] { ++settled; };
        w().stretchCallFamily().isAwaitingArrivalForStretch = [&] { return c.awaitingStretch; };
        family().setPendingRewardGreeting(c.rewardDue);
        family().speakArrivalLine(c.reason);
        EXPECT_EQ(line(), c.line);
        EXPECT_EQ(w().isFeedingSnack().value(), c.snack);
        // The stretch family is told that the arrival has settled exactly once, whichever line was
        // chosen.
        EXPECT_EQ(settled, 1);
        // The stretch line leaves a due reward for the next arrival.
        EXPECT_EQ(family().pendingRewardGreeting(), c.rewardDue && c.awaitingStretch);
        loop.advance(Presence::kSnackFlashSeconds + 0.01);
        EXPECT_FALSE(w().isFeedingSnack().value());
        world.reset();
    }
}

TEST_F(SpeechAndStayTest, TheRewardLineNeverNamesACount) {
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character never fall in the
    // range of the ASCII digits.
    for (char ch : kRewardArrival) EXPECT_FALSE(ch >= '0' && ch <= '9');
}

TEST_F(SpeechAndStayTest, TimeOutLinePerFailedTarget) {
    const std::string otherComputer = "那边没应我。我回爬架待着。";
    // Both kinds of computer share one line; the watch and the phone each have their own.
    EXPECT_EQ(Presence::timeoutLine(PetDeviceKind::mac), otherComputer);
    EXPECT_EQ(Presence::timeoutLine(PetDeviceKind::windows), otherComputer);
    EXPECT_EQ(Presence::timeoutLine(PetDeviceKind::watch),
              "手腕那边没连上。我先在爬架上盯着你，起来走两步。");
    EXPECT_EQ(Presence::timeoutLine(PetDeviceKind::iphone), "手机小窝没开门。我先回爬架趴着。");
}

TEST_F(SpeechAndStayTest, TheWandRewardIsGivenOnce) {
    // Stored before build(), so that the world starts with the tutorial unfinished and the reward
    // can still be earned.
    defaults.setBool("mac.wand.tutorialCompleted.v1", false);
    build();
    w().tutorialFamily().showWandTutorial();
    // The reward line names the chosen key, so this choice is what puts Ctrl in the text below.
    w().wandInput().setModifierKey(WandModifierKey::control);
    w().tutorialFamily().speakWandTutorialReward();
    EXPECT_TRUE(w().tutorialFamily().tutorialCompleted().value());
    EXPECT_FALSE(w().tutorialFamily().isShowingWandTutorial().value());
    EXPECT_EQ(presence.snacksCount(), 1);
    EXPECT_EQ(w().lastObservedSnacksCount(), 1);
    EXPECT_EQ(line(), "抓到了！下次还按 Ctrl 叫我。");
    // A second first pounce: nothing said, no snack.
    loop.advance(5);
    // The 5 s before this let the first line run out, so an empty line afterwards means that the
    // second call said nothing. What blocks it is the completed flag set by the first call.
    w().tutorialFamily().speakWandTutorialReward();
    EXPECT_EQ(presence.snacksCount(), 1);
    EXPECT_EQ(line(), std::nullopt);
}

// MARK: - The drowsy bubble

TEST_F(SpeechAndStayTest, SleepyHoldIsClampedToWholeMilliseconds) {
    // The hold is kept between 2.2 s and 3.3 s and rounded to the nearest millisecond: 2.2004
    // gives 2200 and 2.2005 gives 2201. NaN falls to the lower bound and infinity to the upper
    // one, so no odd input can leave the bubble hanging.
    const std::vector<std::pair<double, std::int64_t>> cases = {
        {0, 2200},    {10, 3300},   {2.5, 2500},   {2.2, 2200}, {3.3, 3300}, {2.2004, 2200}, {2.2005, 2201},
        {-1, 2200}, {std::numeric_limits<double>::quiet_NaN(), 2200}, {std::numeric_limits<double>::infinity(), 3300},
    };
    for (const auto& [hold, ms] : cases) {
        EXPECT_EQ(Presence::sleepyHoldMilliseconds(hold), ms) << "hold " << hold;
    }
}

TEST_F(SpeechAndStayTest, TheSleepyBubbleFadesInHoldsAndFadesOut) {
    for (const auto& [hold, held] : std::vector<std::pair<double, double>>{{0, 2.2}, {10, 3.3}, {2.5, 2.5}}) {
        SCOPED_TRACE(hold);
        build();
        family().showSleepyStayBubble(kSleepyLine, hold);
        EXPECT_EQ(line(), kSleepyLine);
        EXPECT_TRUE(sleepy());
        // The text is set at once but stays invisible. The opacity switches to 1 between 31 and 33
        // ms later, which the two short steps below pin down.
        EXPECT_EQ(opacity(), 0);
        EXPECT_TRUE(logged("typing: sleep stay bubble shown"));
        loop.advance(0.031);
        EXPECT_EQ(opacity(), 0);
        loop.advance(0.002);
        EXPECT_EQ(opacity(), 1);
        // The hold counts from the moment the bubble became visible, not from the call. For a hold
        // of 2.5 s, the bubble is still opaque at 2.531 s and fading at 2.535 s.
        loop.advance(held - 0.002);
        EXPECT_EQ(opacity(), 1);
        loop.advance(0.004);
        EXPECT_EQ(opacity(), 0);
        EXPECT_EQ(line(), kSleepyLine);
        // The text outlives the opacity by a little over half a second, so that it does not
        // disappear in the middle of the fade.
        loop.advance(0.51);
        EXPECT_EQ(line(), kSleepyLine);
        loop.advance(0.02);
        EXPECT_EQ(line(), std::nullopt);
        EXPECT_FALSE(sleepy());
        // Opacity returns to 1 together with the clearing; left at 0, it would hide the next plain
        // line.
        EXPECT_EQ(opacity(), 1);
        EXPECT_TRUE(logged("typing: sleep stay bubble dismissed"));
        world.reset();
    }
}

TEST_F(SpeechAndStayTest, ALaterLineReplacesTheSleepyBubbleAndIsNotClearedByIt) {
    build();
    family().showSleepyStayBubble(kSleepyLine, 2.5);
    loop.advance(1);
    family().showPetSpeech("醒了");
    EXPECT_FALSE(sleepy());
    EXPECT_EQ(opacity(), 1);
    // Now 4.5 s after the bubble began. Its own end would have come at about 3.1 s, while the
    // plain line, begun at 1 s, runs until 5 s. The missing log entry shows that the bubble's
    // dismissal was cancelled, not merely harmless.
    loop.advance(3.5);
    EXPECT_EQ(line(), "醒了");
    EXPECT_FALSE(logged("typing: sleep stay bubble dismissed"));
    // And the other way round: a drowsy line replaces a plain one.
    family().showSleepyStayBubble(kSleepyLine, 3);
    // Reaches 5.5 s, beyond the 5 s at which the replaced plain line would have been cleared.
    loop.advance(1);
    EXPECT_EQ(line(), kSleepyLine);
}

TEST_F(SpeechAndStayTest, TheWandTipSilencesTheSleepyBubble) {
    build();
    w().tutorialFamily().showWandTutorial();
    family().showSleepyStayBubble(kSleepyLine, 2.5);
    EXPECT_EQ(line(), std::nullopt);
    // No log entry means that the bubble was never started, not that it was started and hidden.
    EXPECT_FALSE(logged("typing: sleep stay bubble shown"));
}

// MARK: - Furniture snap

class SnapTestSkin final : public CharacterSkin {
public:
    // The id is all that matters here: the catalog picks a skin by it, and the furniture follows
    // from the skin in use.
    explicit SnapTestSkin(std::string id) : id_(std::move(id)) {}
    const std::string& id() const override { return id_; }
    const std::string& displayName() const override { return id_; }
    const CharacterStateSet& supportedStates() const override { return CharacterStates::allStates(); }
    std::unique_ptr<CharacterSkinView> makeView(const CharacterInput&, double) const override {
        return std::make_unique<CharacterSkinView>();
    }

private:
    std::string id_;
};

struct SnapTestWidgets final : WidgetReloader {
    void showPickedSkin(std::string_view, std::int64_t) override {}
};

class FurnitureSnapTest : public SpeechAndStayTest {
protected:
    // The skin in use, whose furniture is a dog bed (the built-in one is withheld here).
    void useDogBed() {
        // Call this before build(), so that the world starts with the picked skin. The catalog is
        // filled with two skins and the second is picked explicitly.
        catalog = std::make_unique<SkinCatalog>(
            std::vector<std::shared_ptr<const CharacterSkin>>{std::make_shared<SnapTestSkin>("builtin.77art"),
                                                              std::make_shared<SnapTestSkin>("builtin.zodu.sample")},
            defaults, nullptr, notifications, widgets, loop);
        ASSERT_TRUE(catalog->pick("builtin.zodu.sample"));
        skins = catalog.get();
    }
    bool at(Point p) {
        const Point pos = w().petPos().value();
        return std::abs(pos.x - p.x) < 0.01 && std::abs(pos.y - p.y) < 0.01;
    }

    // Declared before the catalog that is constructed with it, so it is destroyed after the
    // catalog.
    SnapTestWidgets widgets;
    std::unique_ptr<SkinCatalog> catalog;
};

TEST_F(FurnitureSnapTest, ARestingPetGoesBackToItsSpotOnTheTree) {
    build();
    ASSERT_EQ(w().furnitureKind(), MacFurnitureKind::catTree);
    w().setActivity(K::scratchingPost);
    // A point away from the furniture, so that a snap that does nothing cannot pass.
    w().setPetPos({5, 5});
    family().snapPetToFurniture(false);
    EXPECT_TRUE(at(w().treePostSpotPoint()));
    EXPECT_EQ(w().activity().value().kind, K::scratchingPost);

    w().setActivity(K::perchedMid);
    w().setPetPos({5, 5});
    family().snapPetToFurniture(false);
    // The middle perch exists only on a tree that has a distinct one. Elsewhere the pet goes to
    // the top, and its activity changes with it so that place and activity still agree.
    if (w().treeHasDistinctMidPerch()) {
        EXPECT_TRUE(at(w().treeMidPerchPoint()));
        EXPECT_EQ(w().activity().value().kind, K::perchedMid);
    } else {
        EXPECT_TRUE(at(w().homeSpotPoint()));
        EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    }
}

TEST_F(FurnitureSnapTest, ADogBedHasOnlyItsTop) {
    useDogBed();
    build();
    ASSERT_EQ(w().furnitureKind(), MacFurnitureKind::dogBed);
    // All three resting spots end at the home spot as perchedTop, because a bed has no post and no
    // middle perch.
    for (K spot : {K::scratchingPost, K::perchedMid, K::perchedTop}) {
        SCOPED_TRACE(static_cast<int>(spot));
        w().setActivity(spot);
        w().setPetPos({5, 5});
        family().snapPetToFurniture(false);
        EXPECT_TRUE(at(w().homeSpotPoint()));
        EXPECT_EQ(w().activity().value().kind, K::perchedTop);
    }
}

TEST_F(FurnitureSnapTest, AStretchPrepKeepsItsActivity) {
    useDogBed();
    build();
    w().setActivity(K::sedentaryStretchPrep);
    w().setPetPos({5, 5});
    family().snapPetToFurniture(false);
    EXPECT_EQ(w().activity().value().kind, K::sedentaryStretchPrep);
    // The place is kept in sedentaryPrepSpot, apart from the activity. The snap can therefore
    // correct the spot to the top while the preparation goes on.
    EXPECT_EQ(w().sedentaryPrepSpot().kind, K::perchedTop);
    EXPECT_TRUE(at(w().homeSpotPoint()));
}

TEST_F(FurnitureSnapTest, APetElsewhereStaysWhereItIs) {
    build();
    // None of these activities rests on furniture. Snapping here would pull the pet out of a fall
    // or a game.
    for (K kind : {K::falling, K::wandChasing, K::cursorPlay}) {
        w().setActivity(kind);
        w().setPetPos({5, 5});
        family().snapPetToFurniture(false);
        EXPECT_TRUE(at({5, 5}));
        EXPECT_EQ(w().activity().value().kind, kind);
    }
}

TEST_F(FurnitureSnapTest, TheContactShadowStartsAfreshUnlessKept) {
    build();
    w().setActivity(K::perchedTop);
    w().contactShadowFamily().updateContactShadow();
    const bool hadShadow = w().smoothedContactShadow().value().has_value();
    // With true the shadow is left as it was, so its presence must not change in either direction.
    family().snapPetToFurniture(true);
    EXPECT_EQ(w().smoothedContactShadow().value().has_value(), hadShadow);
    // Without keeping it, the shadow is taken afresh under the new spot at once.
    family().snapPetToFurniture(false);
    const auto shadow = w().smoothedContactShadow().value();
    ASSERT_TRUE(shadow) << "a pet on its tree casts a shadow";
    EXPECT_TRUE(w().contactShadowFamily().contactShadowFilter().hasSample);
    // The shown shadow has exactly the filter's centre, so it was taken from the fresh sample and
    // does not glide over from the old spot.
    EXPECT_DOUBLE_EQ(shadow->center.x, w().contactShadowFamily().contactShadowFilter().centerX);
}

}  // namespace
}  // namespace nappaw::test
