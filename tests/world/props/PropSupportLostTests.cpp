// A pet whose footing was dragged away falls; one that stands on something, is held, or is
// on the floor does not.
#include "PropMotionFixture.hpp"
#include "props/MacPropSupportSurface.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {
namespace {

using K = PlaygroundActivity::Kind;

struct SupportRow {
    const char* name;
    // Where the pet's feet stand: on the first raised surface (its middle), this far above the
    // floor in the canvas's middle, or held by the scruff in mid-air.
    enum class Place { onRaisedSurface, aboveFloor, heldInAir } place;
    double feetAboveGroundPt;
    bool falls;
};

class PropSupportLost : public PropMotionTest, public ::testing::WithParamInterface<SupportRow> {};

TEST_P(PropSupportLost, OnlyAPetWithNothingUnderItFalls) {
    const SupportRow& row = GetParam();
    buildWithFurniture();
    const double s = w().petSize();
    const double groundY = std::max(w().canvasSize().value().height - 14, 120.0);
    Point feet{w().canvasSize().value().width / 2, groundY - row.feetAboveGroundPt};
    K kind = K::groundPaused;
    switch (row.place) {
        case SupportRow::Place::onRaisedSurface: {
            const auto surfaces = w().propsFamily().supportSurfaces("");
            const auto raised = std::ranges::find_if(
                surfaces, [](const MacPropSupportSurface& x) { return x.kind != MacPropSupportKind::floor; });
            ASSERT_NE(raised, surfaces.end());
            feet = {(raised->minX + raised->maxX) / 2, raised->surfaceY};
            break;
        }
        case SupportRow::Place::aboveFloor: break;
        case SupportRow::Place::heldInAir:
            kind = K::scruffHeld;
            w().setPetPointerDown(true, loop.uptimeSeconds());
            break;
    }
    w().setActivity(kind);
    w().setPetPos({feet.x, feet.y - 0.44 * s});
    w().propsFamily().handlePropSupportLost();
    EXPECT_EQ(w().activity().value().kind == K::falling, row.falls) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PropSupportLost,
    ::testing::Values(SupportRow{"midAir", SupportRow::Place::aboveFloor, 200, true},
                      SupportRow{"onTheFloor", SupportRow::Place::aboveFloor, 0, false},
                      SupportRow{"justAboveTheFloor", SupportRow::Place::aboveFloor, 12, false},
                      SupportRow{"onATreePerch", SupportRow::Place::onRaisedSurface, 0, false},
                      SupportRow{"heldByTheScruff", SupportRow::Place::heldInAir, 200, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::test
