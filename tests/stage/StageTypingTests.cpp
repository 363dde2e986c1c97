// The typing overlay over made-up movies: preloading a session into the caches, the three
// ways of showing it, the fading tail, hiding and purging, the visibility of each layer,
// and the movie scrub of the mouse clip.
#include <gtest/gtest.h>

#include <cmath>

#include "StageTestSupport.hpp"

namespace nappaw::stagetest {
namespace {

using Phase = Diz77ClipStage::Phase;
using P = SeamlessInterruptPriority;
using Mode = TypingLayerVisibilityMode;

const std::filesystem::path kMaskURL = "/typing/k1_mask.png";
const std::filesystem::path kTailURL = "/typing/k1_tail.mov";
const std::filesystem::path kHeadURL = "/typing/k1_head.mov";
const std::filesystem::path kPawsNoTailURL = "/typing/k2_notail.mov";
const std::filesystem::path kMouseNoTailURL = "/typing/k4_notail.mov";

// The same bounds fill both pairs. The end frame is included, so segment(10, 20) covers 11 frames.
Diz77TypingSegment segment(std::int64_t from, std::int64_t to) { return {from, to, false, from, to}; }

// One typing session: k1 is the keys clip with a layered set, k5 the mouse clip. Tests name just
// these two to preloadTyping; k2 and k4, the clips with no-tail transitions, are found through the
// manifest.
class StageTypingTest : public StageTest {
protected:
    void SetUp() override {
        Diz77TypingManifest typing;
        const std::initializer_list<std::pair<const char*, int>> clips = {{"k1", 50}, {"k5", 12}, {"k2", 30}, {"k4", 30}};
        for (auto [id, frames] : clips) {
            auto clip = makeClip(id, frames);
            assets_[id] = addClip(clip);
            // The clip now stands in both manifest_ and the typing manifest, so a test that alters
            // it has to alter both entries.
            typing.clipsByID[id] = clip;
        }
        // The two k1 segments leave a gap from 21 to 39 that is not decoded; the nearest-frame
        // test relies on it.
        typing.segmentsByClipID["k1"]["loop"] = segment(10, 20);
        typing.segmentsByClipID["k1"]["strikeLeft"] = segment(40, 45);
        typing.segmentsByClipID["k2"]["pawsOn"] = segment(5, 9);
        typing.segmentsByClipID["k4"]["toMouse"] = segment(2, 4);
        Diz77TypingLayersManifest layers;
        Diz77TypingLayersManifest::SetSpec set;
        set.id = "k1";
        set.set = "calm";
        set.canvasWidth = 100;
        set.canvasHeight = 100;
        set.bodyMaskURL = kMaskURL;
        // Part rectangles are in pixels of the 100 × 100 canvas, so the tail starts 60 % across
        // and 50 % down the frame layer.
        set.tail = {kTailURL, Rect(60, 50, 40, 40), 12, 30, 0};
        set.head.url = kHeadURL;
        set.head.rect = Rect(20, 0, 50, 40);
        set.head.frames = 8;
        set.head.fps = 30;
        layers.setsByClipID["k1"] = set;
        // Base frames 5 to 9 make 9 − 5 + 1 = 5 pictures, and 2 to 4 make 3 for k4. These counts
        // must agree with the segments above and with the movies registered below.
        layers.transitionsByBaseID["k2"] = {"k2.nt", "k2", kPawsNoTailURL, 5, 9, 5, 30};
        layers.transitionsByBaseID["k4"] = {"k4.nt", "k4", kMouseNoTailURL, 2, 4, 3, 30};
        typing.layersManifest = layers;
        // Has to be in place before makeStage at the end of SetUp, which builds the catalog from
        // manifest_.
        manifest_.typingManifest = typing;
        addClip(makeClip("sitidle", 30));
        addClip(makeClip("walk", 30));

        // The part movies are no clips of the manifest, so they go straight to the movie service,
        // under keys made up for assets_.
        assets_["tail"] = movies_.addMovie(kTailURL, 12, 30);
        assets_["head"] = movies_.addMovie(kHeadURL, 8, 30);
        assets_["k2.nt"] = movies_.addMovie(kPawsNoTailURL, 5, 30);
        assets_["k4.nt"] = movies_.addMovie(kMouseNoTailURL, 3, 30);
        images_.add(kMaskURL, LayerImage::filled(10, 10, {0, 0, 0, 255}));
        makeStage();
    }

    // Fills the caches and waits for the end. A failed ASSERT leaves just this helper, and the
    // calling test goes on. No asset of the session may be holding its frames here, or the preload
    // cannot finish.
    void preload() {
        stage_->typingOverlay().preloadTyping("k1", "k5");
        settle();
        ASSERT_FALSE(stage_->typingOverlay().isTypingPreloadRunning());
    }
    // The index counts within the movie the picture came from, so a picture of a no-tail movie
    // counts from 0 and not from the base clip's frame.
    static int frameOf(const Layer& layer) { return FakeMovieAsset::frameIndexOf(layer.contents()); }

    std::map<std::string, std::shared_ptr<FakeMovieAsset>> assets_;
};

TEST_F(StageTypingTest, PreloadDecodesTheSessionsFrames) {
    stage_->typingOverlay().preloadTyping("k1", "k5");
    // Still running, because the fakes answer through the run loop and nothing has run it yet.
    EXPECT_TRUE(stage_->typingOverlay().isTypingPreloadRunning());
    settle();
    EXPECT_FALSE(stage_->typingOverlay().isTypingPreloadRunning());
    EXPECT_TRUE(stage_->typingOverlay().hasTypingLayerFrames("k1"));
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k5"));
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k2"));
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k4"));
    EXPECT_TRUE(stage_->typingOverlay().hasNoTailFrames("k2"));
    EXPECT_TRUE(stage_->typingOverlay().hasNoTailFrames("k4"));
    // Only the keys clip's named segments are decoded, and nothing past the last of them.
    const auto& requested = assets_["k1"]->requestedFrames();
    // Compared as sets, so neither the order of the requests nor a repeated one matters.
    std::set<int> keys(requested.begin(), requested.end());
    std::set<int> expected;
    for (int i = 10; i <= 20; ++i) expected.insert(i);
    for (int i = 40; i <= 45; ++i) expected.insert(i);
    EXPECT_EQ(keys, expected);
    // The body mask is the one still picture of the session; the other parts are movies.
    EXPECT_EQ(images_.loads, 1);
    EXPECT_GT(stage_->typingOverlay().typingCacheBytes(), 0u);
    EXPECT_LE(stage_->typingOverlay().typingCacheBytes(), ClipStageTypingOverlay::kMaxTypingCacheBytes);
}

TEST_F(StageTypingTest, DecodedFramesStayUnderTheCap) {
    // Big clips shown large: 900 × 900 pixels a frame, 3.24 MB each.
    for (const char* id : {"k1", "k5", "k2", "k4"}) {
        manifest_.clipsByID[id].size = {900, 900};
        manifest_.typingManifest->clipsByID[id].size = {900, 900};
    }
    // The stage from SetUp was built before the sizes changed, so it is replaced.
    makeStage();
    stage_->setPixelsPerPoint(8);
    preload();
    EXPECT_LE(stage_->typingOverlay().typingCacheBytes(), ClipStageTypingOverlay::kMaxTypingCacheBytes);
    EXPECT_TRUE(stage_->typingOverlay().hasTypingLayerFrames("k1"));  // decoded first, kept
    // A clip that does not fit is left out without failing the session: the other clips remain
    // usable, and the byte count stays within the cap.
    EXPECT_FALSE(stage_->typingOverlay().hasTypingFrames("k5"));      // would pass the cap: not kept
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k4"));
}

TEST_F(StageTypingTest, PreloadOfACachedSessionStartsNoTask) {
    preload();
    const auto generation = stage_->typingOverlay().typingPreloadGeneration();
    stage_->typingOverlay().preloadTyping("k1", "k5");
    EXPECT_FALSE(stage_->typingOverlay().isTypingPreloadRunning());
    // The generation moves on even though nothing has to be decoded, so a call counts as a new
    // preload whether or not it starts a task.
    EXPECT_EQ(stage_->typingOverlay().typingPreloadGeneration(), generation + 1);
    EXPECT_EQ(images_.loads, 1);
}

TEST_F(StageTypingTest, LayeredSetIsMissingWhileAnyPartIsMissing) {
    // Replaces the picture from SetUp. This works after makeStage because the loader looks the
    // file up when it is asked.
    images_.add(kMaskURL, LayerImage{});  // the mask cannot be read
    preload();
    // The plain frames of k1 do not depend on the mask, so showTypingFrame still has something to
    // show when showTypingLayers refuses.
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k1"));
    EXPECT_FALSE(stage_->typingOverlay().hasTypingLayerFrames("k1"));
    EXPECT_FALSE(stage_->typingOverlay().showTypingLayers("k1", 12, 0, 0));
    EXPECT_FALSE(*stage_->isTypingFrameLayerActive());
}

// The tuning text is a JSON fragment for paramsWith. The number acts as a switch that turns on at
// 0.5: 0.4 still means off.
struct LayersSwitchCase {
    const char* name;
    const char* tuning;
    bool layered;
};

class StageTypingSwitchTest : public StageTypingTest, public ::testing::WithParamInterface<LayersSwitchCase> {};

TEST_P(StageTypingSwitchTest, LayeredSequencesFollowTheTuningSwitch) {
    auto params = cliptest::paramsWith(GetParam().tuning);
    // The stage takes its parameters when it is made, so the one from SetUp is replaced before
    // anything is preloaded.
    makeStage(params.get());
    preload();
    EXPECT_EQ(stage_->typingOverlay().hasTypingLayerFrames("k1"), GetParam().layered);
    EXPECT_EQ(stage_->typingOverlay().hasNoTailFrames("k2"), GetParam().layered);
    // Expected in both cases: the switch governs the layered and no-tail pictures, not the plain
    // frames.
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k1"));
}

INSTANTIATE_TEST_SUITE_P(Switch, StageTypingSwitchTest,
                         ::testing::Values(LayersSwitchCase{"off", R"("typingLayersEnabled":0.4)", false},
                                           LayersSwitchCase{"on", R"("typingLayersEnabled":0.5)", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTypingTest, NewPreloadSupersedesTheRunningOne) {
    // Requests for k1 now wait until the test releases them, which stops the first preload in the
    // middle.
    assets_["k1"]->setHoldsFrames(true);
    stage_->typingOverlay().preloadTyping("k1", "k5");
    settle();
    ASSERT_TRUE(stage_->typingOverlay().isTypingPreloadRunning());
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k2"));  // decoded before the held keys clip
    stage_->typingOverlay().preloadTyping("k1", "k5");
    // Holding ends before the release. Otherwise requests that the second preload makes during
    // settle would be held as well, and it would never finish.
    assets_["k1"]->setHoldsFrames(false);
    assets_["k1"]->releaseHeldFrames();
    settle();
    EXPECT_FALSE(stage_->typingOverlay().isTypingPreloadRunning());
    EXPECT_TRUE(stage_->typingOverlay().hasTypingLayerFrames("k1"));  // from the second preload
    EXPECT_TRUE(stage_->typingOverlay().hasTypingFrames("k2"));       // kept: it belongs to the new session too
}

TEST_F(StageTypingTest, PurgeEmptiesTheCachesAndDropsLateResults) {
    assets_["k5"]->setHoldsFrames(true);
    stage_->typingOverlay().preloadTyping("k1", "k5");
    settle();
    // Called while k5 is still waiting for its frames, so the preload is cut off in progress.
    stage_->typingOverlay().purgeTypingCaches();
    // The late answers arrive after the purge. The zero byte count below shows that they are
    // neither stored nor counted.
    assets_["k5"]->releaseHeldFrames();
    settle();
    EXPECT_FALSE(stage_->typingOverlay().hasTypingFrames("k5"));
    EXPECT_FALSE(stage_->typingOverlay().hasTypingFrames("k1"));
    EXPECT_EQ(stage_->typingOverlay().typingCacheBytes(), 0u);
}

TEST_F(StageTypingTest, LayeredSetTakesTheStageOver) {
    preload();
    // A movie is playing first, so that the overlay has a plan, a visible slot and a running
    // player to take over from.
    ASSERT_TRUE(stage_->startPlan(plan({step("walk")})));
    settle();
    // The numbers are the body, tail and head frames. They differ so that a mix-up between the
    // layers would show below.
    ASSERT_TRUE(stage_->typingOverlay().showTypingLayers("k1", 12, 3, 5));
    EXPECT_TRUE(*stage_->isTypingFrameLayerActive());
    EXPECT_TRUE(*stage_->isVideoVisible());
    // The overlay counts as playing although neither movie player runs and no plan is active.
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_FALSE(stage_->activePlan());
    EXPECT_FALSE(stage_->visibleIndex());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(stage_->slot(i).layer->opacity(), 0);
        EXPECT_NE(stage_->slot(i).player->timeControlStatus(), MoviePlayer::TimeControl::playing);
    }
    EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility(), (TypingLayerVisibilityState{Mode::layered, "k1", 1.0}));
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingFrameLayer()), 12);
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingTailLayer()), 3);
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingHeadLayer()), 5);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->mask(), stage_->typingOverlay().typingBodyMaskLayer());
    EXPECT_TRUE(stage_->typingOverlay().isShowingClip("k1"));
    EXPECT_FALSE(stage_->typingOverlay().isShowingClip("walk"));

    // The frame layer sits where a movie slot of the clip would; the tail at its rectangle.
    const Rect frame = stage_->typingOverlay().typingFrameLayer()->frame();
    const auto canvas = catalog_->manifest.canvasSize(104);
    const double k = catalog_->manifest.pointsPerClipPixel(104);
    // 50 and 90 are the foot anchor from makeClip: scaled to points, it must land on the canvas
    // anchor, so the cat does not jump between a movie slot and the overlay.
    EXPECT_NEAR(frame.minX() + 50 * k, canvas.anchorX, 1e-9);
    EXPECT_NEAR(frame.minY() + 90 * k, canvas.anchorY, 1e-9);
    const Rect tail = stage_->typingOverlay().typingTailLayer()->frame();
    // The tail rectangle scales with the frame layer. If that were 200 points wide, the tail would
    // start 120 points from its left edge and be 80 wide.
    EXPECT_NEAR(tail.minX(), frame.minX() + 60 * frame.width() / 100, 1e-9);
    EXPECT_NEAR(tail.minY(), frame.minY() + 50 * frame.height() / 100, 1e-9);
    EXPECT_NEAR(tail.width(), 40 * frame.width() / 100, 1e-9);
    // Layer order: slots, tail, frame, head.
    const auto& sub = host_->sublayers();
    // Two slots and three typing layers. The body mask is not among them, since it is attached as
    // the frame layer's mask.
    ASSERT_EQ(sub.size(), 5u);
    EXPECT_EQ(sub[2], stage_->typingOverlay().typingTailLayer());
    EXPECT_EQ(sub[3], stage_->typingOverlay().typingFrameLayer());
    EXPECT_EQ(sub[4], stage_->typingOverlay().typingHeadLayer());
}

TEST_F(StageTypingTest, NearestCachedFrameIsShown) {
    preload();
    struct Row {
        int asked;
        int shown;
    };
    // Cached are 10 to 20 and 40 to 45. Frame 25 is 5 away from 20 and 15 from 40, so 20 is shown;
    // for 35 it is the other way round. Frames outside the cached range get its nearest end.
    for (Row row : {Row{12, 12}, Row{25, 20}, Row{35, 40}, Row{99, 45}, Row{-4, 10}}) {
        ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k1", row.asked));
        EXPECT_EQ(frameOf(*stage_->typingOverlay().typingFrameLayer()), row.shown) << row.asked;
    }
    // k5 has 12 frames, so the last is 11.
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k5", 50));
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingFrameLayer()), 11);
    EXPECT_FALSE(stage_->typingOverlay().showTypingFrame("nope", 1));
}

TEST_F(StageTypingTest, TransitionShowsTheNoTailFrameOverTheLiveTail) {
    preload();
    // First the base clip and its frame, then the layered set that supplies the tail and the
    // tail's frame.
    ASSERT_TRUE(stage_->typingOverlay().showTypingTransition("k2", 7, "k1", 4));
    EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility(), (TypingLayerVisibilityState{Mode::transitionWithLiveTail, "k1", 1.0}));
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingFrameLayer()), 2);  // frame 7 is entry 7 − 5 of the sequence
    EXPECT_EQ(frameOf(*stage_->typingOverlay().typingTailLayer()), 4);
    // The shown clip is the base clip k2, while the visibility state above names k1, the owner of
    // the tail.
    EXPECT_TRUE(stage_->typingOverlay().isShowingClip("k2"));
    EXPECT_FALSE(stage_->typingOverlay().showTypingTransition("k3", 7, "k1", 4));
}

// One way of using the overlay and what must be left on the layers afterwards: three opacities,
// whether the frame layer is masked and whether it still holds a picture.
struct VisibilityRow {
    const char* name;
    std::function<void(Diz77ClipStage&)> act;
    double tail;
    double frame;
    double head;
    bool masked;
    bool frameContents;
};

class StageTypingVisibilityTest : public StageTypingTest, public ::testing::WithParamInterface<VisibilityRow> {};

TEST_P(StageTypingVisibilityTest, LayersFollowTheVisibilityTable) {
    preload();
    GetParam().act(*stage_);
    // Long enough for a delayed hide to have happened, so the table describes the final state.
    loop_.advance(0.05);
    // Compared with a tolerance because the overlay is given a float, and 0.4f is not exactly the
    // double 0.4. The other two opacities are exactly 0 or 1.
    EXPECT_NEAR(stage_->typingOverlay().typingTailLayer()->opacity(), GetParam().tail, 1e-6);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), GetParam().frame);
    EXPECT_EQ(stage_->typingOverlay().typingHeadLayer()->opacity(), GetParam().head);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->mask() != nullptr, GetParam().masked);
    EXPECT_EQ(!stage_->typingOverlay().typingFrameLayer()->contents().empty(), GetParam().frameContents);
    // A hidden layer must also let go of its picture; opacity 0 alone is not enough.
    if (GetParam().head == 0) {
        EXPECT_TRUE(stage_->typingOverlay().typingHeadLayer()->contents().empty());
    }
    if (GetParam().tail == 0) {
        EXPECT_TRUE(stage_->typingOverlay().typingTailLayer()->contents().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StageTypingVisibilityTest,
    ::testing::Values(
        VisibilityRow{"layered",
                      [](Diz77ClipStage& s) { s.typingOverlay().showTypingLayers("k1", 12, 1, 1); },
                      1, 1, 1, true, true},
        VisibilityRow{"transition",
                      [](Diz77ClipStage& s) {
                          // The layered set comes first in this and the following rows, so that a
                          // mask, head or tail left behind by it would be noticed.
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          s.typingOverlay().showTypingTransition("k4", 3, "k1", 2);
                      },
                      1, 1, 0, false, true},
        VisibilityRow{"singleFrame",
                      [](Diz77ClipStage& s) {
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          s.typingOverlay().showTypingFrame("k5", 3);
                      },
                      0, 1, 0, false, true},
        VisibilityRow{"tailFade",
                      [](Diz77ClipStage& s) {
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          // The first argument asks for an immediate hide, the second for the tail
                          // to stay. The tail frame can then be faded on its own.
                          s.typingOverlay().hideTypingLayers(false, true);
                          s.typingOverlay().showTypingTailFrame("k1", 5, 0.4f);
                      },
                      0.4, 0, 0, false, false},
        VisibilityRow{"tailFadeToNothing",
                      [](Diz77ClipStage& s) {
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          s.typingOverlay().hideTypingLayers(false, true);
                          s.typingOverlay().showTypingTailFrame("k1", 5, 0.001f);
                      },
                      0, 0, 0, false, false},
        VisibilityRow{"gentleHideWithoutTail",
                      [](Diz77ClipStage& s) {
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          s.typingOverlay().hideTypingLayers(false, false);
                      },
                      0, 0, 0, false, false},
        VisibilityRow{"immediateHide",
                      [](Diz77ClipStage& s) {
                          s.typingOverlay().showTypingLayers("k1", 12, 1, 1);
                          // Immediate wins over keeping the tail: the row expects the tail to be
                          // gone as well.
                          s.typingOverlay().hideTypingLayers(true, true);
                      },
                      0, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// One opacity handed to a running tail fade and the opacity it must leave on the layer. Values
// above 1 are cut to 1.
struct FadeCase {
    const char* name;
    float opacity;
    std::optional<double> kept;  // none: the fade ends
};

class StageTailFadeTest : public StageTypingTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(StageTailFadeTest, FadeStep) {
    preload();
    ASSERT_TRUE(stage_->typingOverlay().showTypingLayers("k1", 12, 1, 1));
    stage_->typingOverlay().hideTypingLayers(false, true);
    // The mode changes within the call, although the frame and head layers are hidden later.
    EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility(), (TypingLayerVisibilityState{Mode::tailFadeOnly, "k1", 1.0}));
    stage_->typingOverlay().showTypingTailFrame("k1", 2, GetParam().opacity);
    if (GetParam().kept) {
        EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility().mode, Mode::tailFadeOnly);
        EXPECT_NEAR(stage_->typingOverlay().typingTailLayer()->opacity(), *GetParam().kept, 1e-6);
        EXPECT_EQ(frameOf(*stage_->typingOverlay().typingTailLayer()), 2);
    } else {
        // Ending the fade resets the whole state to hidden, including the clip it named.
        EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility(), TypingLayerVisibilityState::hiddenState());
        EXPECT_EQ(stage_->typingOverlay().typingTailLayer()->opacity(), 0);
    }
}

// 0.001 already ends the fade. NaN needs its own row because comparisons such as less-than are
// false for it, so a plain limit check would let it through.
INSTANTIATE_TEST_SUITE_P(Steps, StageTailFadeTest,
                         ::testing::Values(FadeCase{"half", 0.5f, 0.5}, FadeCase{"above", 2.0f, 1.0},
                                           FadeCase{"threshold", 0.001f, std::nullopt},
                                           FadeCase{"negative", -1.0f, std::nullopt},
                                           FadeCase{"notANumber", NAN, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTypingTest, GentleHideLeavesTheTailAndHidesTheRestLater) {
    preload();
    ASSERT_TRUE(stage_->typingOverlay().showTypingLayers("k1", 12, 1, 1));
    const auto generation = stage_->generation();
    stage_->typingOverlay().hideTypingLayers(false, true);
    // The stage's own state switches at once: new generation, idle phase, nothing active. Just the
    // layers lag behind.
    EXPECT_EQ(stage_->generation(), generation + 1);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_FALSE(*stage_->isVideoVisible());
    EXPECT_FALSE(*stage_->isTypingFrameLayerActive());
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), 1);  // not yet
    // The two steps bracket the delay: at 33 ms the frame layer is still shown, at 35 ms it is
    // gone.
    loop_.advance(0.033);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), 1);
    loop_.advance(0.002);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), 0);
    EXPECT_EQ(stage_->typingOverlay().typingHeadLayer()->opacity(), 0);
    EXPECT_EQ(stage_->typingOverlay().typingTailLayer()->opacity(), 1);
}

TEST_F(StageTypingTest, ShowingAgainCancelsADelayedHide) {
    preload();
    ASSERT_TRUE(stage_->typingOverlay().showTypingLayers("k1", 12, 1, 1));
    stage_->typingOverlay().hideTypingLayers(false, false);
    loop_.advance(0.02);
    // Comes 20 ms into the delay. Were the old hide still due, it would fire during the next 50 ms
    // and blank the new frame.
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k1", 14));
    loop_.advance(0.05);
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), 1);
    EXPECT_TRUE(*stage_->isTypingFrameLayerActive());
}

TEST_F(StageTypingTest, ImmediateHideWithNothingShownOnlyPurges) {
    preload();
    const auto generation = stage_->generation();
    stage_->typingOverlay().hideTypingLayers(true, false);
    // With nothing on screen, the hide must not disturb the stage, so its generation stays the
    // same while the caches are emptied.
    EXPECT_EQ(stage_->generation(), generation);
    EXPECT_FALSE(stage_->typingOverlay().hasTypingFrames("k1"));
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StageTypingTest, MovieSlotShownAfterTheOverlayHidesIt) {
    preload();
    ASSERT_TRUE(stage_->typingOverlay().showTypingLayers("k1", 12, 1, 1));
    // Starting a plan is not enough to remove the overlay. It goes once the movie slot is ready,
    // which takes the settle below, so the stage is not blank in between.
    ASSERT_TRUE(stage_->startPlan(plan({step("walk")})));
    EXPECT_TRUE(*stage_->isTypingFrameLayerActive());  // the overlay stays until the slot shows
    settle();
    EXPECT_FALSE(*stage_->isTypingFrameLayerActive());
    EXPECT_EQ(stage_->typingOverlay().typingLayerVisibility(), TypingLayerVisibilityState::hiddenState());
    EXPECT_EQ(stage_->typingOverlay().typingFrameLayer()->opacity(), 0);
    EXPECT_EQ(shownClip(), "walk");
}

TEST_F(StageTypingTest, OverlayTakesOverAPendingExit) {
    preload();
    ASSERT_TRUE(stage_->startPlan(plan({step("walk")}), P::ambient));
    settle();
    advanceFrames(5);
    int completions = 0;
    // Five frames into walk no exit has been reached, so the request stays pending and its
    // completion has not been called.
    ASSERT_TRUE(stage_->interruptAtNextExit(P::user, false, [&] { ++completions; }));
    ASSERT_NE(stage_->pendingInterrupt(), nullptr);
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k5", 2));
    EXPECT_EQ(stage_->pendingInterrupt(), nullptr);
    settle();
    EXPECT_EQ(completions, 1);  // the dropped exit's caller is told, once
    // Three seconds are well past the end of walk, 30 frames at 30 fps or one second. An exit that
    // was still scheduled would call the completion again.
    loop_.advance(3);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(*stage_->isTypingFrameLayerActive());
}

TEST_F(StageTypingTest, PendingShiftIsDeliveredWithTheTypingClip) {
    auto tr = makeClip("tr.sitToStand", 30);
    // The callback below must report this value although the step stops at frame 10 of 30.
    tr.fullEndOffsetX = 8;
    addClip(tr);
    // Brings the new clip into the catalog. The caches belong to the stage, so the preload
    // follows, and so does the callback, which is set on the new stage.
    makeStage();
    preload();
    std::vector<std::optional<std::string>> shownWith;
    stage_->onTransitionEndShift = [&](const std::string&, double shift, const std::optional<std::string>& shown) {
        EXPECT_EQ(shift, 8);
        shownWith.push_back(shown);
    };
    auto p = plan({step("tr.sitToStand", 0, 10)});
    // Holding the last frame keeps the end of the transition pending until something else is
    // shown.
    p.holdsLastFrame = true;
    ASSERT_TRUE(stage_->startPlan(p, P::ambient));
    settle();
    // One frame more than the step's end at 10, so the step is certainly over.
    advanceFrames(11);
    ASSERT_TRUE(stage_->pendingTransitionEnd());
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k5", 2));
    // Checked without a settle: the shift is delivered inside showTypingFrame, exactly once, with
    // the clip that has just appeared.
    EXPECT_EQ(shownWith, (std::vector<std::optional<std::string>>{"k5"}));
}

// ---- scrub ----

class StageScrubTest : public StageTypingTest {
protected:
    // Seeks of the mouse clip's shown slot end when the test releases its frames.
    void showScrub(int frame) {
        ASSERT_TRUE(stage_->typingOverlay().scrub("k5", frame));
        settle();
        ASSERT_TRUE(stage_->typingOverlay().isShowingClip("k5"));
        // Turned on after the clip is shown: the first picture gets through, and later seeks stay
        // in flight until finishSeek.
        assets_["k5"]->setHoldsFrames(true);
    }
    // Answers what is held so far. Holding stays on, so a follow-up seek started by this answer is
    // in flight again afterwards.
    void finishSeek() {
        assets_["k5"]->releaseHeldFrames();
        settle();
    }
};

TEST_F(StageScrubTest, ShowsThePausedClipAtTheFrame) {
    ASSERT_TRUE(stage_->typingOverlay().scrub("k5", 30));
    // Frame 30 is clamped to 11, the last of 12, and is recorded before the movie has been shown.
    EXPECT_EQ(stage_->typingOverlay().lastScrubbedFrame(), 11);
    settle();
    EXPECT_EQ(*stage_->phase(), Phase::playing);
    EXPECT_EQ(shownFrame(), 11);
    // A playing movie would have moved or ended in this time.
    advanceFrames(10);
    EXPECT_EQ(shownFrame(), 11);  // paused
    EXPECT_TRUE(stage_->typingOverlay().isShowingClip("k5"));
    EXPECT_EQ(stage_->currentPriority(), P::ambient);
}

TEST_F(StageScrubTest, MissingClipIsRefused) {
    EXPECT_FALSE(stage_->typingOverlay().scrub("nope", 3));
    // A refused scrub leaves no trace: no clip is remembered and no plan starts.
    EXPECT_FALSE(stage_->typingOverlay().scrubClipID());
    EXPECT_EQ(*stage_->phase(), Phase::idle);
}

TEST_F(StageScrubTest, OneSeekInFlightAndOnlyTheLatestFrameFollows) {
    showScrub(0);
    stage_->typingOverlay().seekScrubFrame(3);
    EXPECT_TRUE(stage_->typingOverlay().isScrubSeeking());
    // Ten requests arrive during one seek. Each replaces the waiting frame, so 4 to 10 are never
    // sought, and 11, 12 and 13 all end as 11.
    for (int f = 4; f <= 13; ++f) stage_->typingOverlay().seekScrubFrame(f);
    EXPECT_EQ(stage_->typingOverlay().pendingScrubFrame(), 11);  // clamped to the last frame
    finishSeek();
    EXPECT_TRUE(stage_->typingOverlay().isScrubSeeking());  // exactly one further seek, to the last frame
    EXPECT_EQ(stage_->typingOverlay().lastScrubbedFrame(), 11);
    EXPECT_FALSE(stage_->typingOverlay().pendingScrubFrame());
    finishSeek();
    EXPECT_FALSE(stage_->typingOverlay().isScrubSeeking());
    EXPECT_EQ(shownFrame(), 11);
}

TEST_F(StageScrubTest, PendingFrameEqualToTheSoughtOneIsDropped) {
    showScrub(0);
    stage_->typingOverlay().seekScrubFrame(5);
    stage_->typingOverlay().seekScrubFrame(7);
    // Replaces the waiting 7 with 5, the frame already being sought. When that seek ends there is
    // nowhere left to go, so no second one starts.
    stage_->typingOverlay().seekScrubFrame(5);
    finishSeek();
    EXPECT_FALSE(stage_->typingOverlay().isScrubSeeking());
    EXPECT_FALSE(stage_->typingOverlay().pendingScrubFrame());
    stage_->typingOverlay().seekScrubFrame(5);  // the frame last sought: no seek
    EXPECT_FALSE(stage_->typingOverlay().isScrubSeeking());
}

TEST_F(StageScrubTest, ScrubOfTheShownClipSeeksInstead) {
    showScrub(2);
    const auto generation = stage_->generation();
    // The unchanged generation shows that the loaded slot is reused rather than a new plan
    // started. Frame −5 is clamped to 0.
    ASSERT_TRUE(stage_->typingOverlay().scrub("k5", -5));
    EXPECT_EQ(stage_->generation(), generation);
    EXPECT_TRUE(stage_->typingOverlay().isScrubSeeking());
    EXPECT_EQ(stage_->typingOverlay().lastScrubbedFrame(), 0);
}

TEST_F(StageScrubTest, AnotherPlanEndsTheScrub) {
    showScrub(2);
    ASSERT_TRUE(stage_->startPlan(plan({step("walk")})));
    // Cleared by startPlan itself, before walk is on screen, so a late mouse move cannot seek in
    // the slot of the new plan.
    EXPECT_FALSE(stage_->typingOverlay().scrubClipID());
    settle();
    stage_->typingOverlay().seekScrubFrame(5);
    EXPECT_FALSE(stage_->typingOverlay().isScrubSeeking());
}

TEST_F(StageScrubTest, DecodedFramesTakeTheScreenBack) {
    showScrub(2);
    // Must come before the preload, which decodes k5 too and would otherwise wait for frames that
    // nobody releases.
    assets_["k5"]->setHoldsFrames(false);
    preload();
    ASSERT_TRUE(stage_->typingOverlay().showTypingFrame("k5", 4));
    EXPECT_TRUE(stage_->typingOverlay().isShowingClip("k5"));
    EXPECT_EQ(stage_->typingOverlay().scrubClipID(), std::optional<std::string>("k5"));  // kept until the next plan
}

TEST_F(StageScrubTest, SeekTimescaleFollowsTheRoundedRate) {
    // addClip rounds the rate of the fake movie as well: 29.5 becomes 30.
    addClip(makeClip("odd", 10, 29.5));
    makeStage();
    ASSERT_TRUE(stage_->typingOverlay().scrub("odd", 0));
    settle();
    stage_->typingOverlay().seekScrubFrame(6);
    settle();
    // Frame 6 is sought as 6/30 of a second. The timescale is a whole number, so the clip's 29.5
    // cannot be used as it is.
    EXPECT_EQ(visibleSlot()->player->currentTime(), MovieTime::make(6, 30));
}

}  // namespace
}  // namespace nappaw::stagetest
