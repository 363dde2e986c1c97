// The per-frame step's safety net for a drag whose release never arrived, over a fake
// pointer in virtual time.
#include "WorldFixture.hpp"
#include "platform/PointerState.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

struct NetCase {
    const char* name;
    bool scruff;         // the pet is carried by the scruff
    bool buttonDown;     // the system still reports the left button pressed
    double quietSeconds; // since the last drag event
    bool fires;
};

class DragSafetyNet : public WorldTest, public ::testing::WithParamInterface<NetCase> {};

TEST_P(DragSafetyNet, EndsADragOnlyWhenTheButtonIsUpAndTheDragWasQuietLongEnough) {
    const NetCase& c = GetParam();
    build();
    if (c.buttonDown) pointer.press(pointer::kLeftButton);
    w().setPetPointerDown(true, loop.uptimeSeconds());
    if (c.scruff) w().setActivity(K::scruffHeld);
    // A dropped pet falls on from where the net ended the drag.
    std::optional<Point> atNet;
    std::optional<Point> atDrop;
    auto netSeen = w().dragResetToken().subscribe([&](const std::int64_t& token) {
        if (token > 0) atNet = w().petPos().value();
    });
    auto dropSeen = w().activity().subscribe([&](const PlaygroundActivity& a) {
        if (a.kind == K::falling && !atDrop) atDrop = w().petPos().value();
    });
    loop.advance(c.quietSeconds);
    const Point before = w().petPos().value();
    w().stepMotion(std::nullopt, std::nullopt);
    EXPECT_EQ(w().dragResetToken().value(), c.fires ? 1 : 0);
    EXPECT_EQ(w().isPetPointerDown(), !c.fires);
    if (c.scruff) {
        EXPECT_EQ(w().activity().value().kind, c.fires ? K::falling : K::scruffHeld);
    }
    if (c.scruff && c.fires) {
        ASSERT_TRUE(atNet && atDrop);
        EXPECT_EQ(*atDrop, *atNet);  // the drag ends where the pet is
    } else {
        EXPECT_EQ(w().petPos().value(), before);  // the drag ends where the pet is
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DragSafetyNet,
                         ::testing::Values(NetCase{"dragJustQuiet", false, false, 0.10, false},
                                           NetCase{"dragReleaseLost", false, false, 0.13, true},
                                           NetCase{"dragButtonHeld", false, true, 2.0, false},
                                           NetCase{"scruffStillSwinging", true, false, 1.4, false},
                                           NetCase{"scruffReleaseLost", true, false, 1.6, true},
                                           NetCase{"scruffButtonHeld", true, true, 5.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldTest, ANetThatFiresSkipsTheRestOfTheFrame) {
    build();
    pointer.press(pointer::kLeftButton);
    w().setPetPointerDown(true, loop.uptimeSeconds());
    loop.advance(0.5);
    w().setSwingTilt(10);
    pointer.release(pointer::kLeftButton);
    w().stepMotion(std::nullopt, 0.05);
    EXPECT_EQ(w().dragResetToken().value(), 1);
    EXPECT_EQ(w().swingTilt().value(), 10);  // the resting step did not run
    w().stepMotion(std::nullopt, 0.05);  // the next frame steps as usual
    EXPECT_EQ(w().dragResetToken().value(), 1);
    EXPECT_LT(w().swingTilt().value(), 10);
}

TEST_F(WorldTest, WithoutAnAnswerFromThePointerTheDragIsKept) {
    build();
    pointer.isAvailable = false;
    w().setPetPointerDown(true, loop.uptimeSeconds());
    loop.advance(3);
    w().stepMotion(std::nullopt, std::nullopt);
    EXPECT_TRUE(w().isPetPointerDown());
    withPointer = false;
    build();
    w().setPetPointerDown(true, loop.uptimeSeconds());
    loop.advance(3);
    w().stepMotion(std::nullopt, std::nullopt);
    EXPECT_TRUE(w().isPetPointerDown());
    EXPECT_EQ(w().dragResetToken().value(), 0);
}

}  // namespace
}  // namespace nappaw::test
