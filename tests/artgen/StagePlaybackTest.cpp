// The generated clips on the real clip stage: every core clip plays as a one-step plan
// through the FFmpeg backend to its plan end, showing each of its frames in turn, and the
// picture the stage shows at its first and last frame, and at every exit the manifest or
// the motion graph lists, is the pose of its hub, on screen, as the first frame of another
// clip leaving that hub shows it. The web play's clips play their active windows the same
// way, opening and closing on their hubs' poses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clips/Diz77ClipCatalog.hpp"
#include "linux/FfmpegMovieService.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/MotionHub.hpp"
#include "platform/movie/RunUntil.hpp"
#include "platform/Layer.hpp"
#include "platform/ResourceFolder.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

using Phase = Diz77ClipStage::Phase;

constexpr double kPetSize = 104;

// The clips every core path needs, in the order the contact sheet draws them.
const std::vector<std::string> kCoreClips = {
    "idle.sit.a",     "idle.sit.b",        "idle.sitTail",      "act.groom",      "act.knead",
    "act.yawn",       "act.lookaround",    "act.pat",           "act.airplane",   "idle.loaf",
    "idle.curl",      "idle.stand",        "tr.sitToStandR",    "tr.standRToSit", "tr.standLToSit",
    "tr.sitToLoaf",   "tr.loafToCurl",     "tr.curlToSit",      "tr.loafToSit",   "tr.turnR2L",
    "tr.sitToCrouch", "tr.standRToCrouch", "tr.standLToCrouch", "loco.walkR",     "loco.trotR",
    "jump.up.s",      "jump.up.m",         "jump.up.l",         "jump.big",       "jump.down.s",
    "jump.down.m",    "jump.down.l",       "fall.air",          "fall.land",
};

// What one slot layer showed: its picture and where the stage put it, in host points.
struct Shown {
    std::string clip;
    int movieFrame = -1;
    LayerImage image;
    Rect frame;
    bool flipped = false;
};

struct Mismatch {
    double share = 1;      // of the visible pixels, those beyond antialiasing noise
    double gridError = 0;  // how far (pixels) the two pictures sit off a common pixel grid
    int visible = 0;
};

// Lays `a` over `ref` where the stage put them (a's picture moved back by `shift` points,
// the distance its feet travelled) and compares them pixel by pixel on ref's grid.
Mismatch compareOnScreen(const Shown& a, Point shift, const Shown& ref) {
    Mismatch m;
    if (a.image.empty() || ref.image.empty()) return m;
    const double pxA = a.frame.width() / a.image.width(), pyA = a.frame.height() / a.image.height();
    const double pxR = ref.frame.width() / ref.image.width(), pyR = ref.frame.height() / ref.image.height();
    const auto gridOff = [](double v) { return std::fabs(v - std::round(v)); };
    m.gridError = std::max({gridOff((a.frame.minX() - shift.x - ref.frame.minX()) / pxR),
                            gridOff((a.frame.minY() - shift.y - ref.frame.minY()) / pyR),
                            std::fabs(pxA / pxR - 1) * a.image.width(), std::fabs(pyA / pyR - 1) * a.image.height()});

    const auto sample = [](const Shown& s, double px, double py, double hx, double hy) {
        const double u = s.flipped ? (s.frame.maxX() - hx) / px : (hx - s.frame.minX()) / px;
        const double v = (hy - s.frame.minY()) / py;
        const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
        if (x < 0 || y < 0 || x >= s.image.width() || y >= s.image.height()) return BgraPixel{};
        return s.image.pixel(x, y);
    };
    // Every pixel centre of ref's grid over both pictures.
    const double minX = std::min(ref.frame.minX(), a.frame.minX() - shift.x);
    const double maxX = std::max(ref.frame.maxX(), a.frame.maxX() - shift.x);
    const double minY = std::min(ref.frame.minY(), a.frame.minY() - shift.y);
    const double maxY = std::max(ref.frame.maxY(), a.frame.maxY() - shift.y);
    const int i0 = static_cast<int>(std::floor((minX - ref.frame.minX()) / pxR)) - 1;
    const int i1 = static_cast<int>(std::ceil((maxX - ref.frame.minX()) / pxR)) + 1;
    const int j0 = static_cast<int>(std::floor((minY - ref.frame.minY()) / pyR)) - 1;
    const int j1 = static_cast<int>(std::ceil((maxY - ref.frame.minY()) / pyR)) + 1;
    int differing = 0;
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const double hx = ref.frame.minX() + (i + 0.5) * pxR, hy = ref.frame.minY() + (j + 0.5) * pyR;
            const BgraPixel r = sample(ref, pxR, pyR, hx, hy);
            const BgraPixel p = sample(a, pxA, pyA, hx + shift.x, hy + shift.y);
            if (r.a == 0 && p.a == 0) continue;
            ++m.visible;
            const int d = std::max({std::abs(r.b - p.b), std::abs(r.g - p.g), std::abs(r.r - p.r), std::abs(r.a - p.a)});
            if (d > 8) ++differing;
        }
    m.share = m.visible ? static_cast<double>(differing) / m.visible : 1.0;
    return m;
}

class StagePlayback : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() {
        folder_ = new DirectoryResourceFolder(testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE));
        cache_ = new Diz77ClipCatalogCache(folder_);
    }
    static void TearDownTestSuite() {
        delete cache_;
        delete folder_;
    }

    void SetUp() override {
        catalog_ = cache_->shared77();
        ASSERT_NE(catalog_, nullptr);
        stage_ = Diz77ClipStage::make({loop_, movies_, params_, nullptr}, catalog_);
        // Frames are decoded at the clips' own size (the stage never goes above it): a
        // smaller decode puts every clip on its own resampling grid, and the cut comparison
        // would measure the scaler instead of the art.
        stage_->setPixelsPerPoint(1.01 / manifest().pointsPerClipPixel(kPetSize));
        stage_->attachHostLayer(host_, Rect(0, 0, 600, 500), kPetSize);
        stage_->onPlanEnded = [this](const Diz77ClipPlan& p) { ended_.push_back(p); };
    }
    void TearDown() override {
        if (stage_) stage_->stop();
        loop_.runPending();
    }

    const Diz77ClipManifest& manifest() const { return catalog_->manifest; }

    static Diz77ClipPlan wholeClip(const std::string& id) {
        Diz77ClipPlan plan;
        plan.kind = Diz77ClipPlan::Kind::ambient;
        plan.steps.push_back(Diz77ClipStep{id, 0, std::nullopt, false, 1, false});
        return plan;
    }

    const Diz77ClipStage::Slot* visibleSlot() const {
        const auto i = stage_->visibleIndex();
        return i ? &stage_->slot(*i) : nullptr;
    }
    int shownFrame() const {
        const auto* s = visibleSlot();
        return s ? s->player->displayedFrame()->movieFrame : -1;
    }
    Shown capture() const {
        const auto* s = visibleSlot();
        if (!s) return {};
        return {s->clip ? s->clip->id : std::string(), s->player->displayedFrame()->movieFrame, s->layer->contents(),
                s->layer->frame(), s->layer->transform() == LayerTransform::scale(-1, 1)};
    }

    // The first frame of `id` as the stage shows it, the plan stopped right after.
    std::optional<Shown> firstFrameOf(const std::string& id) {
        if (!stage_->startPlan(wholeClip(id))) return std::nullopt;
        const bool shown = test::runUntil(loop_, [&] { return *stage_->phase() == Phase::playing; });
        std::optional<Shown> first;
        if (shown) first = capture();
        if (first && (first->clip != id || first->movieFrame != 0)) first.reset();
        stage_->stop();
        loop_.runPending();
        ended_.clear();
        return first;
    }

    // The hub pose of `hub` on screen: the first frame of another core clip leaving it.
    std::optional<Shown> hubPose(MotionHub hub, const std::string& notClip) {
        for (const auto& id : kCoreClips) {
            const Diz77ClipInfo* c = manifest().clip(id);
            if (id != notClip && c && c->startHub == hub) return firstFrameOf(id);
        }
        return std::nullopt;
    }

    // What a started plan showed while it played to its end.
    struct Played {
        int lastFrame = -1;         // the last movie frame seen
        int outOfOrder = 0;         // frames that skipped ahead
        std::optional<Shown> last;  // the picture of the last frame asked for
        std::map<int, Shown> at;    // the pictures of the other frames asked for
        double seconds = 0;         // from the first frame on screen to the plan end
    };

    // Plays the started plan of `clip` in display frames, half a frame off the clip's frame
    // boundaries, letting the decoder catch up with the clock each time: every frame from
    // `from` to `to` should show, once, in order.
    void playThrough(const Diz77ClipInfo& clip, int from, int to, const std::set<int>& keep, Played& out) {
        const double started = loop_.uptimeSeconds();
        const double frameSeconds = 1.0 / clip.fps;
        loop_.advance(frameSeconds / 2);
        int expected = from;
        for (int tick = 0; tick < 4 * (to - from) + 100 && ended_.empty(); ++tick) {
            loop_.advance(frameSeconds);
            const auto caughtUp = [&] {
                if (!ended_.empty()) return true;
                const auto head = stage_->livePlayhead();
                if (!head) return false;
                const int clock = std::clamp(static_cast<int>(std::floor(head->frame + 1e-6)), from, to);
                return shownFrame() == clock;
            };
            ASSERT_TRUE(test::runUntil(loop_, caughtUp)) << clip.id << " stuck at frame " << shownFrame();
            if (!ended_.empty()) {
                out.seconds = loop_.uptimeSeconds() - started;
                break;
            }
            ASSERT_EQ(*stage_->phase(), Phase::playing) << clip.id;
            const int shown = shownFrame();
            if (shown == expected) continue;
            if (shown != expected + 1) ++out.outOfOrder;
            expected = shown;
            if (shown == to) out.last = capture();
            if (keep.contains(shown)) out.at[shown] = capture();
        }
        out.lastFrame = expected;
    }

    // A cut: within antialiasing noise of the hub pose, on the same pixel grid.
    static void expectHubPose(const std::string& id, const Shown& shown, Point shift, const Shown& pose, MotionHub hub) {
        const Mismatch m = compareOnScreen(shown, shift, pose);
        EXPECT_GT(m.visible, 1000) << id << " frame " << shown.movieFrame;
        EXPECT_LE(m.share, 0.01) << id << " frame " << shown.movieFrame << " against " << pose.clip << " ("
                                 << rawValue(hub) << ")";
        EXPECT_LT(m.gridError, 0.05) << id << " frame " << shown.movieFrame << " against " << pose.clip;
    }

    static DirectoryResourceFolder* folder_;
    static Diz77ClipCatalogCache* cache_;
    ManualRunLoop loop_;
    FfmpegMovieService movies_{loop_};
    MacMotionParamsStore params_;
    std::shared_ptr<const Diz77ClipCatalog> catalog_;
    std::shared_ptr<Layer> host_ = Layer::make();
    std::shared_ptr<Diz77ClipStage> stage_;
    std::vector<Diz77ClipPlan> ended_;
};

DirectoryResourceFolder* StagePlayback::folder_ = nullptr;
Diz77ClipCatalogCache* StagePlayback::cache_ = nullptr;

TEST_P(StagePlayback, playsTheWholeClipAndCutsOnItsHubPoses) {
    const std::string id = GetParam();
    const Diz77ClipInfo* clip = manifest().clip(id);
    ASSERT_NE(clip, nullptr) << id;
    ASSERT_TRUE(clip->startHub && clip->endHub) << id;
    const Diz77ClipPlan plan = wholeClip(id);
    const std::int64_t end = Diz77ClipStage::effectiveEndFrame(*clip, plan.steps.front()).value_or(clip->frames);
    const int last = static_cast<int>(end) - 1;
    // A gait's last frame is the end of its loop, walked through, never cut at.
    const bool cutsAtEnd = !clip->loopEnd;
    // Frames the motion code may leave the clip at besides its first and last: the
    // manifest's exits and the settled exits of the graph's edges playing it.
    std::set<int> exits;
    if (clip->exits)
        for (const std::int64_t e : *clip->exits) exits.insert(static_cast<int>(e));
    for (const auto& edge : MotionGraphData::allEdges())
        if (edge.clip == id && edge.settledExit) exits.insert(*edge.settledExit);
    exits.erase(0);
    if (cutsAtEnd) exits.erase(last);

    const auto startPose = hubPose(*clip->startHub, id);
    ASSERT_TRUE(startPose) << "no clip shows " << rawValue(*clip->startHub);
    std::optional<Shown> endPose;
    if (cutsAtEnd || !exits.empty()) {
        endPose = hubPose(*clip->endHub, id);
        ASSERT_TRUE(endPose) << "no clip shows " << rawValue(*clip->endHub);
    }

    // Start: the first frame on screen, alone and opaque.
    ASSERT_TRUE(stage_->startPlan(plan));
    ASSERT_TRUE(test::runUntil(loop_, [&] { return *stage_->phase() == Phase::playing; })) << id;
    ASSERT_TRUE(*stage_->isVideoVisible()) << id;
    const Shown first = capture();
    EXPECT_EQ(first.clip, id);
    EXPECT_EQ(first.movieFrame, 0) << id;
    EXPECT_EQ(first.image.width(), static_cast<int>(clip->size.width)) << id;
    EXPECT_EQ(first.image.height(), static_cast<int>(clip->size.height)) << id;
    EXPECT_EQ(visibleSlot()->layer->opacity(), 1) << id;

    Played played;
    playThrough(*clip, 0, last, exits, played);
    if (HasFatalFailure()) return;
    // The plan ends through the plan end, not a failure, after the clip's length.
    ASSERT_EQ(ended_.size(), 1u) << id << " never ended; showed frame " << shownFrame();
    EXPECT_EQ(ended_.front(), plan);
    EXPECT_EQ(*stage_->phase(), Phase::idle);
    EXPECT_EQ(played.lastFrame, last) << id;
    EXPECT_EQ(played.outOfOrder, 0) << id;
    EXPECT_NEAR(played.seconds, static_cast<double>(end) / clip->fps, 1.5 / clip->fps) << id;
    ASSERT_TRUE(played.last) << id;
    EXPECT_EQ(played.last->movieFrame, last);

    const auto check = [&](const Shown& shown, Point shift, const Shown& pose, MotionHub hub) {
        expectHubPose(id, shown, shift, pose, hub);
    };
    check(first, {0, 0}, *startPose, *clip->startHub);
    // A whole jump ends where its feet landed: the world moves the pet there.
    const auto shiftAt = [&](int frame) {
        const double k = manifest().pointsPerClipPixel(kPetSize) * clip->scale;
        const bool landed = clip->touchdownFrame && frame >= *clip->touchdownFrame;
        return landed ? Point{clip->fullEndOffsetX.value_or(0) * k, clip->fullEndOffsetY.value_or(0) * k} : Point{0, 0};
    };
    if (cutsAtEnd) check(*played.last, shiftAt(last), *endPose, *clip->endHub);
    for (const int frame : exits) {
        const auto shown = played.at.find(frame);
        ASSERT_NE(shown, played.at.end()) << id << " never showed its exit frame " << frame;
        check(shown->second, shiftAt(frame), *endPose, *clip->endHub);
    }
}

INSTANTIATE_TEST_SUITE_P(CoreClips, StagePlayback, ::testing::ValuesIn(kCoreClips), [](const auto& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

// The web play's clips as the web play runs them: one step over the clip's active window.
// The window opens on the pose of the clip's start hub and closes on its end hub's, so the
// clips played before and after it (the sit, the slide into the loaf, the way back up)
// meet it without a jump.
class WebPlayWindow : public StagePlayback {};

const std::vector<std::string> kWebPlayClips = {"wpush", "wpush2", "wswat",   "wwatch",
                                                "wstartle", "wrub", "wpounce", "wpeek"};

TEST_P(WebPlayWindow, playsItsActiveWindowFromItsStartHubPoseToItsEndHubPose) {
    const std::string id = GetParam();
    const Diz77ClipInfo* clip = manifest().clip(id);
    ASSERT_NE(clip, nullptr) << id;
    ASSERT_TRUE(clip->startHub && clip->endHub && clip->activeStart && clip->activeEnd) << id;
    const int from = static_cast<int>(*clip->activeStart), to = static_cast<int>(*clip->activeEnd);
    ASSERT_LT(from, to) << id;
    ASSERT_LT(to, clip->frames) << id;
    Diz77ClipPlan plan;
    plan.kind = Diz77ClipPlan::Kind::ambient;
    plan.steps.push_back(Diz77ClipStep{id, from, to + 1, false, 1, false});

    const auto startPose = hubPose(*clip->startHub, id);
    const auto endPose = hubPose(*clip->endHub, id);
    ASSERT_TRUE(startPose && endPose) << id;

    ASSERT_TRUE(stage_->startPlan(plan));
    ASSERT_TRUE(test::runUntil(loop_, [&] { return *stage_->phase() == Phase::playing; })) << id;
    const Shown first = capture();
    EXPECT_EQ(first.clip, id);
    EXPECT_EQ(first.movieFrame, from) << id;
    Played played;
    playThrough(*clip, from, to, {}, played);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ended_.size(), 1u) << id << " never ended; showed frame " << shownFrame();
    EXPECT_EQ(played.lastFrame, to) << id;
    EXPECT_EQ(played.outOfOrder, 0) << id;
    EXPECT_NEAR(played.seconds, static_cast<double>(to + 1 - from) / clip->fps, 1.5 / clip->fps) << id;
    ASSERT_TRUE(played.last) << id;
    expectHubPose(id, first, {0, 0}, *startPose, *clip->startHub);
    expectHubPose(id, *played.last, {0, 0}, *endPose, *clip->endHub);
}

INSTANTIATE_TEST_SUITE_P(WebPlayClips, WebPlayWindow, ::testing::ValuesIn(kWebPlayClips));

}  // namespace
}  // namespace nappaw
