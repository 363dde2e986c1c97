/*
 * Checks the typing layer's state reducer by handing it a starting state and an event and
 * comparing the state it returns. A table of named cases runs each such pair as a test of its own,
 * built from the constant states and release events defined first, which also serve as expected
 * results. One longer test feeds each result back into the reducer to follow a fade from full
 * opacity down to hidden. The remaining tests ask states which layers they show and pin the text
 * of the mode names. No test changes shared data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "typing/layers/TypingLayerVisibility.hpp"
#include "support/NumberLimits.hpp"

namespace nappaw {
namespace {

using Mode = TypingLayerVisibilityMode;
using State = TypingLayerVisibilityState;
using Event = TypingLayerVisibilityEvent;

// The default-built state is the hidden one. Every case that ends the typing is compared with it,
// so changing a default member value shifts all those expectations at once.
const State kHidden{};
const State kLayered{Mode::layered, "k1", 1};
const State kTransition{Mode::transitionWithLiveTail, "k1", 1};
// A single frame has no keys clip and no tail opacity, so presenting it from kFading must clear
// both "k1" and 0.5.
const State kSingle{Mode::singleFrame, std::nullopt, 0};
const State kFading{Mode::tailFadeOnly, "k1", 0.5};
const State kFadingFull{Mode::tailFadeOnly, "k1", 1};
// 0.001 already counts as faded out, whereas 0.0011 still shows. The mode here is still the fade,
// but no layer is visible, and a gentle release starts over at opacity 1 instead of keeping 0.001.
const State kFadingAtThreshold{Mode::tailFadeOnly, "k1", 0.001};
const State kLayeredNoID{Mode::layered, std::nullopt, 1};
// Without a clip ID a fade still takes steps, going from 0.5 to 0.2 with the ID still missing, but
// a gentle release turns it into hidden.
const State kFadingNoID{Mode::tailFadeOnly, std::nullopt, 0.5};

using nappaw::numbers::kInf;
using nappaw::numbers::kNaN;

const Event::ReleaseTyping kGentleKeep{.immediate = false, .keepTailForFade = true};
const Event::ReleaseTyping kGentleDrop{.immediate = false, .keepTailForFade = false};
// The immediate flag outranks keepTailForFade: from kLayered this ends in hidden, where
// kGentleKeep would start a fade at opacity 1.
const Event::ReleaseTyping kImmediateKeep{.immediate = true, .keepTailForFade = true};

// One row of the reducer table. The name becomes part of the test name, so it must be unique and
// hold only letters, digits or underscores, or GoogleTest rejects it at registration.
struct Case {
    std::string name;
    State from;
    Event event;
    State expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it, a case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The fade step rows fix one rule: during a fade, a finite value above the threshold becomes the
// new opacity, capped at 1, so 0.3 stays 0.3 and 1.7 gives 1. Infinity is not capped but hides, as
// NaN and negative values do.
std::vector<Case> cases() {
    return {
        // Presenting replaces whatever was shown.
        {"layeredFromHidden", kHidden, Event::PresentLayered{"ka1"}, {Mode::layered, "ka1", 1}},
        {"layeredFromFade", kFading, Event::PresentLayered{"k1"}, kLayered},
        {"layeredFromSingle", kSingle, Event::PresentLayered{"k1"}, kLayered},
        {"transitionFromLayered", kLayered, Event::PresentTransitionWithLiveTail{"kb1"},
         {Mode::transitionWithLiveTail, "kb1", 1}},
        {"transitionFromFade", kFading, Event::PresentTransitionWithLiveTail{"k1"}, kTransition},
        {"singleFromLayered", kLayered, Event::PresentSingleFrame{}, kSingle},
        {"singleFromFade", kFading, Event::PresentSingleFrame{}, kSingle},

        // Fade steps only act during a tail fade.
        {"fadeStepWhileLayered", kLayered, Event::UpdateTailFade{0.3}, kLayered},
        {"fadeStepWhileHidden", kHidden, Event::UpdateTailFade{0.3}, kHidden},
        {"fadeStepWhileSingle", kSingle, Event::UpdateTailFade{0.3}, kSingle},
        {"fadeStepWhileTransition", kTransition, Event::UpdateTailFade{0}, kTransition},
        {"fadeStep", kFading, Event::UpdateTailFade{0.3}, {Mode::tailFadeOnly, "k1", 0.3}},
        {"fadeStepJustAbove", kFading, Event::UpdateTailFade{0.0011}, {Mode::tailFadeOnly, "k1", 0.0011}},
        {"fadeStepAtThreshold", kFading, Event::UpdateTailFade{0.001}, kHidden},
        {"fadeStepZero", kFading, Event::UpdateTailFade{0}, kHidden},
        {"fadeStepNegative", kFading, Event::UpdateTailFade{-0.2}, kHidden},
        {"fadeStepNaN", kFading, Event::UpdateTailFade{kNaN}, kHidden},
        {"fadeStepInfinite", kFading, Event::UpdateTailFade{kInf}, kHidden},
        {"fadeStepAboveOne", kFading, Event::UpdateTailFade{1.7}, kFadingFull},
        {"fadeStepKeepsMissingID", kFadingNoID, Event::UpdateTailFade{0.2},
         {Mode::tailFadeOnly, std::nullopt, 0.2}},

        // A gentle release hands the tail over to a fade only from the tail-showing modes.
        {"gentleReleaseFromLayered", kLayered, kGentleKeep, kFadingFull},
        {"gentleReleaseFromTransition", kTransition, kGentleKeep, kFadingFull},
        {"gentleReleaseDuringFadeKeepsOpacity", kFading, kGentleKeep, kFading},
        {"gentleReleaseFromFullFade", kFadingFull, kGentleKeep, kFadingFull},
        {"gentleReleaseFromFadeAtThreshold", kFadingAtThreshold, kGentleKeep, kFadingFull},
        {"gentleReleaseFromSingle", kSingle, kGentleKeep, kHidden},
        {"gentleReleaseFromHidden", kHidden, kGentleKeep, kHidden},
        {"gentleReleaseWithoutID", kLayeredNoID, kGentleKeep, kHidden},
        {"gentleReleaseFadeWithoutID", kFadingNoID, kGentleKeep, kHidden},
        {"releaseWithoutTail", kLayered, kGentleDrop, kHidden},
        {"immediateRelease", kLayered, kImmediateKeep, kHidden},
        {"immediateReleaseDuringFade", kFading, Event::ReleaseTyping{.immediate = true}, kHidden},

        // Stage clips: a seated idle may play under the fading tail, nothing else.
        {"idleSitADuringFade", kFading, Event::SwitchToStageClip{"idle.sit.a"}, kFading},
        {"idleSitBDuringFade", kFading, Event::SwitchToStageClip{"idle.sit.b"}, kFading},
        {"sitidleDuringFade", kFading, Event::SwitchToStageClip{"sitidle"}, kFading},
        {"slowblinkDuringFade", kFading, Event::SwitchToStageClip{"slowblink"}, kFading},
        {"walkDuringFade", kFading, Event::SwitchToStageClip{"walk"}, kHidden},
        {"missingClipDuringFade", kFading, Event::SwitchToStageClip{std::nullopt}, kHidden},
        {"idleWhileLayered", kLayered, Event::SwitchToStageClip{"idle.sit.a"}, kHidden},
        {"idleWhileSingle", kSingle, Event::SwitchToStageClip{"sitidle"}, kHidden},

        // Endings always hide.
        {"finishToStatic", kLayered, Event::FinishToStatic{}, kHidden},
        {"evictPoolDuringFade", kFading, Event::EvictPool{}, kHidden},
        {"hidePetTransition", kTransition, Event::HidePet{}, kHidden},
        {"switchSkinSingle", kSingle, Event::SwitchSkin{}, kHidden},
        {"switchSkinHidden", kHidden, Event::SwitchSkin{}, kHidden},
    };
}

class VisibilityReducerTable : public testing::TestWithParam<Case> {};

TEST_P(VisibilityReducerTable, NextState) {
    const Case& c = GetParam();
    const State next = TypingLayerVisibilityReducer::reduce(c.from, c.event);
    // A mismatch prints mode, ID and opacity separately. The value_or call is needed because
    // hidden and single-frame results have no ID to read.
    EXPECT_EQ(next, c.expected) << "mode " << rawValue(next.mode) << " id "
                                << next.activeKeysClipID.value_or("<none>") << " opacity " << next.tailOpacity;
}

// The lambda puts the case name in place of the default index, so a failure reads like
// Cases/VisibilityReducerTable.NextState/fadeStepZero and can be filtered by that name.
INSTANTIATE_TEST_SUITE_P(Cases, VisibilityReducerTable, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(TypingLayerVisibility, GentleFadeRunsDownToHidden) {
    State s = TypingLayerVisibilityReducer::reduce(kLayered, kGentleKeep);
    // The last value, 0.01, is small but still above the 0.001 threshold, so all four steps must
    // stay in the fade.
    for (double o : {0.8, 0.5, 0.2, 0.01}) {
        s = TypingLayerVisibilityReducer::reduce(s, Event::UpdateTailFade{o});
        // An assertion that stops the test, because every later step starts from this state and
        // would only repeat the same failure.
        ASSERT_EQ(s.mode, Mode::tailFadeOnly);
        EXPECT_DOUBLE_EQ(s.tailOpacity, o);
        // The result is fed back on purpose: if the seated idle ended the fade, the next opacity
        // step would act on a hidden state, change nothing and fail the mode check.
        s = TypingLayerVisibilityReducer::reduce(s, Event::SwitchToStageClip{"idle.sit.b"});
        EXPECT_TRUE(s.showsTailLayer());
    }
    s = TypingLayerVisibilityReducer::reduce(s, Event::UpdateTailFade{0});
    EXPECT_EQ(s, kHidden);
    EXPECT_FALSE(s.showsAnyTyping());
}

TEST(TypingLayerVisibility, WhatEachStateShows) {
    struct Row {
        State state;
        bool tail;
        bool frame;
    };
    // The tail shows in the layered and transition modes and in a fade above the threshold. The
    // frame shows in the layered, transition and single-frame modes, whatever the opacity, as
    // kSingle with 0 demonstrates.
    const Row rows[] = {
        {kHidden, false, false},
        {kLayered, true, true},
        {kTransition, true, true},
        {kSingle, false, true},
        {kFading, true, false},
        {{Mode::tailFadeOnly, "k1", 0.0011}, true, false},
        {kFadingAtThreshold, false, false},
    };
    for (const Row& r : rows) {
        // std::to_string prints six decimals, which keeps the two near-threshold fades apart in
        // the trace, as 0.001100 and 0.001000.
        SCOPED_TRACE(std::string(rawValue(r.state.mode)) + " " + std::to_string(r.state.tailOpacity));
        EXPECT_EQ(r.state.showsTailLayer(), r.tail);
        EXPECT_EQ(r.state.showsTypingFrameLayer(), r.frame);
        EXPECT_EQ(r.state.showsAnyTyping(), r.tail || r.frame);
    }
}

TEST(TypingLayerVisibility, ModeRawValuesAreCaseNames) {
    EXPECT_EQ(rawValue(Mode::hidden), "hidden");
    EXPECT_EQ(rawValue(Mode::layered), "layered");
    EXPECT_EQ(rawValue(Mode::transitionWithLiveTail), "transitionWithLiveTail");
    EXPECT_EQ(rawValue(Mode::singleFrame), "singleFrame");
    EXPECT_EQ(rawValue(Mode::tailFadeOnly), "tailFadeOnly");
}

}  // namespace
}  // namespace nappaw
