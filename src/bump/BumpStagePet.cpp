/*
 * Sorts motions into those that move a pet toward its target and those that do not, and builds
 * pets that stand still.
 */
#include "bump/BumpStagePet.hpp"

#include <utility>

namespace nappaw {

bool BumpPetMotion::isWalking() const {
    switch (kind) {
        case Case::walkingToSnuggle:
        case Case::entering:
        case Case::exiting:
        case Case::walking:
            return true;
        case Case::lookout:
        case Case::snuggleSleep:
        case Case::wakingUp:
        case Case::idle:
        case Case::noseboop:
            return false;
    }
    return false;
}

BumpStagePet BumpStagePet::at(BumpPetSnapshot snapshot, double x, double y) {
    BumpStagePet pet;
    pet.snapshot = std::move(snapshot);
    pet.x = x;
    pet.y = y;
    // The default target is x 0.5; without this, a pet placed at 0.2 would keep that target.
    pet.stay();
    return pet;
}

}  // namespace nappaw
