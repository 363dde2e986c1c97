/*
 * Covers how a requested clip id becomes a playable one, where its playback ends, how fast it runs
 * and which jumps suit a rise in height. Resolution reads the pending review switch, and when it
 * falls back under v5 its result carries a log line of the kind that recordFallback keeps once in
 * the note set. The switch and the note set are the mutable state passed in by the caller, so both
 * are also used from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "motion/MacConductorStepSpec.hpp"
#include "motion/MotionGraphData.hpp"
#include "motion/V5MotionCatalog.hpp"

using namespace nappaw;
namespace cat = V5MotionCatalog;

namespace {

// Each test has its own switch and notes, as the application has one of each.
class MotionV5CatalogTest : public ::testing::Test {
protected:
    V5PendingReviewSwitch pendingReview;
    V5FallbackNoteSet notes;
};

}  // namespace

TEST_F(MotionV5CatalogTest, ResolveTable) {
    struct Case {
        const char* name;
        const char* requested;
        MotionLibraryVersion library;
        ClipIDSet available;
        std::optional<std::string_view> fallback;
        V5ClipResolution expected;
    };
    // The caller's fallback comes first, then the table's, then the requested id itself, as for
    // mystery.clip. The log line belongs to v5; under v4 a fallback leaves none. hang.loop is
    // available in its row, yet falls back to wh because the switch starts off.
    const Case cases[] = {
        {"available v5 clip", "idle.sit.a", MotionLibraryVersion::v5, {"idle.sit.a"}, std::nullopt,
         {"idle.sit.a", "idle.sit.a", true, std::nullopt}},
        {"pending review clip while off", "hang.loop", MotionLibraryVersion::v5, {"hang.loop"}, std::nullopt,
         {"hang.loop", "wh", false, "v5: fallback hang.loop -> wh"}},
        {"v4 library with caller fallback", "loco.walkR", MotionLibraryVersion::v4, {"loco.walkR"}, "walk",
         {"loco.walkR", "walk", false, std::nullopt}},
        {"v4 library uses table", "tr.curlToSit", MotionLibraryVersion::v4, {}, std::nullopt,
         {"tr.curlToSit", "wake", false, std::nullopt}},
        {"unknown id under v5", "mystery.clip", MotionLibraryVersion::v5, {}, std::nullopt,
         {"mystery.clip", "mystery.clip", false, "v5: fallback mystery.clip -> mystery.clip"}},
        {"caller fallback wins over table", "idle.sit.a", MotionLibraryVersion::v5, {}, "sittail",
         {"idle.sit.a", "sittail", false, "v5: fallback idle.sit.a -> sittail"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cat::resolve(c.requested, c.library, c.available, pendingReview, c.fallback), c.expected) << c.name;
    }
}

TEST_F(MotionV5CatalogTest, PendingReviewSwitchOpensHangClips) {
    const ClipIDSet available = {"hang.loop", "hang.climb"};
    EXPECT_FALSE(cat::isClipUsable("hang.climb", available, pendingReview));
    pendingReview.setPendingReviewClipsEnabled(true);
    EXPECT_TRUE(cat::isClipUsable("hang.climb", available, pendingReview));
    EXPECT_FALSE(cat::isClipUsable("hang.drop", available, pendingReview)) << "still needs to be available";
    EXPECT_TRUE(cat::resolve("hang.loop", MotionLibraryVersion::v5, available, pendingReview).isV5);
}

// The switch is read by clip resolution on loader threads while the main actor may set it.
TEST_F(MotionV5CatalogTest, PendingReviewSwitchIsSafeAcrossThreads) {
    const ClipIDSet available = {"hang.loop", "idle.sit.a"};
    // The readers just count bad results, and the count is checked on the main thread after they
    // have been joined.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto r = cat::resolve("hang.loop", MotionLibraryVersion::v5, available, pendingReview);
                // Either outcome is fine; a torn or mixed result is not.
                const bool asV5 = r.isV5 && r.resolvedID == "hang.loop" && !r.fallbackLog;
                const bool asFallback = !r.isV5 && r.resolvedID == "wh" && r.fallbackLog;
                if (!asV5 && !asFallback) ++wrong;
                // This clip is not pending review, so flipping the switch must not affect it.
                if (!cat::isClipUsable("idle.sit.a", available, pendingReview)) ++wrong;
            }
        });
    }
    for (int i = 0; i < 20000; ++i) pendingReview.setPendingReviewClipsEnabled(i % 2 == 0);
    // The readers loop until they see stop, so it must be set before the joins, which would
    // otherwise not return.
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MotionV5CatalogTest, FallbackNotesAreKeptOnceAndReset) {
    EXPECT_TRUE(cat::recordFallback(notes, "v5: fallback a -> b"));
    EXPECT_FALSE(cat::recordFallback(notes, "v5: fallback a -> b"));
    EXPECT_TRUE(notes.contains("v5: fallback a -> b"));
    cat::resetFallbackNotes(notes);
    EXPECT_EQ(notes.size(), 0u);

    std::vector<std::thread> writers;
    // Four threads offer the same 200 notes, 800 calls in all, and exactly 200 calls may be told
    // that their note was new. Looking a note up and inserting it must therefore be one
    // indivisible step, or two threads could both count the same note.
    std::atomic<int> fresh{0};
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (cat::recordFallback(notes, "note " + std::to_string(i))) ++fresh;
            }
        });
    }
    for (auto& t : writers) t.join();
    EXPECT_EQ(fresh.load(), 200);
    EXPECT_EQ(notes.size(), 200u);
}

TEST_F(MotionV5CatalogTest, SettledAndTrimmedEndFrames) {
    struct Case {
        const char* clip;
        int limit;
        std::optional<std::vector<int>> exits;
        int settled;
        int trimmed;
    };
    // The settled end is one past the clip's own settled exit, here 138 + 1 = 139, provided that
    // frame is among the exits given. With 60 alone, with no exits or with an unknown clip the
    // limit stands, and a limit of 100 is not exceeded. trimmedEndFrame leaves tr.sitToStandR at
    // 170 but cuts jump.big and act.lookaround at their settled end.
    const Case cases[] = {
        {"tr.sitToStandR", 170, std::vector<int>{60, 138}, 139, 170},
        {"tr.sitToStandR", 170, std::vector<int>{60}, 170, 170},
        {"tr.sitToStandR", 100, std::vector<int>{138}, 100, 100},
        {"tr.sitToStandR", 170, std::nullopt, 170, 170},
        {"tr.sitToStandR", 170, std::vector<int>{}, 170, 170},
        {"jump.big", 150, std::vector<int>{101}, 102, 102},
        {"act.lookaround", 300, std::vector<int>{187, 200}, 188, 188},
        {"unknown", 42, std::vector<int>{1, 2}, 42, 42},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cat::settledEndFrame(c.clip, c.limit, c.exits), c.settled) << c.clip << " " << c.limit;
        EXPECT_EQ(cat::trimmedEndFrame(c.clip, c.limit, c.exits), c.trimmed) << c.clip << " " << c.limit;
    }
    EXPECT_EQ(cat::settledExitEndFrame("tr.turnR2L", 80, {56}), 57);
    EXPECT_EQ(settledEndFrameTable().at("tr.loafToSit"), 190);
    EXPECT_FALSE(settledEndFrameTable().contains("tr.sitToStandR"));
}

TEST_F(MotionV5CatalogTest, SettledExitFramesMatchTheGraph) {
    for (const auto& e : MotionGraphData::v5Edges()) {
        if (!e.settledExit) continue;
        // at() throws for a missing clip, so the test fails for an edge without a catalogue entry
        // as well as for a differing frame.
        EXPECT_EQ(cat::settledExitFrames().at(e.clip), *e.settledExit) << e.clip;
    }
}

TEST_F(MotionV5CatalogTest, Rates) {
    // The turn's own rate of 0.8 wins over the requested 1.5. For act.groom the requested rate is
    // used or, if there is none, the last argument, and either is held within 0.8 … 2.5.
    EXPECT_EQ(cat::targetRate("tr.turnR2L", 1.5, 1.0), 0.8);
    EXPECT_EQ(cat::targetRate("act.groom", 3.0, 1.0), 2.5);
    EXPECT_EQ(cat::targetRate("act.groom", std::nullopt, 0.5), 0.8);
    EXPECT_EQ(cat::targetRate("act.groom", 1.3, 2.0), 1.3);
    EXPECT_EQ(cat::targetRate("act.groom", std::nullopt, NAN), 0.8);
    EXPECT_EQ(cat::scaledRate(1.0, 1.5), 1.5);
    EXPECT_EQ(cat::scaledRate(2.0, 2.0), 2.5);
    EXPECT_EQ(cat::scaledRate(INFINITY, 0.0), 0.8) << "a product that is not a number";
}

TEST_F(MotionV5CatalogTest, JumpCandidatesByRise) {
    using L = std::vector<std::string>;
    const L upS = {"jump.up.s", "jump.up.m", "jump.up.l", "jump.big"};
    const L upM = {"jump.up.m", "jump.up.l", "jump.big", "jump.up.s"};
    const L upB = {"jump.big", "jump.up.l", "jump.up.m", "jump.up.s"};
    const L downS = {"jump.down.s", "jump.down.m", "jump.down.l"};
    const L downM = {"jump.down.m", "jump.down.s", "jump.down.l"};
    const L downL = {"jump.down.l", "jump.down.m", "jump.down.s"};
    // Each bound belongs to the smaller jump: a rise of 1.0 still takes upS and 1.65 still takes
    // upM, and likewise -1.0 and -1.4 going down. A rise of 0 counts as up, and NaN ends in downL.
    const std::pair<double, L> cases[] = {
        {0, upS},      {1.0, upS},     {1.0001, upM}, {1.65, upM},  {1.66, upB},
        {-0.1, downS}, {-1.0, downS},  {-1.2, downM}, {-1.4, downM}, {-1.41, downL},
        {NAN, downL},
    };
    for (const auto& [rise, expected] : cases) EXPECT_EQ(cat::jumpCandidates(nullptr, rise), expected) << rise;

    // A set narrows the list without reordering it, while nullptr above leaves it whole. For 2.0
    // the order is that of upB, so jump.up.l comes before jump.up.s. For -0.5 no downward jump is
    // available, which gives std::nullopt.
    const ClipIDSet available = {"jump.up.l", "jump.up.s"};
    EXPECT_EQ(cat::jumpCandidates(&available, 0.5), (L{"jump.up.s", "jump.up.l"}));
    EXPECT_EQ(cat::firstJumpCandidate(&available, 2.0), "jump.up.l");
    EXPECT_EQ(cat::firstJumpCandidate(&available, -0.5), std::nullopt);
}

TEST_F(MotionV5CatalogTest, JumpReachAndTables) {
    EXPECT_EQ(cat::jumpReachBodies("jump.down.m"), 1.2);
    EXPECT_EQ(cat::jumpReachBodies("jump.big"), 1.72);
    EXPECT_EQ(cat::jumpReachBodies("j1"), std::nullopt);
    EXPECT_EQ(cat::v4Fallbacks().size(), 44u);
    EXPECT_EQ(cat::v4Fallbacks().at("hang.drop"), "fallair");
    EXPECT_EQ(cat::pendingReviewIDs().size(), 3u);
    EXPECT_EQ(MacConductorStepSpec::wholeClipTransitionIDs(),
              (ClipIDSet{"tr.sitToLoaf", "tr.loafToCurl", "tr.curlToSit"}));
}
