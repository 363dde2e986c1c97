#pragma once
// Which prop encloses the visiting pet and how far its jump in or out has come: what the
// enclosure mask of that prop is built from.
#include <string>

#include "props/MacPropEnclosureClip.hpp"
#include "props/MacPropStyle.hpp"

namespace nappaw {

struct PlaygroundPropEnclosurePhase {
    std::string propID;
    MacPropRest rest;
    MacPropEnclosureTransitionPhase phase = MacPropEnclosureTransitionPhase::restingInProp;
    // The pet is still on its way down into the prop: the occluder's top is lowered.
    bool raiseOccluder = false;
    // Mask the whole jump, wherever the pet is drawn.
    bool skipContainment = false;

    friend bool operator==(const PlaygroundPropEnclosurePhase&, const PlaygroundPropEnclosurePhase&) = default;
};

}  // namespace nappaw
