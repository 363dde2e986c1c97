/*
 * Counts every idle query, including those answered with nullopt.
 */
#include "platform/fake/FakeSystemIdle.hpp"

namespace nappaw {

std::optional<double> FakeSystemIdle::idleSeconds() {
    ++polls;
    if (!isAvailable) return std::nullopt;
    return idle;
}

}  // namespace nappaw
