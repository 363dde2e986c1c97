#include "world/PlaygroundPresence.hpp"

namespace nappaw {

LocalPetView PlaygroundPresence::localView() const {
    if (location().value() == MacPetLocation::mac) return LocalPetView{LocalPetView::Here{}};
    return LocalPetView{LocalPetView::Window{}};
}

bool PlaygroundPresence::isPetTravelingOrLeaving() const {
    return location().value() == MacPetLocation::traveling || isLeavingThisDevice();
}

void PlaygroundPresence::requestComputerFollow(double, bool,
                                               std::function<void(std::optional<TravelStartResult>)> done) {
    if (done) done(std::nullopt);
}

}  // namespace nappaw
