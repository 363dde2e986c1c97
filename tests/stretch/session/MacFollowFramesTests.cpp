/*
 * Checks how the frames of a clip are queued, cached, replaced by a neighbour or given up on, with
 * the decoder driven by hand. A prefetch names a clip, a centre frame, the frame count and whether
 * the clip wraps, and puts its loads into the decoder; a test then decides when a load starts and
 * finishes. Results end up in the cache or among the failed indices of the active clip. The
 * counting bundle shows how often files are looked up, and its directory is shared by the whole
 * suite.
 */
#include <gtest/gtest.h>

#include "StretchSessionSupport.hpp"
#include "stretch/FollowClipMeta.hpp"
#include "stretch/MacFollowFrames.hpp"

namespace nappaw {
namespace {

using test::CountingResourceFolder;
using test::ManualFrameDecoder;

class MacFollowFramesTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, so the bundle member can dereference
    // root_ in its initializer.
    static void SetUpTestSuite() {
        root_ = new std::filesystem::path(test::makeFrameBundle(
            "frames", {{"f77phone_yaw", 91}, {"f77phone_circle", 120}, {"f77buds_yaw", 91}}));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*root_);
        delete root_;
    }

    // Lists the live loads in queue order by frame number, read from the last three characters of
    // the file name: f77phone_yaw_045.png gives 45. Names must therefore end in three digits, or
    // std::stoi throws.
    std::vector<int> queuedIndices() const {
        std::vector<int> out;
        for (const auto& job : decoder.live()) {
            const std::string stem = job->file.stem().string();
            out.push_back(std::stoi(stem.substr(stem.size() - 3)));
        }
        return out;
    }

    static std::filesystem::path* root_;
    CountingResourceFolder bundle{*root_};
    ManualFrameDecoder decoder;
    // Declared last, so it is destroyed before the bundle and the decoder it was built on.
    MacFollowFrames frames{bundle, decoder};
};
std::filesystem::path* MacFollowFramesTest::root_ = nullptr;

TEST_F(MacFollowFramesTest, LoadsNearestFirstInThreePriorityRings) {
    frames.prefetch("f77phone_yaw", 45, 91, false);
    const auto order = queuedIndices();
    ASSERT_EQ(order.size(), 91u);
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 5)), (std::vector<int>{45, 46, 44, 47, 43}));
    const auto& jobs = decoder.jobs;
    // The rings cover positions 0 to 8, 9 to 24, and 25 onwards. Both sides of each border are
    // checked, so a shift by one position fails here.
    EXPECT_EQ(jobs[8]->priority, FollowFramePriority::veryHigh);
    EXPECT_EQ(jobs[9]->priority, FollowFramePriority::high);
    EXPECT_EQ(jobs[24]->priority, FollowFramePriority::high);
    EXPECT_EQ(jobs[25]->priority, FollowFramePriority::normal);
}

TEST_F(MacFollowFramesTest, PositionsOffTheClipEndStillCountTowardsTheRings) {
    // From frame 0 of a bounded clip every "minus" candidate falls off; the rings are
    // counted in positions, so fewer frames land in the first ring.
    frames.prefetch("f77phone_yaw", 0, 91, false);
    // Candidates below 0 are skipped rather than clamped, so no frame is queued twice. Frame n is
    // reached by step +n, which is position 2n-1.
    const auto order = queuedIndices();
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 4)), (std::vector<int>{0, 1, 2, 3}));
    // Positions: 0→0, +1→1, −1→2, +2→3, −2→4, +3→5, −3→6, +4→7, −4→8, +5→9.
    EXPECT_EQ(decoder.jobs[4]->priority, FollowFramePriority::veryHigh);  // frame 4, position 7
    EXPECT_EQ(decoder.jobs[5]->priority, FollowFramePriority::high);      // frame 5, position 9
}

TEST_F(MacFollowFramesTest, WrappingClipOrdersAroundTheSeam) {
    frames.prefetch("f77phone_circle", 0, 120, true);
    const auto order = queuedIndices();
    ASSERT_EQ(order.size(), 120u);
    // The step back from frame 0 lands on 119, the last of the 120 frames, instead of falling off
    // the clip.
    EXPECT_EQ((std::vector<int>(order.begin(), order.begin() + 5)), (std::vector<int>{0, 1, 119, 2, 118}));
}

TEST_F(MacFollowFramesTest, NearestCachedLooksBehindThenAheadAcrossTheSeam) {
    MacFollowFrames sparse(bundle, decoder);
    sparse.prefetch("f77phone_circle", 0, 120, true);
    for (const auto& job : decoder.live()) {
        const std::string stem = job->file.stem().string();
        const int index = std::stoi(stem.substr(stem.size() - 3));
        // Finishing just these three loads leaves a cache with wide gaps, so each lookup below has
        // to search.
        if (index == 2 || index == 118 || index == 7) {
            decoder.start(job);
            decoder.finish(job);
        }
    }
    // At distance 1 neither 119 nor 1 is cached. At distance 2 both 118 and 2 are, and the one
    // behind wins.
    const auto atZero = sparse.nearestCached(0, 120, true);
    ASSERT_FALSE(atZero.image.empty());
    EXPECT_EQ(atZero.image, sparse.cache().at(118));  // 119, 1 missing; then 118 before 2
    EXPECT_FALSE(atZero.exact);
    // The reach is 6 frames: 7 stands in for 13 but not for 14.
    const auto far = sparse.nearestCached(13, 120, true);
    EXPECT_EQ(far.image, sparse.cache().at(7));
    // Frame 7 is 7 steps from 14, and 118 and 2 are further still, so the lookup gives an empty
    // image.
    EXPECT_TRUE(sparse.nearestCached(14, 120, true).image.empty());
}

TEST_F(MacFollowFramesTest, ClipWithoutImagesFailsEveryIndexAndQueuesNothingMore) {
    frames.prefetch("f77phone_pitch", 45, 91, false);  // not in the bundle
    // A frame without a file fails during the prefetch itself, before any load is queued.
    EXPECT_EQ(frames.failedIndices().size(), 91u);
    EXPECT_TRUE(decoder.jobs.empty());
    const int findsAfterFirst = bundle.finds;
    EXPECT_EQ(findsAfterFirst, 91);
    frames.prefetch("f77phone_pitch", 10, 91, false);
    // Even a request to load at once must respect the remembered failure: no new search and no
    // decode.
    EXPECT_TRUE(frames.image("f77phone_pitch", 10, 91, false, true).image.empty());
    EXPECT_TRUE(decoder.jobs.empty());
    EXPECT_EQ(bundle.finds, findsAfterFirst);
    EXPECT_EQ(decoder.decodeCalls, 0);
}

TEST_F(MacFollowFramesTest, BundleIsSearchedOncePerFrameAcrossClipSwitches) {
    frames.prefetch("f77phone_yaw", 45, 91, false);
    frames.prefetch("f77buds_yaw", 45, 91, false);
    frames.prefetch("f77phone_yaw", 45, 91, false);
    // Two clips of 91 frames make 182 searches; returning to the first clip adds none. The found
    // paths also outlive reset().
    EXPECT_EQ(bundle.finds, 182);
    frames.reset();
    frames.prefetch("f77phone_yaw", 45, 91, false);
    EXPECT_EQ(bundle.finds, 182);
}

TEST_F(MacFollowFramesTest, PrefetchIsFreeOnceEveryFrameIsCachedPendingOrFailed) {
    frames.prefetch("f77phone_yaw", 45, 91, false);
    const auto queued = decoder.jobs.size();
    // A new centre does not queue the outstanding frames a second time.
    frames.prefetch("f77phone_yaw", 3, 91, false);
    EXPECT_EQ(decoder.jobs.size(), queued);
    decoder.runAll();
    EXPECT_EQ(frames.cache().size(), 91u);
    EXPECT_EQ(frames.pendingCount(), 0u);
    frames.prefetch("f77phone_yaw", 80, 91, false);
    EXPECT_TRUE(decoder.jobs.empty());
}

TEST_F(MacFollowFramesTest, UndecodableFrameIsRememberedAsFailed) {
    decoder.undecodable.insert("f77phone_yaw_045.png");
    frames.prefetch("f77phone_yaw", 45, 91, false);
    decoder.runAll();
    EXPECT_TRUE(frames.failedIndices().contains(45));
    EXPECT_EQ(frames.cache().size(), 90u);
    const auto shown = frames.image("f77phone_yaw", 45, 91, false, true);
    EXPECT_FALSE(shown.exact);
    // Frames 44 and 46 are equally near; the one behind is taken, even though the caller asked for
    // an immediate load.
    EXPECT_EQ(shown.image, frames.cache().at(44));
}

TEST_F(MacFollowFramesTest, SwitchingAwayCancelsQueuedLoadsAndARunningLoadCountsOnlyForItsOwnClip) {
    frames.prefetch("f77phone_yaw", 45, 91, false);
    auto running = decoder.jobs.front();  // frame 45, already on a worker
    ASSERT_TRUE(decoder.start(running));
    auto queued = decoder.jobs[1];

    frames.prefetch("f77buds_yaw", 45, 91, false);
    EXPECT_TRUE(queued->ticket->cancelled());
    // Cancelling works through the ticket shared with the job, so it stops a load that has not
    // started. The running one is past that point, and its result is judged when it arrives.
    EXPECT_FALSE(decoder.start(queued));  // a cancelled load is never decoded
    EXPECT_EQ(frames.pendingCount(), 91u);  // only the buds clip's loads

    // Back to the first clip before the running load reports: it stores its frame.
    frames.prefetch("f77phone_yaw", 45, 91, false);
    decoder.finish(running);
    EXPECT_TRUE(frames.cache().contains(45));

    // A load of a clip that is not active when it reports is dropped.
    auto stale = decoder.live().front();
    ASSERT_TRUE(decoder.start(stale));
    frames.prefetch("f77buds_yaw", 45, 91, false);
    decoder.finish(stale);
    // Frame 45 of the first clip was cached just before, so an empty cache shows both that
    // switching clears it and that the late result was not filed under the new clip.
    EXPECT_TRUE(frames.cache().empty());
}

TEST_F(MacFollowFramesTest, LoadNowDecodesTheWantedFrameOnTheSpot) {
    // The last argument asks for a decode within the call; without it a frame that is not cached
    // would have to wait for its queued load.
    const auto shown = frames.image("f77phone_yaw", 45, 91, false, true);
    EXPECT_TRUE(shown.exact);
    EXPECT_FALSE(shown.image.empty());
    EXPECT_EQ(decoder.decodeCalls, 1);
    EXPECT_FALSE(frames.isPending(45));  // its queued load was dropped, not decoded twice
    const auto again = frames.image("f77phone_yaw", 45, 91, false, false);
    EXPECT_EQ(again.image, shown.image);
    EXPECT_EQ(decoder.decodeCalls, 1);
}

TEST_F(MacFollowFramesTest, ResultArrivingAfterTheCacheIsGoneIsDropped) {
    auto owned = std::make_unique<MacFollowFrames>(bundle, decoder);
    owned->prefetch("f77phone_yaw", 45, 91, false);
    auto job = decoder.jobs.front();
    ASSERT_TRUE(decoder.start(job));
    // The job outlives the object that queued it, so its completion must notice that the owner is
    // gone before touching the cache.
    owned.reset();
    decoder.finish(job);  // no crash, nothing touched
    SUCCEED();
}

}  // namespace
}  // namespace nappaw
