/*
 * Checks the fixed data that motion planning rests on: hub and library names, the edge tables, the
 * hub each clip ends in, and the range of an edge's playback rate. Data edges carry hubs as text
 * while MotionGraphEdge takes MotionHub values, so the text is passed through
 * motionHubFromRawValue to prove that the two agree. Sizes and some positions are pinned exactly,
 * so adding, removing or moving an entry can mean changing the numbers here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "motion/MotionGraphData.hpp"
#include "motion/MotionHub.hpp"
#include "motion/MotionLibraryVersion.hpp"

using namespace nappaw;

TEST(MotionHub, RawValuesRoundTripInCaseOrder) {
    const char* expected[] = {"H-sit", "H-standR", "H-standL", "H-loaf",
                              "H-curl", "H-crouch", "H-hang", "H-fallAir"};
    // The loop is bounded by kAllMotionHubs, so expected must hold at least as many names; a new
    // hub needs its name added above at the same position.
    for (std::size_t i = 0; i < kAllMotionHubs.size(); ++i) {
        EXPECT_EQ(rawValue(kAllMotionHubs[i]), expected[i]);
        EXPECT_EQ(motionHubFromRawValue(expected[i]), kAllMotionHubs[i]);
        EXPECT_EQ(MotionGraphData::hubs()[i], expected[i]);
        const nlohmann::json j = kAllMotionHubs[i];
        EXPECT_EQ(j, expected[i]);
        EXPECT_EQ(j.get<MotionHub>(), kAllMotionHubs[i]);
    }
}

TEST(MotionHub, OtherTextGivesNoHub) {
    for (const char* text : {"h-sit", "H-SIT", "sit", "H-fallair", "", " H-sit", "H-sit "}) {
        EXPECT_EQ(motionHubFromRawValue(text), std::nullopt) << text;
    }
    // A plain MotionHub cannot say that nothing matched, so reading an unknown name from JSON
    // throws instead of giving std::nullopt.
    EXPECT_THROW(nlohmann::json("sit").get<MotionHub>(), nlohmann::json::exception);
}

TEST(MotionLibraryVersion, RawValues) {
    EXPECT_EQ(rawValue(MotionLibraryVersion::v5), "v5");
    EXPECT_EQ(motionLibraryVersionFromRawValue("v4"), MotionLibraryVersion::v4);
    EXPECT_EQ(motionLibraryVersionFromRawValue("V4"), std::nullopt);
    EXPECT_EQ(motionLibraryVersionFromRawValue("v6"), std::nullopt);
}

TEST(MotionGraphData, EdgeTablesHaveTheirSizesAndOrder) {
    EXPECT_EQ(MotionGraphData::v5Edges().size(), 18u);
    EXPECT_EQ(MotionGraphData::jumpEdges().size(), 14u);
    // With the web play's pounce, which leaves the pet in a loaf.
    EXPECT_EQ(MotionGraphData::v4Edges().size(), 15u);
    const auto& all = MotionGraphData::allEdges();
    // The joined table has the size of the three above together: 18 + 14 + 15 = 47. ASSERT stops
    // on a wrong size, before the indexing below could run past the end.
    ASSERT_EQ(all.size(), 47u);
    EXPECT_EQ(all[0].clip, "tr.sitToStandR");
    EXPECT_EQ(all[1].clip, "tr.sitToStandR");
    EXPECT_TRUE(all[1].mirror);
    EXPECT_EQ(all[1].to, "H-standL");
    EXPECT_EQ(all.back().clip, "33-window-climb-up");
    // Every built-in edge names real hubs.
    for (const auto& e : all) {
        EXPECT_TRUE(motionHubFromRawValue(e.from)) << e.clip;
        EXPECT_TRUE(motionHubFromRawValue(e.to)) << e.clip;
    }
    // The v4 stand-up faces left natively.
    EXPECT_EQ(MotionGraphData::v4Edges()[0],
              (MotionGraphData::MotionGraphEdge{"sittostand", "H-sit", "H-standL", false, {}, {}}));
    // Jumps: up from crouch in both facings; down from the standing side, mirrored when left.
    EXPECT_EQ(MotionGraphData::jumpEdges()[9],
              (MotionGraphData::MotionGraphEdge{"jump.down.s", "H-standL", "H-sit", true, {}, {}}));
}

TEST(MotionGraphData, TurnIsListedOncePerDirectionWithSettledExitAndRate) {
    int turns = 0;
    for (const auto& e : MotionGraphData::v5Edges()) {
        if (e.clip != "tr.turnR2L") continue;
        ++turns;
        EXPECT_EQ(e.settledExit, 56);
        EXPECT_EQ(e.rate, 0.8);
    }
    EXPECT_EQ(turns, 2);
}

TEST(MotionGraphData, NothingLeadsIntoHangAndOnlyJumpsLeaveCrouch) {
    for (const auto& e : MotionGraphData::allEdges()) {
        EXPECT_NE(e.to, "H-hang") << e.clip;
        if (e.to == "H-fallAir") {
            EXPECT_EQ(e.clip, "hang.drop");
        }
        if (e.from == "H-crouch") {
            // rfind with start 0 looks only at the front of the string, so 0 means that the name
            // begins with the prefix; otherwise the result is npos.
            EXPECT_EQ(e.clip.rfind("jump.", 0), 0u) << e.clip;
        }
    }
}

TEST(MotionGraphData, ClipHubsTable) {
    const auto& table = MotionGraphData::clipHubs();
    EXPECT_EQ(table.size(), 91u);
    std::map<std::string, int> perHub;
    // operator[] starts a missing hub at 0, so a hub that no clip ends in gets no entry. That is
    // why H-crouch is absent from the expected map, whose counts add up to the 91 clips.
    for (const auto& [clip, hub] : table) ++perHub[hub];
    // The web play's pounce and peek end in a loaf.
    const std::map<std::string, int> expected = {{"H-sit", 62},  {"H-standR", 4}, {"H-standL", 7},
                                                 {"H-loaf", 6},  {"H-curl", 3},   {"H-hang", 4},
                                                 {"H-fallAir", 5}};
    EXPECT_EQ(table.at("wpounce"), "H-loaf");
    EXPECT_EQ(table.at("wpeek"), "H-loaf");
    EXPECT_EQ(perHub, expected);

    // The jumps listed give std::nullopt, just as an unknown clip does, so this result cannot tell
    // a caller which of the two it met.
    const std::pair<const char*, std::optional<MotionHub>> cases[] = {
        {"sittostand", MotionHub::standL}, {"t5", MotionHub::sit},
        {"loco.walkR", MotionHub::standR}, {"walk", MotionHub::standL},
        {"hang.loop", MotionHub::hang},    {"fall.air", MotionHub::fallAir},
        {"jump.up.s", std::nullopt},       {"jump.big", std::nullopt},
        {"jump.down.l", std::nullopt},     {"nope", std::nullopt},
    };
    for (const auto& [clip, hub] : cases) EXPECT_EQ(MotionGraphData::hubForClip(clip), hub) << clip;
}

TEST(MotionGraphData, DataEdgesDifferingInSettledExitAreNotEqual) {
    MotionGraphData::MotionGraphEdge a{"c", "H-sit", "H-loaf", false, std::nullopt, std::nullopt};
    auto b = a;
    // An optional holding 0 differs from an empty one, since 0 is a real frame number.
    b.settledExit = 0;
    EXPECT_NE(a, b);
}

TEST(MotionGraphEdge, RateIsClampedToPlayableRange) {
    // Rates are held within 0.8 … 2.5. NaN must turn into 0.8; as it equals nothing, not even
    // itself, it would fail the comparison if it passed through.
    const std::pair<double, double> cases[] = {{3, 2.5}, {0.5, 0.8}, {1.2, 1.2}, {NAN, 0.8}};
    for (const auto& [given, held] : cases) {
        MotionGraphEdge e("c", MotionHub::sit, MotionHub::loaf, false, given);
        EXPECT_EQ(e.targetRate, held) << given;
        EXPECT_EQ(e.mirrorSwapFrame, std::nullopt);
    }
}

TEST(MotionGraphData, PendingReviewIDs) {
    const auto& ids = MotionGraphData::pendingReviewIDs();
    EXPECT_EQ(ids[0], "hang.loop");
    EXPECT_EQ(ids[1], "hang.climb");
    EXPECT_EQ(ids[2], "hang.drop");
}
