/*
 * Puts a pet, a tree and a chosen set of props into a known state and lets tests read the visit's
 * placement and phase. The clips go into the manifest before the world is built, and canvas,
 * pictures and selection follow on the finished world.
 */
#include "PropVisitFixture.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {

void PropVisitTest::SetUp() {
    if (withClips()) {
        addBundleClips();
        addClip("idle.sit.a", 60);
        manifest.clipsByID["idle.sit.a"].isV5 = true;
        manifest.clipsByID["idle.sit.a"].targetRate = 1.0;
    }
    build();
    w().setCanvasSize({1440, 860});
    w().macPropImage = [](std::string_view, const std::optional<std::string>&) { return true; };
    choose("none", {"box"});
    // The tree near enough to the box that the walk between them takes less than 8 s.
    w().setFurnitureNormalizedX(0.7);
}

void PropVisitTest::perchOnTop() {
    // The spot is read at call time, so a test that moves the tree must do so before perching the
    // pet.
    const Point home = w().homeSpotPoint();
    w().settleAtSpot(K::perchedTop, false, home.x, home.y);
    w().setFacingLeft(true);
}

void PropVisitTest::choose(std::optional<std::string> matID, std::vector<std::string> accessories) {
    // Starting from the current selection keeps the tree and the saved positions.
    MacPropSelection selection = w().props().value();
    selection.matID = std::move(matID);
    selection.accessoryIDs = std::move(accessories);
    w().setProps(selection);
}

std::optional<MacPropPlacement> PropVisitTest::placement(const std::string& id) const {
    for (const auto& p : world->propsFamily().propPlacements())
        if (p.id == id) return p;
    return std::nullopt;
}

std::optional<PlaygroundPropVisitSession::Phase> PropVisitTest::phase() const {
    const auto& session = world->propsFamily().propVisitSession();
    // An empty result means that no visit is under way.
    if (!session) return std::nullopt;
    return session->phase;
}

}  // namespace nappaw::test
