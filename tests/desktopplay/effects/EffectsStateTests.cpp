// The effect records drawn over other applications: one record per kind, replaced when
// written again, published only when something changed, and cleared in declaration order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktopplay/MacDirectVisualEffectsState.hpp"

namespace nappaw {
namespace {

// Records which field announced a change, in order.
class EffectsStateTest : public ::testing::Test {
protected:
    // Each field gets its own listener, so the log shows the order in which the state publishes.
    // Subscribing does not itself announce a value: a test that clears an empty state expects an
    // empty log right after this.
    void SetUp() override {
        subs.push_back(state.textLineWave().subscribe([this](const auto&) { log.push_back("wave"); }));
        subs.push_back(state.uiElementDepress().subscribe([this](const auto&) { log.push_back("depress"); }));
        subs.push_back(state.desktopIconPush().subscribe([this](const auto&) { log.push_back("push"); }));
        subs.push_back(state.iconStepShadow().subscribe([this](const auto&) { log.push_back("shadow"); }));
        subs.push_back(state.dockBounce().subscribe([this](const auto&) { log.push_back("bounce"); }));
        subs.push_back(state.demoProgressBar().subscribe([this](const auto&) { log.push_back("progress"); }));
    }
    // Puts a record in all six fields and then empties the log, so a test sees just what its own
    // calls publish. It may be called again on a partly filled state; records that are still there
    // unchanged are simply written once more.
    void fillAll() {
        state.setTextLineWave(MacDirectTextLineWaveEffect{.playgroundRect = Rect(0, 0, 80, 16), .maxSink = 4});
        state.setUiElementDepress(MacDirectUiElementDepressEffect{.playgroundRect = Rect(0, 0, 40, 20)});
        state.setDesktopIconPush(MacDirectDesktopIconPushEffect{.playgroundRect = Rect(0, 0, 64, 64)});
        state.setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 10, .surfaceY = 20, .intensity = 1});
        state.setDockBounce(MacDirectDockBounceEffect{.playgroundRect = Rect(0, 0, 48, 48), .maxBounce = 10});
        state.setDemoProgressBar(MacDirectDemoProgressBarEffect{.playgroundRect = Rect(0, 0, 100, 6)});
        log.clear();
    }

    MacDirectVisualEffectsState state;
    std::vector<std::string> log;
    // Declared last and so destroyed first: the subscriptions end while the log and the state they
    // refer to still exist.
    std::vector<Subscription> subs;
};

TEST_F(EffectsStateTest, StartsEmpty) {
    EXPECT_FALSE(state.hasAnyEffect());
    EXPECT_FALSE(state.textLineWave().value());
    EXPECT_FALSE(state.demoProgressBar().value());
}

TEST_F(EffectsStateTest, ClearingWhatIsAbsentPublishesNothing) {
    // The shadow has no entry here because it is removed by writing an empty record, not through a
    // clear call of its own.
    const std::vector<std::function<void(MacDirectVisualEffectsState&)>> clears = {
        [](auto& s) { s.clearTextLineWave(); },   [](auto& s) { s.clearUiElementDepress(); },
        [](auto& s) { s.clearDesktopIconPush(); }, [](auto& s) { s.clearDockBounce(); },
        [](auto& s) { s.clearDemoProgressBar(); }, [](auto& s) { s.clearAll(); },
    };
    for (const auto& clear : clears) clear(state);
    EXPECT_TRUE(log.empty());
}

TEST_F(EffectsStateTest, ClearAllGoesInDeclarationOrderAndPublishesOncePerPresentRecord) {
    fillAll();
    state.clearAll();
    EXPECT_EQ(log, (std::vector<std::string>{"wave", "depress", "push", "shadow", "bounce", "progress"}));
    EXPECT_FALSE(state.hasAnyEffect());
    log.clear();
    // With nothing left, a second pass must stay silent; a clear that published regardless would
    // show up here.
    state.clearAll();
    EXPECT_TRUE(log.empty());
}

TEST_F(EffectsStateTest, EachClearRemovesOnlyItsOwnRecord) {
    struct Case {
        std::function<void(MacDirectVisualEffectsState&)> clear;
        std::string field;
    };
    const std::vector<Case> cases = {
        {[](auto& s) { s.clearTextLineWave(); }, "wave"},
        {[](auto& s) { s.clearUiElementDepress(); }, "depress"},
        {[](auto& s) { s.clearDesktopIconPush(); }, "push"},
        {[](auto& s) { s.clearDockBounce(); }, "bounce"},
        {[](auto& s) { s.clearDemoProgressBar(); }, "progress"},
    };
    for (const Case& c : cases) {
        // Brings back the record the previous round removed, so each clear starts from a full
        // state.
        fillAll();
        c.clear(state);
        // Comparing the whole log shows that the right field was announced, that it was announced
        // once, and that no other field was touched.
        EXPECT_EQ(log, std::vector<std::string>{c.field});
        EXPECT_TRUE(state.hasAnyEffect());
        // No row clears the shadow, so it has to survive every round.
        EXPECT_TRUE(state.iconStepShadow().value()) << c.field;
    }
}

TEST_F(EffectsStateTest, TheShadowAloneCountsAsAnEffectAndItsWriterRemovesIt) {
    state.setIconStepShadow(MacDirectIconStepShadowEffect{.centerX = 10, .surfaceY = 20, .intensity = 0.5});
    EXPECT_TRUE(state.hasAnyEffect());
    // Writing an empty record over a present one is a change as well, hence the second entry in
    // the log.
    state.setIconStepShadow(std::nullopt);
    EXPECT_FALSE(state.hasAnyEffect());
    EXPECT_EQ(log, (std::vector<std::string>{"shadow", "shadow"}));
}

TEST_F(EffectsStateTest, WritingTheSameRecordAgainPublishesNothingAndANewPhaseDoes) {
    // Both writes of the wave below carry this one picture, so they compare as equal and the
    // second stays silent.
    const LayerImage picture = LayerImage::filled(4, 4, {1, 2, 3, 255});
    MacDirectTextLineWaveEffect wave{.image = picture, .playgroundRect = Rect(0, 0, 80, 16), .phase = 0.04};
    state.setTextLineWave(wave);
    state.setTextLineWave(wave);
    EXPECT_EQ(log.size(), 1u);
    // A single changed number is enough to make the record differ, with picture and rectangle the
    // same.
    wave.phase = 0.1;
    state.setTextLineWave(wave);
    EXPECT_EQ(log.size(), 2u);
    // Pictures compare by identity: the same pixels in a new image are a change.
    wave.image = LayerImage::filled(4, 4, {1, 2, 3, 255});
    state.setTextLineWave(wave);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(state.textLineWave().value()->phase, 0.1);
}

// One subscription covers all six fields: filling them gives 6 calls and one clear makes 7.
TEST_F(EffectsStateTest, SubscribeAnyHearsEveryFieldUntilItsSubscriptionGoes) {
    int heard = 0;
    {
        // Lives in the inner block, so it ends before heard, which its callback holds by
        // reference.
        Subscription any = state.subscribeAny([&heard] { ++heard; });
        fillAll();
        EXPECT_EQ(heard, 6);
        state.clearDockBounce();
        EXPECT_EQ(heard, 7);
    }
    // Five records are still present and get published here, but the subscription is gone and the
    // count stays at 7.
    state.clearAll();
    EXPECT_EQ(heard, 7);
}

}  // namespace
}  // namespace nappaw
