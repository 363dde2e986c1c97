// The generated art bundle read back through the real loaders: every manifest entry loads
// with movie checking on, every clip id the motion code names resolves, every movie
// decodes as its entry says, and clips meeting at a hub show the same pose at the cut.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "characters/CharacterState.hpp"
#include "characters/PetMotionSlot.hpp"
#include "clips/Diz77ClipCatalog.hpp"
#include "clips/Diz77ClipManifest.hpp"
#include "clips/Diz77WalkGait.hpp"
#include "linux/FfmpegMovieFile.hpp"
#include "motion/MacMotionParamsStore.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/MotionHub.hpp"
#include "motion/V5MotionCatalog.hpp"
#include "platform/ResourceFolder.hpp"
#include "support/BuildTree.hpp"

namespace nappaw {
namespace {

namespace fs = std::filesystem;

// Loads the art bundle's manifest once for the suite and holds it against three things: the raw
// JSON files, the motion tables compiled into the program, and the movies themselves. The earlier
// tests compare ids, hubs, frame numbers and offsets. The later ones open the movies, where decode
// works out the place of the feet in a frame and mismatch lays two such frames over each other at
// the feet. The tests share the manifest read-only, so they can run in any order.
const fs::path kBundle{testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE)};

// Newer clips are drawn this many library pixels right of their stated anchor.
constexpr double kV5Shift = 17;

// Parses the file anew at each call and goes round the manifest loaders, so the expected values
// come from the raw JSON. A file that can't be opened makes parse throw, which gtest reports as a
// failure.
nlohmann::json readJson(const std::string& name) {
    std::ifstream in(kBundle / name);
    return nlohmann::json::parse(in);
}

class ArtBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder comes first because the manifest is loaded through a pointer to it.
        folder_ = new DirectoryResourceFolder(kBundle);
        manifest_ = new Diz77ClipManifest(Diz77ClipManifest::load(folder_, "raz77_clips.json", MovieCheck::require));
    }
    static void TearDownTestSuite() {
        // Reverse order of creation, so the manifest never outlives the folder it was loaded
        // through.
        delete manifest_;
        delete folder_;
    }
    static const Diz77ClipManifest& manifest() { return *manifest_; }
    static const DirectoryResourceFolder& folder() { return *folder_; }

private:
    // Owned by the suite: set before the first test and deleted after the last. Tests reach both
    // objects through the const accessors above.
    static inline DirectoryResourceFolder* folder_ = nullptr;
    static inline Diz77ClipManifest* manifest_ = nullptr;
};

TEST_F(ArtBundle, everyManifestEntryLoads) {
    std::set<std::string> v5IDs;
    for (const char* file : {"raz77_clips.json", "raz77v5_clips.json"}) {
        const auto doc = readJson(file);
        // Without this an empty list would skip the loop below and pass with nothing checked.
        ASSERT_FALSE(doc["clips"].empty()) << file;
        for (const auto& entry : doc["clips"]) {
            const std::string id = entry["id"];
            const Diz77ClipInfo* clip = manifest().clip(id);
            ASSERT_NE(clip, nullptr) << file << " dropped " << id;
            EXPECT_EQ(clip->frames, entry["frames"].get<std::int64_t>()) << id;
            // An entry without a maskCount has to load as 0 masks.
            EXPECT_EQ(clip->maskCount, entry.value("maskCount", 0)) << id;
            if (std::string(file) == "raz77v5_clips.json") v5IDs.insert(id);
        }
    }
    // Equality in both directions: an id missing from the loaded set fails, and so does one that
    // the newer clips' file doesn't list.
    EXPECT_EQ(manifest().v5AvailableIDs, ClipIDSet(v5IDs.begin(), v5IDs.end()));
    EXPECT_DOUBLE_EQ(manifest().sitHeight, readJson("raz77_clips.json")["sitHeight"].get<double>());

    ASSERT_TRUE(manifest().typingManifest.has_value());
    const Diz77TypingManifest& typing = *manifest().typingManifest;
    const auto typingDoc = readJson("riz77i_typing_clips.json");
    for (const auto& entry : typingDoc["clips"]) {
        const std::string id = entry["id"];
        ASSERT_TRUE(typing.clipsByID.contains(id)) << "typing dropped " << id;
        EXPECT_EQ(typing.segmentsByClipID.at(id).size(), entry["segments"].size()) << id;
    }
    EXPECT_TRUE(typing.propsInfo.has_value());
    ASSERT_TRUE(typing.layersManifest.has_value());
    EXPECT_TRUE(typing.layersManifest->setsByClipID.contains("k1"));
    // Comparing the sizes catches a dropped transition as well as two entries that fell together
    // under one base id.
    EXPECT_EQ(typing.layersManifest->transitionsByBaseID.size(), readJson("riz77i_typing_layers.json")["transitions"].size());
}

TEST_F(ArtBundle, typingClipsCarryTheSegmentsTheCompanionAsksFor) {
    const Diz77TypingManifest& typing = *manifest().typingManifest;
    const std::map<std::string, std::vector<std::string>> wanted = {
        {"k1", {"loop", "restKeys", "blinkKeys", "strikeLeft", "strikeRight"}},
        {"k2", {"pawsOn", "retract"}},
        {"k4", {"toMouse", "toKeys"}},
        {"k5", {"scrub", "tapKey", "mouseClick"}},
    };
    for (const auto& [clip, names] : wanted)
        for (const auto& name : names) EXPECT_TRUE(typing.segment(clip, name).has_value()) << clip << " " << name;
    EXPECT_TRUE(typing.hasClips("k1", "k5"));
    EXPECT_TRUE(typing.scrubCenterByClipID.contains("k5"));
    // The onboarding plays k1 at 60 fps up to its rest frame 425.
    EXPECT_GE(typing.clipsByID.at("k1").frames, 426);
    // At 60 fps frame 425 comes up about 7.1 seconds into the clip; another rate would move the
    // rest frame to another moment.
    EXPECT_DOUBLE_EQ(typing.clipsByID.at("k1").fps, 60);
}

// Only the paws-on frames of k2 and the to-the-mouse frames of k4 are decoded ahead of a
// typing session; a segment outside them would show one frozen frame for its whole length.
TEST_F(ArtBundle, everyPawsAndSwitchSegmentLiesWithinTheDecodedFrames) {
    // Both optionals are dereferenced from here on, so the test has to stop if either is empty.
    ASSERT_TRUE(manifest().typingManifest && manifest().typingManifest->layersManifest);
    const Diz77TypingManifest& typing = *manifest().typingManifest;
    struct Case {
        const char* clip;
        const char* decoded;    // the segment decoded ahead
        const char* backwards;  // the same frames played in reverse
    };
    for (const Case& c : {Case{"k2", "pawsOn", "retract"}, Case{"k4", "toMouse", "toKeys"}}) {
        const auto decoded = typing.segment(c.clip, c.decoded);
        const auto backwards = typing.segment(c.clip, c.backwards);
        ASSERT_TRUE(decoded && backwards) << c.clip;
        EXPECT_FALSE(decoded->reverse) << c.clip;
        EXPECT_TRUE(backwards->reverse) << c.clip << " " << c.backwards;
        // A reversed segment keeps its bounds in forward order, and only the reverse flag tells
        // the direction. If pawsOn ran from 0 to 30, retract would also say 0 to 30, not 30 to 0.
        EXPECT_EQ(backwards->from, decoded->from) << c.clip;
        EXPECT_EQ(backwards->to, decoded->to) << c.clip;
        for (const auto& [name, segment] : typing.segmentsByClipID.at(c.clip)) {
            EXPECT_GE(segment.from, decoded->from) << c.clip << " " << name;
            EXPECT_LE(segment.to, decoded->to) << c.clip << " " << name;
        }
        // Nothing else plays the clip, so it holds no frames past the decoded ones.
        EXPECT_EQ(typing.clipsByID.at(c.clip).frames, decoded->to + 1) << c.clip;
        // A clip may have no exits. Where it has some, an exit past the decoded segment's last
        // frame would also lie past the clip's end, since the clip has exactly that many frames
        // plus one.
        if (const auto& exits = typing.clipsByID.at(c.clip).exits) {
            for (std::int64_t exit : *exits) EXPECT_LE(exit, decoded->to) << c.clip;
        }
        // The tail-less version drawn over the live tail covers the same frames.
        const auto& transitions = typing.layersManifest->transitionsByBaseID;
        // A clip without a transition entry is passed over, not failed.
        if (const auto t = transitions.find(std::string(c.clip)); t != transitions.end()) {
            EXPECT_EQ(t->second.sourceFrom, decoded->from) << c.clip;
            EXPECT_EQ(t->second.sourceTo, decoded->to) << c.clip;
        }
    }
}

TEST_F(ArtBundle, everyClipIDTheMotionGraphNamesIsThere) {
    const auto& pending = V5MotionCatalog::pendingReviewIDs();
    // A copy, so that the jump edges can be added and both tables go through the same checks.
    std::vector<MotionGraphData::MotionGraphEdge> edges = MotionGraphData::v5Edges();
    for (const auto& e : MotionGraphData::jumpEdges()) edges.push_back(e);
    for (const auto& edge : edges) {
        if (pending.contains(edge.clip)) continue;  // switched off unless someone enables them
        const Diz77ClipInfo* clip = manifest().clip(edge.clip);
        ASSERT_NE(clip, nullptr) << edge.clip;
        EXPECT_TRUE(clip->isV5) << edge.clip;
        // For a mirrored edge only the clip's presence and its being a newer one are checked; the
        // hubs and the settled exit below are compared for edges that play the clip as drawn.
        if (edge.mirror) continue;
        ASSERT_TRUE(clip->startHub && clip->endHub) << edge.clip;
        EXPECT_EQ(rawValue(*clip->startHub), edge.from) << edge.clip;
        EXPECT_EQ(rawValue(*clip->endHub), edge.to) << edge.clip;
        // The end frame is exclusive: a settled exit at frame 40 must give 41. The clip's exits
        // are copied into a vector of int because settledEndFrame takes that type, and a clip
        // without exits passes nullopt.
        if (edge.settledExit) {
            // Cut right after the settled frame, which is the clip's last.
            EXPECT_EQ(V5MotionCatalog::settledEndFrame(edge.clip, int(clip->frames),
                                                       clip->exits ? std::optional(std::vector<int>(clip->exits->begin(),
                                                                                                    clip->exits->end()))
                                                                   : std::nullopt),
                      *edge.settledExit + 1)
                << edge.clip;
        }
    }
    // The hub table names the hub each newer clip rests in or ends in.
    for (const auto& [id, hub] : MotionGraphData::clipHubs()) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        // The table may also name older clips or ones the manifest doesn't hold; those are
        // skipped, so this loop doesn't prove that a clip is present.
        if (clip == nullptr || !clip->isV5) continue;
        ASSERT_TRUE(clip->endHub.has_value()) << id;
        EXPECT_EQ(rawValue(*clip->endHub), hub) << id;
    }
    for (const auto& [id, frame] : V5MotionCatalog::trimmedEndFrames()) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        ASSERT_NE(clip, nullptr) << id;
        // The table gives the number of the last frame kept, counted from 0: a clip trimmed at
        // frame 59 has 60 frames.
        EXPECT_EQ(clip->frames, frame + 1) << id;
    }
}

TEST_F(ArtBundle, everyNewerClipOfTheFallbackTableIsThere) {
    // Ids only the fallback table lists; no code path asks for them.
    const std::set<std::string> optional = {"act.stretch", "act.drink", "act.backturn", "act.reach",
                                            "act.wake",    "act.po",    "act.wp"};
    const V5PendingReviewSwitch pendingReview;
    for (const auto& [v5ID, v4ID] : V5MotionCatalog::v4Fallbacks()) {
        if (optional.contains(v5ID) || V5MotionCatalog::pendingReviewIDs().contains(v5ID)) continue;
        EXPECT_TRUE(V5MotionCatalog::isClipUsable(v5ID, manifest().v5AvailableIDs, pendingReview)) << v5ID;
    }
}

TEST_F(ArtBundle, everyMotionSlotResolvesToANewerClipWithoutFallback) {
    const MacMotionParamsStore params;  // v5 library by default
    V5FallbackNoteSet notes;
    for (PetMotionSlot slot : kAllPetMotionSlots) {
        if (slot == PetMotionSlot::ledgeGrab) continue;  // a flow clip, made with the window climbing
        const Diz77ClipInfo* clip = manifest().resolvedClip(slot, params, notes);
        EXPECT_NE(clip, nullptr) << rawValue(slot);
    }
    // A slot served by an older clip would still have given a non-null result above, so the empty
    // note set is what rules a fallback out.
    EXPECT_EQ(notes.size(), 0u);
}

TEST_F(ArtBundle, theRosterPlaysNewerClipsOnly) {
    // The catalog loads its own data from the folder; its plans are then checked against the
    // suite's manifest.
    Diz77ClipCatalogCache cache(&folder());
    const auto catalog = cache.shared77();
    const MacMotionParamsStore params;
    V5FallbackNoteSet notes;
    const V5PendingReviewSwitch pendingReview;
    const Diz77ClipRoster roster = catalog->currentRoster(params, notes, pendingReview);
    std::vector<Diz77ClipPlan> plans = roster.ambientPool;
    plans.insert(plans.end(), roster.microIdlePool.begin(), roster.microIdlePool.end());
    // These three plans are optional in the roster but required here. A state that has no plan, in
    // the loop after this one, is simply left out.
    for (const auto& p : {roster.doze, roster.wake, roster.x2Stretch}) {
        ASSERT_TRUE(p.has_value());
        plans.push_back(*p);
    }
    for (CharacterState state : {CharacterState::happy, CharacterState::dozing, CharacterState::sulk,
                                 CharacterState::angry, CharacterState::stretchYawn})
        for (std::int64_t variant : {0, 1})
            if (auto plan = roster.forState(state, variant)) plans.push_back(*plan);
    // Keeps the check below from passing on a nearly empty roster. A plan found both in a pool and
    // through a state counts twice.
    ASSERT_GE(plans.size(), 15u);
    for (const auto& plan : plans)
        for (const auto& step : plan.steps) EXPECT_TRUE(manifest().v5AvailableIDs.contains(step.clip)) << step.clip;
    EXPECT_EQ(notes.size(), 0u);
}

TEST_F(ArtBundle, jumpsReachTheHeightsTheLeapPlannerExpects) {
    const ClipIDSet& available = manifest().v5AvailableIDs;
    for (const char* id : {"jump.up.s", "jump.up.m", "jump.up.l", "jump.big", "jump.down.s", "jump.down.m", "jump.down.l"}) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        ASSERT_NE(clip, nullptr) << id;
        ASSERT_TRUE(clip->fullEndOffsetY && clip->fullEndFrame && clip->touchdownFrame && clip->takeoffFrame) << id;
        // Turns the clip's vertical offset into sitting heights, the unit of the planner's table.
        // With an offset of -300, a scale of 0.5, a display ratio of 1 and a sitting height of 150
        // the reach is 1.0. The sign is dropped, so jumps up and down are measured alike.
        const double reach = std::abs(*clip->fullEndOffsetY) * clip->scale * manifest().sitDisplayRatio / manifest().sitHeight;
        EXPECT_NEAR(reach, *V5MotionCatalog::jumpReachBodies(id), 0.01) << id;
        // The full end may equal the frame count, 90 in a clip of 90 frames, and the touchdown may
        // fall on it. The take-off must be a frame the clip has, so 89 at the latest.
        EXPECT_LE(*clip->fullEndFrame, clip->frames) << id;
        EXPECT_LE(*clip->touchdownFrame, *clip->fullEndFrame) << id;
        EXPECT_LT(*clip->takeoffFrame, clip->frames) << id;
        EXPECT_TRUE(clip->endsInSit) << id;
    }
    // Every height the leap limits allow finds a first candidate that fits (rises within
    // 0.45 bodies, drops within 0.3).
    for (double rise : {0.4, 0.8, 1.0, 1.3, 1.6, 1.8, -0.6, -0.9, -1.2, -1.5, -1.8}) {
        const auto id = V5MotionCatalog::firstJumpCandidate(&available, rise);
        ASSERT_TRUE(id.has_value()) << rise;
        // A negative rise is a drop, and its size is compared with the clip's reach. A drop of 1.2
        // met by a clip reaching 1.0 is off by 0.2 and fits; an error of 0.4 would pass for a rise
        // but not for a drop.
        EXPECT_LE(std::abs(std::abs(rise) - *V5MotionCatalog::jumpReachBodies(*id)), rise > 0 ? 0.45 : 0.3) << rise;
    }
}

TEST_F(ArtBundle, gaitClipsWalk) {
    const MacMotionParamsStore params;
    for (const char* id : {"loco.walkR", "loco.trotR", "run", "w1", "w2"}) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        ASSERT_NE(clip, nullptr) << id;
        const auto gait = Diz77WalkGait::make(*clip, params);
        ASSERT_TRUE(gait.has_value()) << id;
        // A cycle of a pixel or less would have the cat stepping on the spot.
        EXPECT_GT(gait->cyclePx, 1) << id;
    }
}

TEST_F(ArtBundle, everyClipHasHitMasksCoveringItsFrames) {
    for (const auto& [id, clip] : manifest().clipsByID) {
        if (manifest().typingManifest && manifest().typingManifest->clipsByID.contains(id)) continue;
        // One mask serves maskStride frames in a row. With a stride of 4, 90 frames need 23 masks,
        // as 22 would end at frame 87. This also keeps the mask index below in range: 90 / 2 / 4
        // is 11.
        ASSERT_GE(clip.maskCount * manifest().maskStride, clip.frames) << id;
        // The middle frame shows the cat (a walk-in starts with it still off the frame).
        const auto mask = manifest().hitMask(id, clip.frames / 2 / manifest().maskStride);
        ASSERT_TRUE(mask.has_value()) << id;
        // A mask that exists but is blank, or nearly so, fails here.
        EXPECT_GT(std::count(mask->begin(), mask->end(), true), 20) << id;
    }
}

// ---------------------------------------------------------------- movies

struct Decoded {
    LayerImage image;
    double anchorX = 0;  // where the feet are, in pixels of the frame
    double footY = 0;
};

// Failures are reported with EXPECT because ASSERT can't be used in a function that returns a
// value. The caller then gets a Decoded with a default image and the test goes on.
Decoded decode(const Diz77ClipInfo& clip, int frame) {
    auto movie = FfmpegMovieFile::open(clip.url);
    EXPECT_TRUE(movie.has_value()) << clip.id;
    if (!movie) return {};
    auto image = (*movie)->decodeFrame(frame, {});
    EXPECT_TRUE(image.has_value()) << clip.id << " frame " << frame;
    Decoded d;
    if (image) d.image = *image;
    // The stated anchor counts from the other side for a clip drawn facing left: in a frame 400
    // wide an anchor of 150 becomes 250, and 233 after the shift of a newer clip. Between two
    // newer clips the shift cancels out, except when the reference is mirrored, where it moves the
    // axis of the mirroring.
    const double stated = clip.nativeFacingLeft ? clip.size.width - clip.anchorX : clip.anchorX;
    d.anchorX = stated - (clip.isV5 ? kV5Shift : 0);
    d.footY = clip.footY;
    return d;
}

TEST_F(ArtBundle, everyMovieDecodesAsItsEntrySays) {
    for (const auto& [id, clip] : manifest().clipsByID) {
        auto movie = FfmpegMovieFile::open(clip.url);
        ASSERT_TRUE(movie.has_value()) << id << ": " << describe(movie.error());
        const MovieInfo& info = (*movie)->info();
        EXPECT_EQ(info.frameCount, clip.frames) << id;
        EXPECT_DOUBLE_EQ(info.frameRate.perSecond(), clip.fps) << id;
        EXPECT_EQ(info.size, (MoviePixelSize{int(clip.size.width), int(clip.size.height)})) << id;
        // The info alone doesn't show that the pictures are there; decoding the last one, numbered
        // from 0, does.
        auto last = (*movie)->decodeFrame(int(clip.frames) - 1, {});
        EXPECT_TRUE(last.has_value()) << id;
    }
    const auto& layers = *manifest().typingManifest->layersManifest;
    // The tail and the head of a set are separate movies, each with its own frame count.
    for (const auto& [key, set] : layers.setsByClipID)
        for (const auto& [url, frames] : {std::pair{set.tail.url, set.tail.frames}, std::pair{set.head.url, set.head.frames}}) {
            auto movie = FfmpegMovieFile::open(url);
            ASSERT_TRUE(movie.has_value()) << url;
            EXPECT_EQ((*movie)->info().frameCount, frames) << url;
        }
    for (const auto& [key, t] : layers.transitionsByBaseID) {
        auto movie = FfmpegMovieFile::open(t.url);
        ASSERT_TRUE(movie.has_value()) << t.url;
        EXPECT_EQ((*movie)->info().frameCount, t.frames) << t.url;
    }
}

// Share of the reference's visible pixels that differ by more than antialiasing noise when
// `a` is laid over `ref` foot on foot (a's feet shifted by (dx, dy), ref mirrored when asked).
double mismatch(const Decoded& a, double dx, double dy, const Decoded& ref, bool mirrored) {
    // Feet are rounded to whole pixels, so the images are compared pixel by pixel without
    // interpolation.
    const int ox = int(std::lround(a.anchorX + dx)), oy = int(std::lround(a.footY + dy));
    const int rx = int(std::lround(ref.anchorX)), ry = int(std::lround(ref.footY));
    // Outside an image this gives a default pixel, which the loop below takes as transparent.
    // Frames of different sizes can thus be compared, and a cat cut off at the frame's edge shows
    // up as a difference.
    auto pixelAt = [](const LayerImage& img, int x, int y) {
        if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return BgraPixel{};
        return img.pixel(x, y);
    };
    int visible = 0, differing = 0;
    // v and u count from the feet. The 300 extra columns on each side make room for a mirrored
    // reference whose feet are off centre: with a width of 400 and feet at 150 its mirror image
    // covers u from -250 to 149, inside the window from -450 to 549.
    for (int v = -ry - 4; v < ref.image.height() - ry + 4; ++v)
        for (int u = -rx - 300; u < ref.image.width() - rx + 300; ++u) {
            // The mirror axis runs between columns rx - 1 and rx, so u = 0 reads rx - 1 and u = -1
            // reads rx.
            const BgraPixel r = pixelAt(ref.image, mirrored ? rx - 1 - u : rx + u, ry + v);
            const BgraPixel p = pixelAt(a.image, ox + u, oy + v);
            // A pixel counts when either image shows something there, so parts of `a` that stick
            // out beyond the reference raise the share too.
            if (r.a == 0 && p.a == 0) continue;
            ++visible;
            const int d = std::max({std::abs(r.b - p.b), std::abs(r.g - p.g), std::abs(r.r - p.r), std::abs(r.a - p.a)});
            // The largest difference in one channel decides, alpha included; a difference of
            // exactly 24 still passes as the same.
            if (d > 24) ++differing;
        }
    // Two blank images give 1.0, a full mismatch, so a pair of failed decodes can't pass as equal.
    // Otherwise 30 differing pixels out of 20,000 give 0.0015.
    return visible ? double(differing) / visible : 1.0;
}

TEST_F(ArtBundle, clipsMeetingAtAHubShowTheSamePoseAtTheirCutFrames) {
    auto ref = [&](const char* id, bool last) {
        const Diz77ClipInfo* c = manifest().clip(id);
        return decode(*c, last ? int(c->frames) - 1 : 0);
    };
    // One reference per hub, decoded once before the loop. The flag asks for mirroring, so standL
    // is idle.stand flipped. The crouch is taken from the last frame of the clip that leads into
    // it.
    const std::map<MotionHub, std::pair<Decoded, bool>> hubs = {
        {MotionHub::sit, {ref("idle.sit.a", false), false}},
        {MotionHub::standR, {ref("idle.stand", false), false}},
        {MotionHub::standL, {ref("idle.stand", false), true}},
        {MotionHub::loaf, {ref("idle.loaf", false), false}},
        {MotionHub::curl, {ref("idle.curl", false), false}},
        {MotionHub::crouch, {ref("tr.sitToCrouch", true), false}},
        {MotionHub::fallAir, {ref("fall.air", false), false}},
    };
    for (const auto& id : manifest().v5AvailableIDs) {
        const Diz77ClipInfo& clip = *manifest().clip(id);
        ASSERT_TRUE(clip.startHub && clip.endHub) << id;
        // A gait's last frame is the end of its loop, walked through, never cut at.
        std::set<std::int64_t> cuts{0};
        // A set, because an exit may also be the last frame: 60 frames with exits 20 and 59 give
        // the cuts 0, 20 and 59. A looping clip without exits is checked at frame 0 only.
        if (!clip.loopEnd) cuts.insert(clip.frames - 1);
        if (clip.exits) cuts.insert(clip.exits->begin(), clip.exits->end());
        for (std::int64_t frame : cuts) {
            // Every cut after frame 0 is held against the end hub, so an early exit must already
            // show the final pose. In a clip of one frame only the start hub is checked.
            const MotionHub hub = frame == 0 ? *clip.startHub : *clip.endHub;
            // The lookup throws for a hub that has no reference above, so a clip using a new hub
            // fails the test until the map has an entry for it.
            const auto& [reference, mirrored] = hubs.at(hub);
            // A whole jump ends where its feet landed.
            const bool landed = clip.touchdownFrame && frame >= *clip.touchdownFrame;
            // Moves the point where the feet are expected: with an anchor at 200 and an end offset
            // of 120, a landed frame is compared at 320. Cuts before the touchdown, and clips
            // without one, stay at the anchor.
            const double dx = landed ? clip.fullEndOffsetX.value_or(0) : 0;
            const double dy = landed ? clip.fullEndOffsetY.value_or(0) : 0;
            const Decoded shown = decode(clip, int(frame));
            // The limit is 0.2 percent of the visible pixels, or 2 percent against a mirrored
            // reference.
            EXPECT_LT(mismatch(shown, dx, dy, reference, mirrored), mirrored ? 0.02 : 0.002)
                << id << " frame " << frame << " against " << rawValue(hub);
        }
    }
}

}  // namespace
}  // namespace nappaw
