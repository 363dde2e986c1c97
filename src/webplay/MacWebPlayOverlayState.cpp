#include "webplay/MacWebPlayOverlayState.hpp"

namespace nappaw {

bool MacWebPlayOverlayState::clearAll() {
    const bool any = hasAnyEffect();
    wordDrop.set(std::nullopt);
    wordSwat.set(std::nullopt);
    surfaceShadow.set(std::nullopt);
    return any;
}

}  // namespace nappaw
