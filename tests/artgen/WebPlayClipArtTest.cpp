// The web play's clips in the generated bundle, read through the real manifest loader:
// every clip a web play variant names is there, the new clips are newer clips between the
// hubs the plays chain them with, and every perform plan is over before its hold ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clips/Diz77ClipManifest.hpp"
#include "motion/MotionHub.hpp"
#include "platform/ResourceFolder.hpp"
#include "support/BuildTree.hpp"
#include "webplay/WebPlayKinds.hpp"

namespace nappaw {
namespace {

class WebPlayClipArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new DirectoryResourceFolder(testsupport::inBuildTree(LUMARO_ART_BUNDLE_IN_TREE));
        manifest_ = new Diz77ClipManifest(Diz77ClipManifest::load(folder_, "raz77_clips.json", MovieCheck::require));
    }
    static void TearDownTestSuite() {
        delete manifest_;
        delete folder_;
    }
    static const Diz77ClipManifest& manifest() { return *manifest_; }

    // Seconds a one-step plan of `id` over its active window plays at `rate`, as the web
    // play builds the step (the whole clip when it has no window); nothing when absent.
    static std::optional<double> windowSeconds(const std::string& id, double rate) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        if (clip == nullptr) return std::nullopt;
        const std::int64_t frames = std::max<std::int64_t>(clip->frames, 1);
        const std::int64_t start = std::clamp<std::int64_t>(clip->activeStart.value_or(0), 0, frames - 1);
        const std::int64_t end = std::max(std::min(clip->activeEnd.value_or(frames - 1), frames - 1), start);
        return static_cast<double>(std::min(end + 1, frames) - start) / (clip->fps * rate);
    }

private:
    static inline DirectoryResourceFolder* folder_ = nullptr;
    static inline Diz77ClipManifest* manifest_ = nullptr;
};

TEST_F(WebPlayClipArt, everyClipAWebPlayVariantNamesIsThere) {
    for (WebPlayVariant variant : kAllWebPlayVariants) {
        EXPECT_NE(manifest().clip(primaryClipID(variant)), nullptr) << rawValue(variant) << " " << primaryClipID(variant);
        EXPECT_NE(manifest().clip(fallbackClipID(variant)), nullptr) << rawValue(variant) << " " << fallbackClipID(variant);
    }
}

TEST_F(WebPlayClipArt, theNewClipsRunBetweenTheHubsTheirPlaysChainThemWith) {
    // wpounce is followed by the way up from the loaf; wpeek follows the slide into it.
    const std::vector<std::pair<const char*, std::pair<MotionHub, MotionHub>>> clips = {
        {"wpush", {MotionHub::sit, MotionHub::sit}},    {"wpush2", {MotionHub::sit, MotionHub::sit}},
        {"wswat", {MotionHub::sit, MotionHub::sit}},    {"wwatch", {MotionHub::sit, MotionHub::sit}},
        {"wstartle", {MotionHub::sit, MotionHub::sit}}, {"wrub", {MotionHub::sit, MotionHub::sit}},
        {"wpounce", {MotionHub::sit, MotionHub::loaf}}, {"wpeek", {MotionHub::loaf, MotionHub::loaf}},
    };
    for (const auto& [id, hubs] : clips) {
        const Diz77ClipInfo* clip = manifest().clip(id);
        ASSERT_NE(clip, nullptr) << id;
        EXPECT_TRUE(clip->isV5) << id;
        EXPECT_TRUE(manifest().v5AvailableIDs.contains(id)) << id;
        ASSERT_TRUE(clip->startHub && clip->endHub) << id;
        EXPECT_EQ(*clip->startHub, hubs.first) << id;
        EXPECT_EQ(*clip->endHub, hubs.second) << id;
        EXPECT_EQ(clip->endsInSit, hubs.second == MotionHub::sit) << id;
        EXPECT_FALSE(clip->isLoopClip) << id;

        // The window lies inside the clip, past its first frame and before its last, and
        // closes on an exit: a plan interrupting the play may cut there.
        ASSERT_TRUE(clip->activeStart && clip->activeEnd) << id;
        EXPECT_GT(*clip->activeStart, 0) << id;
        EXPECT_LT(*clip->activeStart, *clip->activeEnd) << id;
        EXPECT_LT(*clip->activeEnd, clip->frames - 1) << id;
        ASSERT_TRUE(clip->exits.has_value()) << id;
        const auto& exits = *clip->exits;
        EXPECT_NE(std::find(exits.begin(), exits.end(), *clip->activeEnd), exits.end()) << id;
        EXPECT_NE(std::find(exits.begin(), exits.end(), clip->frames - 1), exits.end()) << id;
        // Every exit shows the end hub's pose, so a window opening on another hub is none.
        const bool startIsExit = std::find(exits.begin(), exits.end(), *clip->activeStart) != exits.end();
        EXPECT_EQ(startIsExit, hubs.first == hubs.second) << id;
    }
}

// A play holds its pose for a set time after the perform plan starts and then exits; a
// perform plan still playing by then would be cut by the exit. The holds are the shortest
// each play can have.
TEST_F(WebPlayClipArt, everyPerformPlanIsOverBeforeItsHoldEnds) {
    struct Chain {
        const char* play;
        std::vector<std::pair<const char*, double>> steps;  // clip, rate
        double holdSeconds;
    };
    const std::vector<Chain> chains = {
        {"push", {{"wpush", 1.15}}, 4.78},
        {"hesitant push", {{"wpush2", 1.15}}, 4.78},
        {"swat", {{"wswat", 1.05}}, 3.6},
        {"watch", {{"wwatch", 1.0}}, 6},
        {"input or scroll watch", {{"wwatch", 1.05}}, 3.6},
        {"startle", {{"wstartle", 1.05}}, 3.6},
        {"corner rub", {{"wrub", 1.05}}, 3.6},
        {"pounce hit", {{"wpounce", 1.15}}, 7.5},
        {"pounce miss", {{"wpounce", 1.15}, {"loaftosit", 1.35}, {"groom", 1.1}}, 8},
        {"image nap peek", {{"sittoloaf", 1.1}, {"wpeek", 1.0}}, 12},
        {"input watch peek", {{"sittoloaf", 1.1}, {"wpeek", 1.0}}, 5},
    };
    for (const Chain& chain : chains) {
        double seconds = 0;
        for (const auto& [id, rate] : chain.steps) {
            const auto step = windowSeconds(id, rate);
            ASSERT_TRUE(step.has_value()) << chain.play << ": " << id;
            // Long enough to read as a gesture at all.
            EXPECT_GE(*step, 0.5) << chain.play << ": " << id;
            seconds += *step;
        }
        EXPECT_LT(seconds, chain.holdSeconds) << chain.play;
    }
}

}  // namespace
}  // namespace nappaw
