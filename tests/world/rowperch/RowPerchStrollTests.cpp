// Strolls along the row, driven by the motion loop's frames: a stroll that ends rests and
// re-arms the watch, and a window dragged during a stroll carries the walk along with it.
#include <cmath>

#include "RowPerchFixture.hpp"

namespace nappaw::test {
namespace {

// Every rest over at once after the first, a sure stroll, no doze.
constexpr const char* kStrollParams =
    R"({"idleMicroMinSeconds": 900, "idleMicroMaxSeconds": 1000, "uiHopRowWalkChance": 1,
        "uiHopRestDozeChance": 0, "uiHopRestMinSeconds": 1, "uiHopRestMaxSeconds": 1})";

class RowPerchStroll : public RowPerchTest {
protected:
    void SetUp() override {
        paramsJson = kStrollParams;
        buildRowPerch(true);
        // Every draw 0.6: a stroll to the right, over more than half the room there.
        random.push(0.6);
        perchOnRow(kRow, 500, 0.05);
    }
    // Until the stroll has begun (the first rest, awake, then the decision).
    bool untilStrolling() {
        return runUntil(
            [this] { return w().uiSteppingFamily().uiSteppingSession() && phase() == Phase::rowPerchWalking; }, 5);
    }
};

TEST_F(RowPerchStroll, AStrollAlongTheRowEndsInARestAndTheWatchComesBack) {
    ASSERT_TRUE(untilStrolling());
    EXPECT_FALSE(w().rowPerchFamily().rowPerchWatchRunning());
    ASSERT_TRUE(session().rowWalkTargetX);
    const double target = *session().rowWalkTargetX;
    const auto span = MacUiRowPerchPlanner::walkSpan(kRow, body());
    ASSERT_TRUE(span);
    EXPECT_GE(target, span->lo - 2);
    EXPECT_LE(target, span->hi + 2);
    EXPECT_GT(target, 500);
    const double y = w().petPos().value().y;

    ASSERT_TRUE(runUntil([this] { return phase() != Phase::rowPerchWalking; }, 20));
    EXPECT_EQ(phase(), Phase::rowPerchSitting);
    EXPECT_FALSE(session().rowWalkTargetX);
    EXPECT_NEAR(w().petPos().value().x, target, 1);
    EXPECT_DOUBLE_EQ(w().petPos().value().y, y);  // it walked along the row, not down to the floor
    const double rest = session().rowRestUntil - loop.uptimeSeconds();
    EXPECT_GE(rest, 2.9);
    EXPECT_LE(rest, 6);
    ASSERT_TRUE(runUntil([this] { return w().rowPerchFamily().rowPerchWatchRunning(); }, 2));
}

TEST_F(RowPerchStroll, DraggingTheWindowDuringAStrollCarriesTheWalkAlong) {
    ASSERT_TRUE(untilStrolling());
    const double target = *session().rowWalkTargetX;
    loop.advance(0.3);
    moveHost({kHostRect.minX() - 120, kHostRect.minY(), kHostRect.width(), kHostRect.height()});
    ASSERT_TRUE(runUntil([this] { return phase() != Phase::rowPerchWalking; }, 20));
    ASSERT_TRUE(perched());
    // The walk ends where its target went with the window, on the moved row.
    EXPECT_NEAR(w().petPos().value().x, target - 120, 1);
    EXPECT_EQ(perchedRow(), (MacUiSurfaceRect{kRow.left - 120, kRow.top, kRow.right - 120, kRow.bottom, kRow.kind}));
}

}  // namespace
}  // namespace nappaw::test
