// The world's flow clip questions: which flow clip matches the live state, the window it is
// aligned to, whether the movie on screen stands for the pet, and the pet's own hang clips
// taking precedence when they can play.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "world/WorldFixture.hpp"
#include "windows/MacFlowClipCatalog.hpp"
#include "world/windows/WindowPlays.hpp"
#include "world/clips/FlowClips.hpp"

namespace nappaw {
namespace {

using K = PlaygroundActivity::Kind;

// The id doubles as name and file, and the remaining values are the same for each clip, so tests
// tell clips apart by id alone. The duration agrees with the frames: 48 at 24 fps last 2 seconds.
MacFlowClipCatalog::Clip flowClip(std::string id) {
    MacFlowClipCatalog::Clip clip;
    clip.id = std::move(id);
    clip.name = clip.id;
    clip.file = clip.id;
    clip.frames = 48;
    clip.fps = 24;
    clip.durationSeconds = 2;
    clip.width = 320;
    clip.height = 400;
    clip.barTopYInCrop = 96;
    clip.petReferenceHeight = 254;
    clip.footYInCrop = 350;
    return clip;
}

// Each window clip with a movie unless left out.
std::shared_ptr<const MacFlowClipCatalog> flowCatalog(bool withHangMovie = true) {
    // Clips and movies are paired by position: slot 0 is the hang, slot 1 the ledge kick, slot 2
    // the climb. A new clip needs its entry at the same index in both lists.
    std::vector<MacFlowClipCatalog::Clip> clips{flowClip("32-window-hang"), flowClip("31-ledge-hang-kick"),
                                                flowClip("33-window-climb-up")};
    // A missing movie is an empty slot, not a shorter list, so the later movies stay with their
    // own clips. The first branch spells out std::optional because a bare path and std::nullopt
    // have no common type for the conditional operator.
    std::vector<std::optional<std::filesystem::path>> movies{
        withHangMovie ? std::optional<std::filesystem::path>("/bundle/32-window-hang.mov") : std::nullopt,
        "/bundle/31-ledge-hang-kick.mov", "/bundle/33-window-climb-up.mov"};
    return std::make_shared<const MacFlowClipCatalog>(MacFlowClipCatalog::withClips(clips, movies));
}

const WindowPerchAnchor kAnchor{.windowID = 7, .windowRect = Rect(300, 400, 500, 300), .anchorOffsetX = 120};

// The clip library starts with only an idle sit, so the pet has no hang clips of its own that
// could displace the flow clips. The catalog goes to the built world, hence after build().
class WorldFlowTest : public test::WorldTest {
protected:
    void SetUp() override {
        addClip("sit.idle");
        build();
        w().flowClipsFamily().installFlowClips(flowCatalog());
    }
    // The perch is set before the activity, so the world is not put into a window activity while
    // no window is held. Calling it again with another kind moves the pet on to that activity at
    // the same window.
    void holdWindow(K kind) {
        w().setActiveWindowPerch(kAnchor);
        w().setActivity(kind);
    }
    // Empty when no clip matches. EXPECT_FALSE(live()) tests for that, and EXPECT_EQ against an id
    // also fails on an empty result, since an empty optional equals no string.
    std::optional<std::string> live() { return w().flowClipsFamily().liveFlowClipID(); }
};

TEST_F(WorldFlowTest, EachWindowActivityHasItsClip) {
    // Setting the activity directly, without startLedgeHang(), gives the plain hang clip and not
    // the ledge kick.
    holdWindow(K::windowHanging);
    EXPECT_EQ(live(), "32-window-hang");
    EXPECT_EQ(w().flowClipsFamily().flowWindowRect(), kAnchor.windowRect);
    holdWindow(K::windowClimbingUp);
    EXPECT_EQ(live(), "33-window-climb-up");
    // Perched, pawing or leaping: the window may carry a clip, but none matches.
    for (K kind : {K::windowPerched, K::windowPawingEdge, K::jumpingToWindow}) {
        holdWindow(kind);
        EXPECT_EQ(w().flowClipsFamily().flowWindowRect(), kAnchor.windowRect);
        EXPECT_FALSE(live());
    }
}

TEST_F(WorldFlowTest, NothingShowsWithoutTheWindowOrAwayFromIt) {
    // The two conditions are broken one at a time: first a hang with no perch set, then a perch
    // with activities that have nothing to do with a window. Either one is enough to leave both
    // the rect and the clip empty.
    w().setActivity(K::windowHanging);
    EXPECT_FALSE(w().flowClipsFamily().flowWindowRect());  // no window held
    EXPECT_FALSE(live());
    w().setActiveWindowPerch(kAnchor);
    for (K kind : {K::perchedTop, K::groundPaused, K::falling}) {
        w().setActivity(kind);
        EXPECT_FALSE(w().flowClipsFamily().flowWindowRect());
        EXPECT_FALSE(live());
    }
}

// Each value is one condition that alone has to take the flow clip away; the switch in the test
// below applies exactly one per row.
enum class FlowGate { reduceMotion, switchedOff, hidden, petAway };
struct GateRow {
    const char* name;
    FlowGate gate;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const GateRow& row, std::ostream* os) { *os << row.name; }

class WorldFlowGates : public WorldFlowTest, public ::testing::WithParamInterface<GateRow> {};

TEST_P(WorldFlowGates, EachGateTakesTheFlowClipAway) {
    holdWindow(K::windowHanging);
    // The ASSERTs prove that the clip is live and covering before the gate is applied. Without
    // them the false answers expected at the end could come from a clip that was never there.
    ASSERT_EQ(live(), "32-window-hang");
    w().flowClipsFamily().setFlowOverlayReadyClipID("32-window-hang");
    ASSERT_TRUE(w().flowClipsFamily().isFlowOverlayCovering());
    // The test does not withdraw the ready clip id, so the gate itself has to end the covering
    // even though a movie was reported as ready.
    switch (GetParam().gate) {
        case FlowGate::reduceMotion: reduceMotion.set(true); break;
        case FlowGate::switchedOff: w().setFlowWindowMotionEnabled(false); break;
        case FlowGate::hidden: w().setManuallyHidden(true); break;
        case FlowGate::petAway: presence.setLocation(MacPetLocation::iphone); break;
    }
    EXPECT_FALSE(w().flowClipsFamily().flowWindowRect());
    EXPECT_FALSE(live());
    // So the pet's own drawing is back at full opacity.
    EXPECT_FALSE(w().flowClipsFamily().isFlowOverlayCovering());
    EXPECT_FALSE(w().flowClipsFamily().isFlowClimbOverlayReady());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorldFlowGates,
    ::testing::Values(GateRow{"reduceMotion", FlowGate::reduceMotion}, GateRow{"switchedOff", FlowGate::switchedOff},
                      GateRow{"hidden", FlowGate::hidden}, GateRow{"petAway", FlowGate::petAway}));

TEST_F(WorldFlowTest, AHangWithoutItsMovieHasNoClipButTheClimbKeepsItsOwn) {
    // This takes the place of the catalog from SetUp. The hang is still listed, but its movie slot
    // is empty, and a clip without a movie does not count as live.
    w().flowClipsFamily().installFlowClips(flowCatalog(/*withHangMovie=*/false));
    holdWindow(K::windowHanging);
    EXPECT_FALSE(w().flowClipsFamily().hasWindowHangFlowClip());
    EXPECT_FALSE(live());
    holdWindow(K::windowClimbingUp);
    EXPECT_EQ(live(), "33-window-climb-up");
}

TEST_F(WorldFlowTest, NoCatalogNoClips) {
    // A null catalog is an accepted value that undoes the one from SetUp. Both the live clip and
    // the duration lookup then answer with an empty optional.
    w().flowClipsFamily().installFlowClips(nullptr);
    holdWindow(K::windowClimbingUp);
    EXPECT_FALSE(live());
    EXPECT_FALSE(w().flowClipsFamily().flowClipDurationSeconds("33-window-climb-up"));
}

TEST_F(WorldFlowTest, TheLedgeKickPlaysItsOwnClipFirst) {
    // startLedgeHang() enters the hang itself, so holdWindow() is not used. It also sets
    // ledgeKickUntil, and with that set the same windowHanging activity yields the kick instead of
    // 32-window-hang.
    w().windowPlaysFamily().startLedgeHang(kAnchor, 1.0 / 60);
    ASSERT_EQ(w().activity().value().kind, K::windowHanging);
    ASSERT_TRUE(w().windowPlaysFamily().ledgeKickUntil().value());
    EXPECT_EQ(live(), "31-ledge-hang-kick");
}

// activity decides which clip is wanted, onScreen is the clip the overlay reports as ready, and
// covering is the answer expected from both queries. The wanted clip and the shown one may differ
// and still cover.
struct CoverRow {
    const char* name;
    K activity;
    std::optional<std::string> onScreen;
    bool covering;
};
void PrintTo(const CoverRow& row, std::ostream* os) { *os << row.name; }

class WorldFlowCovering : public WorldFlowTest, public ::testing::WithParamInterface<CoverRow> {};

TEST_P(WorldFlowCovering, TheMovieOnScreenStandsForThePet) {
    holdWindow(GetParam().activity);
    w().flowClipsFamily().setFlowOverlayReadyClipID(GetParam().onScreen);
    EXPECT_EQ(w().flowClipsFamily().isFlowOverlayCovering(), GetParam().covering);
    EXPECT_EQ(w().flowClipsFamily().isFlowClimbOverlayReady(), GetParam().covering);
}

// A row covers only if a clip is live and the shown movie is a known one. otherClipShown has a
// live climb but shows 34-other, which flowCatalog() does not contain; noLiveClip shows a catalog
// movie, but a perched pet has no live clip.
INSTANTIATE_TEST_SUITE_P(
    Table, WorldFlowCovering,
    ::testing::Values(CoverRow{"hangShown", K::windowHanging, "32-window-hang", true},
                      CoverRow{"nothingShownYet", K::windowHanging, std::nullopt, false},
                      // The hang still on screen covers while the climb gets ready.
                      CoverRow{"handOverToClimb", K::windowClimbingUp, "32-window-hang", true},
                      CoverRow{"kickToHang", K::windowHanging, "31-ledge-hang-kick", true},
                      CoverRow{"otherClipShown", K::windowClimbingUp, "34-other", false},
                      CoverRow{"noLiveClip", K::windowPerched, "32-window-hang", false}));

TEST_F(WorldFlowTest, ThePetsOwnHangClipsTakePrecedence) {
    // A world whose clip library has the hang loop and climb, allowed for review.
    world.reset();
    // Drops the sit.idle added in SetUp, so that only the hang clips below remain. The old world
    // is already gone here, so w() must not be used until build() has made the next one.
    manifest = {};
    addClip("hang.loop", 40);
    manifest.clipsByID["hang.loop"].isLoopClip = true;
    addClip("hang.climb", 30);
    pendingReview.setPendingReviewClipsEnabled(true);
    build();
    // The catalog from SetUp went with the old world. Without installing it again, the empty
    // live() answers below would say nothing about precedence.
    w().flowClipsFamily().installFlowClips(flowCatalog());
    EXPECT_TRUE(w().flowClipsFamily().canUseStageHangClips());
    ASSERT_TRUE(w().flowClipsFamily().hangLoopStep());
    // The 40 is the value given to addClip() for hang.loop, not the 30 of hang.climb.
    EXPECT_EQ(w().flowClipsFamily().hangLoopStep()->endFrame, 40);
    holdWindow(K::windowHanging);
    EXPECT_FALSE(live());
    holdWindow(K::windowClimbingUp);
    EXPECT_FALSE(live());
    // Held back for review: the flow clips again.
    pendingReview.setPendingReviewClipsEnabled(false);
    EXPECT_FALSE(w().flowClipsFamily().canUseStageHangClips());
    // The change takes effect on the running world: the pet is still in the climb set above and
    // gets its flow clip without a new activity or a rebuild.
    EXPECT_EQ(live(), "33-window-climb-up");
    // Reduce motion outranks the review setting: even with the clips allowed again, the pet's own
    // hang clips stay out of use.
    reduceMotion.set(true);
    pendingReview.setPendingReviewClipsEnabled(true);
    EXPECT_FALSE(w().flowClipsFamily().canUseStageHangClips());
}

TEST_F(WorldFlowTest, TheTreeRimIsDrawnOverThePetAtHomeOnTheTree) {
    // Claims an image for whichever prop is asked about, so missing art cannot be what hides the
    // rim.
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    w().setActivity(K::perchedTop);
    // ASSERT and not EXPECT, because the next line dereferences this result and must not run on an
    // empty one.
    ASSERT_TRUE(w().resolvedTreeFurniture());
    ASSERT_TRUE(w().resolvedTreeFurniture()->topRimFrontAssetName);
    EXPECT_TRUE(w().flowClipsFamily().showsTreeTopFrontRim());
    // A pounce crouch still at home keeps the rim; 18 pt away it is off the top.
    w().setActivity(K::wandPouncePrep);
    const Point home = w().homeSpotPoint();
    // 17 and 19 lie on either side of the 18 pt limit: the rim shows at the first and is gone at
    // the second. The exact limit is left untested.
    w().setPetPos(Point{home.x + 17, home.y});
    EXPECT_TRUE(w().flowClipsFamily().showsTreeTopFrontRim());
    w().setPetPos(Point{home.x + 19, home.y});
    EXPECT_FALSE(w().flowClipsFamily().showsTreeTopFrontRim());
    w().setActivity(K::groundPaused);
    EXPECT_FALSE(w().flowClipsFamily().showsTreeTopFrontRim());
    // Away from this desk nothing of the pet is drawn.
    w().setActivity(K::perchedTop);
    presence.setLocation(MacPetLocation::iphone);
    EXPECT_FALSE(w().flowClipsFamily().showsTreeTopFrontRim());
}

}  // namespace
}  // namespace nappaw
