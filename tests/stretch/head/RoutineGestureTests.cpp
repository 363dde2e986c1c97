// The eight-move routine with its texts, wrist kinds and the head gesture record.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Text.hpp"
#include "stretch/AirPodsStretchMove.hpp"
#include "stretch/HeadGesture.hpp"

namespace nappaw {
namespace {

using Head = HeadGesture::Kind;
using Axis = HeadFollowClipSpec::Axis;
using Wrist = AirPodsStretchWire::WristKind;

// Pins the fixed stretch routine move by move, then the raw strings of wrist and head gesture
// kinds, and finally how a gesture record is written to and read from JSON. The routine is
// compared with parallel tables indexed by move id, so a change to a move has to be made in the
// tables too. The gesture tests pair toJson() with fromJson() for the round trip and feed
// hand-written JSON for what must be accepted or refused.
TEST(AirPodsStretchMove, RoutineOfEightMoves) {
    const auto& routine = AirPodsStretchMove::routine();
    // Fatal on purpose: the loop below indexes eight entries and would read past the end of a
    // shorter routine.
    ASSERT_EQ(routine.size(), 8u);
    const Head heads[] = {Head::down, Head::down, Head::up, Head::up,
                          Head::turnLeft, Head::turnRight, Head::tiltLeft, Head::tiltRight};
    const Axis axes[] = {Axis::pitch, Axis::pitch, Axis::pitch, Axis::pitch, Axis::yaw, Axis::yaw, Axis::roll, Axis::roll};
    // The sign carries the direction: down, left turn and left tilt are negative, their opposites
    // positive.
    const double angles[] = {-20, -20, 20, 20, -26, 26, -22, 22};
    const char* titles[] = {"低头压腕", "低头压腕", "抬头勾腕", "抬头勾腕", "左转压腕", "右转压腕", "左歪压腕", "右歪压腕"};
    for (int i = 0; i < 8; ++i) {
        const auto& move = routine[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(move.id, i);
        EXPECT_EQ(move.targetHead, heads[i]);
        EXPECT_EQ(move.followAxis, axes[i]);
        EXPECT_EQ(move.targetWrist, (i == 2 || i == 3) ? Wrist::up : Wrist::down);
        EXPECT_EQ(move.demoScreenAngleDeg, angles[i]);
        EXPECT_EQ(move.title, titles[i]);
        EXPECT_EQ(move.heroCaption, std::string("个\n") + titles[i]);
        // With a start position of 0, rfind can match only at the beginning, so this is a
        // starts-with test. Its result must equal i == 0: the first move has this opening and no
        // other does.
        EXPECT_EQ(move.catLine.rfind("垫子铺好了。", 0) == 0, i == 0);
    }
    EXPECT_EQ(routine[0].catLine, "垫子铺好了。先低头看爪子，手腕往下压一下。");
    EXPECT_EQ(routine[7].catLine, "最后一下，往右肩歪头，手腕按住。");
    // Moves 0/1 and 2/3 differ only in id and line.
    for (int first : {0, 2}) {
        // Copies, so the shared routine stays untouched. Once id and line are levelled, equality
        // shows that the remaining compared fields match.
        auto a = routine[static_cast<std::size_t>(first)];
        auto b = routine[static_cast<std::size_t>(first + 1)];
        EXPECT_NE(a, b);
        a.id = b.id;
        a.catLine = b.catLine;
        EXPECT_EQ(a, b);
    }
}

TEST(AirPodsStretchWire, WristKindRawValues) {
    EXPECT_EQ(wristKindFromRaw("twist"), Wrist::twist);
    EXPECT_EQ(wristKindFromRaw("big"), Wrist::big);
    EXPECT_EQ(wristKindFromRaw("down"), Wrist::down);
    EXPECT_EQ(wristKindFromRaw("Down"), std::nullopt);
    EXPECT_EQ(wristKindFromRaw(""), std::nullopt);
    for (auto kind : AirPodsStretchWire::allWristKinds) EXPECT_EQ(wristKindFromRaw(rawValue(kind)), kind);
}

TEST(HeadGesture, OnlyKindAndTimeDecode) {
    // Kind and time are the required keys. The time exceeds 32 bits, so it must be kept in a
    // 64-bit integer; the missing numbers read as 0.
    const auto g = HeadGesture::fromJson(nlohmann::json::parse(R"({"kind":"nod","time":1700000000123})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, Head::nod);
    EXPECT_FALSE(g->pose);
    EXPECT_EQ(g->timeMillis, 1700000000123);
    EXPECT_EQ(g->holdSeconds, 0);
    EXPECT_EQ(g->pitchDeg, 0);
    EXPECT_EQ(g->yawDeg, 0);
    EXPECT_EQ(g->rollDeg, 0);
}

TEST(HeadGesture, WrittenAndReadBackIsEqual) {
    const HeadGesture g{Head::turnLeft, Head::hold, 1700000000500, 1.5, -3.25, 20, 0.5};
    const auto json = g.toJson();
    // All seven keys are present with a pose set; without one, the key is left out instead of
    // written as null.
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json["pose"], "hold");
    EXPECT_EQ(HeadGesture::fromJson(json), g);
    HeadGesture noPose = g;
    noPose.pose.reset();
    EXPECT_FALSE(noPose.toJson().contains("pose"));
    EXPECT_EQ(HeadGesture::fromJson(noPose.toJson()), noPose);
}

class UndecodableGesture : public testing::TestWithParam<const char*> {};

TEST_P(UndecodableGesture, IsRefused) { EXPECT_FALSE(HeadGesture::fromJson(nlohmann::json::parse(GetParam()))); }

// Apart from the last two, which are not objects, each text spoils one key. An unknown pose or a
// quoted yawDeg refuses the whole record even though both keys may be absent. "Nod" fails because
// kinds are case-sensitive, and 1e300 because it fits no 64-bit integer.
INSTANTIATE_TEST_SUITE_P(Cases, UndecodableGesture,
                         testing::Values(R"({"kind":"nod"})", R"({"kind":"Nod","time":0})",
                                         R"({"kind":"wave","time":0})", R"({"kind":"nod","time":"now"})",
                                         R"({"kind":"nod","time":0,"pose":"sideways"})",
                                         R"({"kind":"nod","time":0,"yawDeg":"3"})",
                                         R"({"kind":"nod","time":1e300})", R"(["nod",0])", R"("nod")"));

TEST(HeadGesture, NullOptionalsAndUnknownKeys) {
    // Null in an optional key reads as absent, and unknown keys are skipped.
    const auto g = HeadGesture::fromJson(
        nlohmann::json::parse(R"({"kind":"farLook","time":5,"pose":null,"rollDeg":null,"extra":{}})"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, Head::farLook);
    EXPECT_FALSE(g->pose);
}

TEST(HeadGesture, KindRawValuesRoundTrip) {
    for (auto kind : HeadGesture::allKinds) EXPECT_EQ(headGestureKindFromRaw(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(Head::turnRight), "turnRight");
}

}  // namespace
}  // namespace nappaw
