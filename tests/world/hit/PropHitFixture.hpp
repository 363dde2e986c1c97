#pragma once
// A headless world with the tree (tree1), the mat (mat3) and two accessories (box, yarn)
// placed, every picture shown, and a silhouette cache over made-up pictures: the tree opaque
// in its left half, the mat and the box opaque in their lower halves, the yarn with no
// picture at all (so no silhouette). The pet (100 pt) rests on the floor at x 150.
#include <gtest/gtest.h>

#include <functional>

#include "desktop/FakeRasterizer.hpp"
#include "desktop/PlaygroundSilhouetteCache.hpp"
#include "props/MacPropPlacement.hpp"
#include "props/MacPropSelection.hpp"
#include "world/WorldFixture.hpp"
#include "world/props/Props.hpp"
#include "world/hit/HitTesting.hpp"

namespace nappaw::test {

class PropHitTest : public WorldTest {
protected:
    void SetUp() override {
        paramsJson = R"({"petSizePt": 100})";
        rasterizer.add("MacPropTree1", Size{247, 320}, [](double u, double) { return std::uint8_t(u < 0.5 ? 255 : 0); });
        rasterizer.add("MacPropMat3", Size{160, 115}, [](double, double v) { return std::uint8_t(v > 0.5 ? 255 : 0); });
        rasterizer.add("MacPropBox", Size{120, 110}, [](double, double v) { return std::uint8_t(v > 0.5 ? 255 : 0); });
        build();
        w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
        w().setCanvasSize(Size{1440, 860});
        w().hitTestingFamily().attachSilhouettes(cache);
        MacPropSelection selection;
        selection.matID = "mat3";
        selection.matX = 0.3;
        selection.accessoryIDs = {"box", "yarn"};
        selection.accessoryX = {{"box", 0.45}, {"yarn", 0.6}};
        w().setProps(selection);
        restOnFloorAt(150);
        loop.runPending();
    }
    void restOnFloorAt(double x) {
        w().setActivity(PlaygroundActivity::Kind::groundPaused);
        w().setPetPos({x, w().floorY()});
    }
    MacPropPlacement placement(std::string_view id) {
        for (const MacPropPlacement& p : w().propsFamily().propPlacements())
            if (p.id == id) return p;
        ADD_FAILURE() << "no placement " << id;
        return {};
    }
    // A point at unit coordinates of a rectangle.
    static Point inside(const Rect& r, double u, double v) { return {r.minX() + u * r.width(), r.minY() + v * r.height()}; }
    Point pet() { return w().petPos().value(); }

    FakeRasterizer rasterizer;
    PlaygroundSilhouetteCache cache{rasterizer};
};

}  // namespace nappaw::test
