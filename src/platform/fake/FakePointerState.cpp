#include "platform/fake/FakePointerState.hpp"

namespace nappaw {

std::optional<PointerSnapshot> FakePointerState::query() {
    ++queries;
    if (!isAvailable) return std::nullopt;
    return snapshot;
}

}  // namespace nappaw
