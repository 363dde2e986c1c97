/*
 * Builds a headless world around small made-up typing clips and brings it to the point where a
 * typing frame can be measured. The constructor fills one manifest, registers a fake movie for
 * each clip address in it, and hands the finished catalog to the world together with a frame
 * source that runs only on request. After that, startSession() must succeed before frames are
 * worth timing: it decodes the clips, takes the companion through come-over and arrival, and plays
 * the paws-on frames. Time passes only when the manual run loop is advanced, so each wait here is
 * a bounded loop of 1/60 s steps.
 */
#include "typing_bench_world.hpp"

#include <string>
#include <utility>

#include "clips/Diz77TypingLayersManifest.hpp"
#include "clips/Diz77TypingManifest.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "typing/MacTypingInputMonitor.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw::bench {

namespace {

// Repeats the range as the last pair of fields, so segment(10, 20) gives {10, 20, false, 10, 20}.
// A segment whose last pair differs from its range has to be written out, as "tapKey" is below.
Diz77TypingSegment segment(std::int64_t from, std::int64_t to, bool reverse = false) {
    return {from, to, reverse, from, to};
}

// fireFrame() reports this as the duration whatever the clock did, so a caller should advance the
// loop by the same 1/60 s per frame, as typing_bench.cpp does.
constexpr double kFrame = 1.0 / 60;

}  // namespace

// Registers itself with its owner for as long as it lives, which is how fireFrame() reaches the
// callback. The owner is held by reference and must outlive the link.
class BenchFrameLinks::Link final : public MotionFrameLink {
public:
    Link(BenchFrameLinks& owner, std::function<void(const MotionFrame&)> onFrame)
        : owner_(owner), onFrame_(std::move(onFrame)) {
        owner_.current_ = this;
    }
    ~Link() override {
        // A replacement link may be made before the old one is destroyed; without this test the
        // old link would then clear the pointer to the new one.
        if (owner_.current_ == this) owner_.current_ = nullptr;
    }
    void setFramesPerSecond(double) override {}
    void fire(const MotionFrame& frame) { onFrame_(frame); }

private:
    BenchFrameLinks& owner_;
    std::function<void(const MotionFrame&)> onFrame_;
};

void BenchMaskLoader::load(const std::filesystem::path&, std::function<void(LayerImage)> done) {
    // Posting keeps `done` from running inside load(), so the picture arrives only once the caller
    // runs the loop.
    loop_.post([done = std::move(done)] { done(LayerImage::filled(10, 10, {0, 0, 0, 255})); });
}

MotionFrameLinkFactory BenchFrameLinks::factory() {
    // The factory captures `this`, so the BenchFrameLinks must neither move nor die while the
    // factory or one of its links is in use.
    return [this](double, std::function<void(const MotionFrame&)> onFrame) -> std::unique_ptr<MotionFrameLink> {
        ++made_;
        return std::make_unique<Link>(*this, std::move(onFrame));
    };
}

bool BenchFrameLinks::fireFrame(double now) {
    if (!current_) return false;
    current_->fire(MotionFrame{.timestamp = now, .duration = kFrame, .targetTimestamp = now + kFrame, .now = now});
    return true;
}

// The movie and the clip info get the same address, frame count and rate; they have to agree,
// since the one describes the other.
void TypingBenchWorld::addClip(const char* id, int frames) {
    Diz77ClipInfo clip;
    clip.id = id;
    clip.url = std::string("/clips/") + id + ".mov";
    clip.frames = frames;
    clip.fps = 30;
    clip.size = {100, 100};
    clip.anchorX = 50;
    clip.footY = 90;
    movies_.addMovie(clip.url, frames, 30);
    manifest_.clipsByID[id] = clip;
    manifest_.v5AvailableIDs.insert(id);
}

TypingBenchWorld::TypingBenchWorld() {
    defaults_.setBool("mac.wand.tutorialCompleted.v1", true);
    Diz77TypingManifest typing;
    for (auto [id, frames] : {std::pair{"k1", 50}, {"k5", 12}, {"k2", 30}, {"k4", 30}}) {
        addClip(id, frames);
        typing.clipsByID[id] = manifest_.clipsByID[id];
    }
    // The loop above has already copied "k1" into the typing manifest, so the clip is copied again
    // once its exits are set. All four exits lie inside the loop segment, 10 to 20.
    manifest_.clipsByID["k1"].exits = std::vector<std::int64_t>{10, 13, 16, 19};
    typing.clipsByID["k1"] = manifest_.clipsByID["k1"];
    auto& k1 = typing.segmentsByClipID["k1"];
    k1["loop"] = segment(10, 20);
    k1["strikeRight"] = segment(10, 20);
    k1["strikeLeft"] = segment(10, 20, true);
    k1["restKeys"] = segment(3, 3);
    auto& k2 = typing.segmentsByClipID["k2"];
    k2["pawsOn"] = segment(5, 9);
    // Taking the paws off is the paws-on range played backwards, so one clip serves both; "k4"
    // does the same for its two mode switches.
    k2["retract"] = segment(5, 9, true);
    k2["flat"] = segment(7, 7);
    auto& k4 = typing.segmentsByClipID["k4"];
    k4["toMouse"] = segment(2, 4);
    k4["toKeys"] = segment(2, 4, true);
    auto& k5 = typing.segmentsByClipID["k5"];
    k5["scrub"] = segment(0, 11);
    k5["tapKey"] = {2, 8, false, 2, 5};
    typing.scrubCenterByClipID["k5"] = 6;
    // The keys as layers: the body with the keys, a tail and a head of their own, and the
    // paws-on and mode-switch frames drawn without a tail (the live tail plays over them).
    Diz77TypingLayersManifest layers;
    Diz77TypingLayersManifest::SetSpec set;
    set.id = "k1";
    set.set = "calm";
    set.canvasWidth = 100;
    set.canvasHeight = 100;
    set.bodyMaskURL = "/typing/k1_mask.png";
    // The 12 frames at 30 per second given here must match the movie registered for this address
    // below; the same holds for the head's 8.
    set.tail = {"/typing/k1_tail.mov", Rect(60, 50, 40, 40), 12, 30, 0};
    set.head.url = "/typing/k1_head.mov";
    set.head.rect = Rect(20, 0, 50, 40);
    set.head.frames = 8;
    set.head.fps = 30;
    layers.setsByClipID["k1"] = set;
    // Frames 5 to 9 of "k2", both ends counted, make the 5 frames of its tailless movie; for "k4",
    // 2 to 4 make 3. The ranges equal those of "pawsOn" and "toMouse" above.
    layers.transitionsByBaseID["k2"] = {"k2.nt", "k2", "/typing/k2_notail.mov", 5, 9, 5, 30};
    layers.transitionsByBaseID["k4"] = {"k4.nt", "k4", "/typing/k4_notail.mov", 2, 4, 3, 30};
    typing.layersManifest = layers;
    movies_.addMovie("/typing/k1_tail.mov", 12, 30);
    movies_.addMovie("/typing/k1_head.mov", 8, 30);
    movies_.addMovie("/typing/k2_notail.mov", 5, 30);
    movies_.addMovie("/typing/k4_notail.mov", 3, 30);
    manifest_.typingManifest = typing;

    // Made only after the last write to manifest_. The lambda below holds a share of the catalog,
    // which keeps it alive beyond this constructor and gives every skin the same one.
    auto catalog = std::make_shared<Diz77ClipCatalog>("builtin.77art", roster_, manifest_, std::nullopt);
    PlaygroundWorldServices services{.runLoop = loop,
                                     .movies = movies_,
                                     .params = *params_,
                                     .random = random_,
                                     .reduceMotion = reduceMotion_,
                                     .systemIdle = systemIdle_,
                                     .pendingReview = pendingReview_,
                                     .fallbackNotes = fallbackNotes_,
                                     .catalogForSkin = [catalog](std::string_view) { return catalog; },
                                     .standardDefaults = &defaults_,
                                     .notifications = &notifications_,
                                     .imageLoader = &masks_,
                                     .frameLinks = frames.factory(),
                                     .pointer = &pointer};
    world_ = PlaygroundWorld::make(services, {.presence = &presence_, .idleMonitor = idleMonitor_.get()},
                                   PlaygroundWorldMode::normal);
    world_->clipStage().attachHostLayer(host_, Rect(0, 0, 400, 300), 104);
    world_->typingCompanionFamily().attachTypingInput(input);
}

// The world goes first because it was given pointers to members of this object, and its frame link
// writes to `frames` when destroyed.
TypingBenchWorld::~TypingBenchWorld() { world_.reset(); }

bool TypingBenchWorld::startSession() {
    PlaygroundWorld& w = *world_;
    w.clipStage().typingOverlay().preloadTyping("k1", "k5");
    // Waits at most 600 steps, ten seconds of loop time. Running out is not reported here; the
    // check for "k2" below catches it, as the paws-on segment needs those frames.
    for (int i = 0; i < 600 && w.clipStage().typingOverlay().isTypingPreloadRunning(); ++i) loop.advance(kFrame);
    if (!w.clipStage().typingOverlay().hasTypingFrames("k2")) return false;

    w.setPetPos({300, w.floorY()});
    w.setActivity(PlaygroundActivity::Kind::typingCompanion);
    MacTypingInputMonitor& monitor = w.typingCompanionFamily().directTypingMonitor();
    monitor.start(kFrame);
    monitor.setExternallyDriven(true);

    MacTypingCompanion& c = w.typingCompanionFamily().typingCompanion();
    c.forceComeOver();
    double t = loop.uptimeSeconds();
    (void)c.step(0, false, false, 0, true, t, 0, 0);  // the first sample only records
    (void)c.step(0, false, false, 0, true, t + 0.05, 0, 0);
    // Moves the clock beyond t + 0.05, the time of the second sample, so that arrive() is not
    // given an earlier time than the companion has already seen.
    loop.advance(0.1);
    t = loop.uptimeSeconds();
    (void)c.arrive(t);
    TypingCompanion& typing = w.typingCompanionFamily();
    if (!typing.startTypingSegment("k2", "pawsOn", TypingCompanion::FramePlayback::Kind::pawsOn, 2.5)) return false;
    // At most two seconds of frames, with the clock moved before each step as in the benchmark's
    // own frame. If playback has not reached the active phase by then, the return below yields
    // false.
    for (int i = 0; i < 120 && typing.typingFramePlayback(); ++i) {
        loop.advance(kFrame);
        typing.stepTypingStage(kFrame, loop.uptimeSeconds());
    }
    return typing.typingStepPhase() == TypingCompanion::Phase::active;
}

}  // namespace nappaw::bench
