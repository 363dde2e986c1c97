// Dragging the tree and the props through the world, in virtual time: the stored X band, the
// tree drop's one write, snapping with the snap line, the drop onto the surface below, the
// release watchdog, the cancellation that keeps the last place, and hostile stored values.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "PropMotionFixture.hpp"
#include "props/MacPropCatalog.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "world/props/TreeBall.hpp"
#include "world/props/Props.hpp"
#include "world/touch/Touch.hpp"

namespace nappaw::test {
namespace {

// Memory defaults that note which outermost batch each write was made in (0: none).
class BatchRecordingDefaults final : public Defaults {
public:
    // One set or remove, in the order made. Reads are not noted.
    struct Write {
        std::string key;
        int batch = 0;
    };
    std::shared_ptr<const nlohmann::json> value(std::string_view key) const override { return inner.value(key); }
    // The write is noted first and then passed to the inner store, so what is read back is what a
    // plain memory store would give.
    void set(std::string_view key, const nlohmann::json& value) override {
        writes.push_back({std::string(key), depth_ > 0 ? batches_ : 0});
        inner.set(key, value);
    }
    void remove(std::string_view key) override {
        writes.push_back({std::string(key), depth_ > 0 ? batches_ : 0});
        inner.remove(key);
    }
    std::vector<std::string> keys() const override { return inner.keys(); }
    // Gives one entry for each write of the key, removals included. Two writes share a batch only
    // when their numbers are equal and not 0, since all writes outside a batch get 0.
    std::vector<int> batchesOf(std::string_view key) const {
        std::vector<int> out;
        for (const auto& w : writes) {
            if (w.key == key) out.push_back(w.batch);
        }
        return out;
    }

    MemoryDefaults inner;
    // Public so that a test can clear it just before the step it measures. Clearing does not reset
    // the batch numbers.
    std::vector<Write> writes;

protected:
    // Only the outermost begin takes a new number. For begin, begin, set, end, set, end both
    // writes get number 1, because the depth is back at 0 only after the last end.
    void beginBatch() override {
        if (depth_++ == 0) ++batches_;
    }
    void endBatch() override { --depth_; }

private:
    int depth_ = 0;
    int batches_ = 0;
};

class PropDragWorld : public PropMotionTest {
protected:
    // Loads the selection afresh from the defaults through the catalog, so a comparison with the
    // live selection covers the stored form and its reading.
    MacPropSelection storedSelection() { return MacPropSelection::load(defaults, w().propCatalog()); }
    // The drag call takes an offset, so the wished centre and bottom are turned into the distance
    // from where the box stands now. Each test uses this once in a drag, from the resting place.
    void dragBoxTo(double x, double bottom) {
        const MacPropPlacement& box = placement("box");
        w().propsFamily().propDragChanged("box", x - box.rect.midX(), bottom - box.rect.maxY());
    }
    // The ground lies 14 above the canvas bottom and never higher up than y 120: a canvas 860 high
    // gives 846.
    double groundY() { return std::max(w().canvasSize().value().height - 14, 120.0); }
};

// The width of 6000 lets the bands decide. With the margin of 128.4 from the geometry tests, a
// canvas of 1000 would stop the tree at 0.1284, before either band ends, while at 6000 the margin
// is only about 0.02. The position then reaches 0.06 and 0.94, the stored x only 0.08 and 0.92.
TEST_F(PropDragWorld, TheTreesStoredXStaysInsideItsBandWhileItsPositionReachesTheCanvasBand) {
    buildWithFurniture({6000, 860});
    w().propsFamily().furnitureDragChanged(-10000, 0);
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().normalizedX, 0.06);
    EXPECT_DOUBLE_EQ(w().furnitureNormalizedX().value(), 0.08);
    w().propsFamily().furnitureDragChanged(10000, 0);
    EXPECT_DOUBLE_EQ(w().furniturePosition2D().value().normalizedX, 0.94);
    EXPECT_DOUBLE_EQ(w().furnitureNormalizedX().value(), 0.92);
    w().propsFamily().furnitureDragEnded(true);
    EXPECT_EQ(defaults.number(PlaygroundWorld::kFurnitureNormalizedXKey), 0.92);
    // The start value exists only during a drag, so its absence shows that the drag has ended. The
    // other tests use it in the same way.
    EXPECT_FALSE(w().propsFamily().furnitureDragStartNormalizedX().has_value());
}

TEST_F(PropDragWorld, TheTreeDropWritesItsTwoKeysInOneWrite) {
    BatchRecordingDefaults recording;
    recording.setBool("mac.wand.tutorialCompleted.v1", true);
    customDefaults = &recording;
    buildWithFurniture();
    w().propsFamily().furnitureDragChanged(-200, 0);
    // Drops the writes of building and moving, so that only those of the drop are examined.
    recording.writes.clear();
    w().propsFamily().furnitureDragEnded(true);
    const auto xs = recording.batchesOf(PlaygroundWorld::kFurnitureNormalizedXKey);
    const auto positions = recording.batchesOf(PlaygroundWorld::kFurniturePos2DKey);
    ASSERT_FALSE(xs.empty());
    ASSERT_FALSE(positions.empty());
    for (const int batch : xs) EXPECT_EQ(batch, xs.front());
    for (const int batch : positions) EXPECT_EQ(batch, xs.front());
    // Equal numbers alone would not be enough: writes made outside any batch all carry 0 and would
    // pass the two loops above.
    EXPECT_NE(xs.front(), 0);
    EXPECT_EQ(recording.number(PlaygroundWorld::kFurnitureNormalizedXKey), w().furnitureNormalizedX().value());
    const auto stored = recording.value(PlaygroundWorld::kFurniturePos2DKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(MacPropPosition2D::fromJson(*stored), w().furniturePosition2D().value());
}

TEST_F(PropDragWorld, ABoxDraggedNearAPerchSnapsWithTheLineAndStaysThereWhenDropped) {
    buildWithFurniture();
    const MacPropPlacement box = placement("box");
    // The highest bottom the box can have while its top keeps 8 points inside the canvas. A perch
    // above this cannot be reached by the drag.
    const double minY = box.rect.height() + 8;
    std::optional<MacPropSupportSurface> perch;
    // Looks for a perch that is wide enough and clear of the floor. At least 40 above the ground,
    // a box held 10 below the perch is still 30 or more from the floor, beyond the snapping reach
    // of 24.
    for (const auto& s : w().propsFamily().supportSurfaces("box")) {
        if (s.kind != MacPropSupportKind::floor && s.surfaceY >= minY && s.surfaceY <= groundY() - 40 &&
            s.maxX - s.minX >= 20) {
            perch = s;
            break;
        }
    }
    ASSERT_TRUE(perch.has_value()) << "the tree offers no surface to snap to";
    // Ten points below the perch, within reach but not on it, so standing exactly on the line
    // later must come from the snap.
    dragBoxTo((perch->minX + perch->maxX) / 2, perch->surfaceY + 10);
    const auto line = w().propsFamily().activePropDragSnapLine().value();
    ASSERT_TRUE(line.has_value());
    // The line runs along a surface of the list, and the moving box stands on it.
    const auto surfaces = w().propsFamily().supportSurfaces("box");
    // Another surface may lie nearer than the perch that was picked, so the line is looked up in
    // the whole list and not compared with that perch.
    EXPECT_TRUE(std::ranges::any_of(surfaces, [&](const MacPropSupportSurface& s) {
        return s.kind != MacPropSupportKind::floor && s.minX == line->minX && s.maxX == line->maxX &&
               s.surfaceY == line->y;
    }));
    EXPECT_LE(std::abs(line->y - (perch->surfaceY + 10)), 24);
    const auto moving = w().props().value().accessoryPositions.at("box");
    EXPECT_NE(moving.surfaceKind, MacPropSupportKind::floor);
    // The saved offset counts upwards from the ground, so a box on the line at y has the ground's
    // y minus the line's.
    EXPECT_DOUBLE_EQ(moving.bottomOffsetPt, groundY() - line->y);
    // Empties the cues gathered during the move, so the count after the drop belongs to the drop
    // alone.
    takeCues();
    w().propsFamily().propDragEnded(true);
    EXPECT_FALSE(w().propsFamily().activePropDragSnapLine().value().has_value());
    EXPECT_FALSE(w().propsFamily().propDragStart().has_value());
    EXPECT_GT(takeCues(), 0u);
    // A real drop sets off a recoil for the prop. The cancelled drag further down checks that
    // there is none.
    EXPECT_EQ(w().treeBallFamily().treePhysics().propRecoils.count("box"), 1u);
    const auto dropped = w().props().value().accessoryPositions.at("box");
    EXPECT_NE(dropped.surfaceKind, MacPropSupportKind::floor);
    EXPECT_NEAR(placement("box").rect.maxY(), line->y, 0.5);
    // Stored as the selection has it.
    EXPECT_EQ(storedSelection().accessoryPositions.at("box"), dropped);
}

// At 300 above the ground no surface is in reach, so the box follows the pointer without a line.
// Only the release lets it fall to an offset of 0.
TEST_F(PropDragWorld, ABoxReleasedInTheAirFallsToTheFloor) {
    buildWithFurniture();
    dragBoxTo(120, groundY() - 300);
    EXPECT_FALSE(w().propsFamily().activePropDragSnapLine().value().has_value());
    EXPECT_NEAR(placement("box").rect.maxY(), groundY() - 300, 0.5);
    w().propsFamily().propDragEnded(true);
    const auto dropped = w().props().value().accessoryPositions.at("box");
    EXPECT_EQ(dropped.surfaceKind, MacPropSupportKind::floor);
    EXPECT_DOUBLE_EQ(dropped.bottomOffsetPt, 0);
    EXPECT_NEAR(placement("box").rect.maxY(), groundY(), 0.5);
}

struct PieceRow {
    const char* name;
    bool tree;
};

// Lets the same test bodies run for the tree and for the box. Each piece keeps its drag start in a
// place of its own, so move and dragging must choose by the same flag.
class PropDragPieces : public PropDragWorld, public ::testing::WithParamInterface<PieceRow> {
protected:
    void move(double dx) {
        if (GetParam().tree) {
            w().propsFamily().furnitureDragChanged(dx, 0);
        } else {
            w().propsFamily().propDragChanged("box", dx, 0);
        }
    }
    bool dragging() {
        return GetParam().tree ? w().propsFamily().furnitureDragStartNormalizedX().has_value()
                               : w().propsFamily().propDragStart().has_value();
    }
};

// The watchdog needs two things: the button is up, and the last move lies some time back. One
// second with the button down ends nothing. After the release the drag still lasts at 0.05 s and
// is over at 0.15 s, so the wait lies between those two.
TEST_P(PropDragPieces, TheWatchdogEndsADragWhoseReleaseWasMissed) {
    buildWithFurniture();
    pointer.press(pointer::kLeftButton);
    move(-150);
    const auto token = w().dragResetToken().value();
    loop.advance(1.0);
    EXPECT_TRUE(dragging()) << "the button is still down";
    move(-160);
    takeCues();
    pointer.release(pointer::kLeftButton);
    loop.advance(0.05);
    EXPECT_TRUE(dragging()) << "too soon after the last move";
    loop.advance(0.1);
    EXPECT_FALSE(dragging());
    // The token goes up by exactly one, so the missed release is handled once and not again on
    // each following frame.
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
    EXPECT_EQ(takeCues(), 0u) << "no haptic cue for a missed release";
}

// Each frame's watchdog asks the display about the button (a round trip) only while
// something is dragged.
TEST_P(PropDragPieces, TheWatchdogAsksAboutTheButtonOnlyWhileADragLasts) {
    buildWithFurniture();
    const int before = pointer.queries;
    // Calls the watchdog's step directly, without the clock, so that the queries can be counted
    // for each call.
    for (int i = 0; i < 5; ++i) w().propsFamily().endFurnitureDrag();
    EXPECT_EQ(pointer.queries, before) << "nothing is dragged";
    pointer.press(pointer::kLeftButton);
    move(-150);
    // Read again after the move, so that a query made by pressing or moving is not put down to the
    // watchdog.
    const int during = pointer.queries;
    w().propsFamily().endFurnitureDrag();
    EXPECT_EQ(pointer.queries, during + 1);
}

// The mend: a cancelled drag keeps the place its last move gave and stores it, without the
// drop's snap, recoil or cue.
TEST_P(PropDragPieces, ACancelledDragStoresThePlaceOfItsLastMove) {
    buildWithFurniture();
    // No button is pressed here, so the cancellation below cannot depend on what the pointer
    // reports.
    move(-150);
    takeCues();
    const auto token = w().dragResetToken().value();
    w().touchFamily().cancelActiveDrag();
    EXPECT_FALSE(dragging());
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
    EXPECT_EQ(takeCues(), 0u);
    // The box and the tree keep their recoils in separate places. Both are checked for either row,
    // so neither piece may shake the other.
    EXPECT_TRUE(w().treeBallFamily().treePhysics().propRecoils.empty());
    EXPECT_FALSE(w().treeBallFamily().treePhysics().treeRecoil.impulse.has_value());
    if (GetParam().tree) {
        EXPECT_EQ(defaults.number(PlaygroundWorld::kFurnitureNormalizedXKey), w().furnitureNormalizedX().value());
        const auto stored = defaults.value(PlaygroundWorld::kFurniturePos2DKey);
        ASSERT_TRUE(stored);
        EXPECT_EQ(MacPropPosition2D::fromJson(*stored), w().furniturePosition2D().value());
    } else {
        EXPECT_EQ(storedSelection().accessoryPositions.at("box"), w().props().value().accessoryPositions.at("box"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PropDragPieces, ::testing::Values(PieceRow{"Tree", true}, PieceRow{"Prop", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PropDragWorld, ARestingPetsFramesAskThePointerNothing) {
    buildWithFurniture();
    w().start();
    // In this mode the two seconds measured below hold about twenty frames. The check keeps the
    // test from passing under another clock mode.
    ASSERT_EQ(w().motionDriver().mode(), MotionClockMode::lowPower10Hz);
    loop.advance(0.5);  // the first frames attach the typing monitor, which reads the pointer once
    const int before = pointer.queries;
    loop.advance(2.0);
    EXPECT_EQ(pointer.queries, before);
}

// The hold is set up by hand: pointer down, the activity, and a place away from the perch, so that
// the return can be seen. Cancelling has to undo all of it, the swing included, since a pointer
// flag left set would outlast the hold.
TEST_F(PropDragWorld, CancellingAScruffHoldPutsThePetBackOnTheTopPerch) {
    buildWithFurniture();
    w().setPetPointerDown(true, loop.uptimeSeconds());
    w().setActivity(PlaygroundActivity::Kind::scruffHeld);
    w().setPetPos({300, 300});
    const auto token = w().dragResetToken().value();
    w().touchFamily().cancelActiveDrag();
    EXPECT_EQ(w().activity().value().kind, PlaygroundActivity::Kind::perchedTop);
    EXPECT_EQ(w().petPos().value(), w().homeSpotPoint());
    EXPECT_FALSE(w().isPetPointerDown());
    EXPECT_EQ(w().swingTilt().value(), 0);
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
    // Nothing is dragged any more: a second cancellation changes nothing.
    w().touchFamily().cancelActiveDrag();
    EXPECT_EQ(w().dragResetToken().value(), token + 1);
}

// One good entry, the yarn, sits among broken ones in the same maps. Dropping the box and the tree
// then stores new values, and the yarn's place must come through both the loading and that
// writing.
TEST_F(PropDragWorld, HostileStoredValuesKeepTheOtherSavedPlaces) {
    MacPropPosition2D yarn;
    yarn.normalizedX = 0.2;
    defaults.set(MacPropSelection::kAccessoriesKey, nlohmann::json{"box", "yarn"});
    // The ghost entry is text where a number belongs, under an id that is not placed. Were the
    // whole map refused for it, the yarn's 0.2 would be lost too.
    defaults.set(MacPropSelection::kAccessoryXKey, nlohmann::json{{"box", 0.3}, {"yarn", 0.2}, {"ghost", "abc"}});
    defaults.set(MacPropSelection::kAccessoryPos2DKey,
                 nlohmann::json{{"yarn", yarn.toJson()}, {"ghost", "garbage"}, {"box", {{"normalizedX", "x"}}}});
    defaults.set(PlaygroundWorld::kFurniturePos2DKey, nlohmann::json("not a position"));
    buildWithFurniture({1440, 860}, {"box", "yarn"});
    // Needed to make the world write over the broken values. Without the two drops the checks
    // below would read only what was put there by hand.
    dragBoxTo(200, groundY());
    w().propsFamily().propDragEnded(true);
    w().propsFamily().furnitureDragChanged(-100, 0);
    w().propsFamily().furnitureDragEnded(true);
    const MacPropSelection stored = storedSelection();
    EXPECT_EQ(stored.accessoryPositions.at("yarn"), yarn);
    EXPECT_DOUBLE_EQ(stored.accessoryX.at("yarn"), 0.2);
    EXPECT_EQ(stored.accessoryPositions.at("box"), w().props().value().accessoryPositions.at("box"));
    // The box was dropped at x 200 on a canvas of 1440, about 0.139, which is inside the saved
    // range and so is not clamped.
    EXPECT_NEAR(stored.accessoryPositions.at("box").normalizedX, 200.0 / 1440, 1e-9);
    const auto tree = defaults.value(PlaygroundWorld::kFurniturePos2DKey);
    ASSERT_TRUE(tree);
    EXPECT_EQ(MacPropPosition2D::fromJson(*tree), w().furniturePosition2D().value());
}

}  // namespace
}  // namespace nappaw::test
