#pragma once
// A world on the bundle-shaped clips of the leap tests (posture clips, walk gait, whole jumps)
// plus the seated rest "idle.sit.a", on a 1440 × 860 canvas whose tree picture and props
// pictures all load, with the box as the only accessory and no mat, and the tree at 0.7.
#include <optional>
#include <string>
#include <vector>

#include "world/locomotion/LeapFixture.hpp"
#include "props/MacPropPlacement.hpp"
#include "world/props/Props.hpp"

namespace nappaw::test {

class PropVisitTest : public LeapTest {
protected:
    void SetUp() override;
    // Clips first (false: a world without any clip art).
    virtual bool withClips() const { return true; }
    // The pet sitting on the tree's top perch.
    void perchOnTop();
    // Only these props out (no mat: "none").
    void choose(std::optional<std::string> matID, std::vector<std::string> accessories);
    std::optional<MacPropPlacement> placement(const std::string& id) const;
    std::optional<PlaygroundPropVisitSession::Phase> phase() const;
    using Phase = PlaygroundPropVisitSession::Phase;
};

}  // namespace nappaw::test
