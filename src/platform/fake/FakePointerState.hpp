#pragma once
// The pointer as the test puts it.
#include "platform/PointerState.hpp"

namespace nappaw {

class FakePointerState final : public PointerState {
public:
    bool isAvailable = true;
    PointerSnapshot snapshot;
    int queries = 0;  // every question, those below included
    // The questions where an older reading would do, and the age the last one allowed.
    int reusingQueries = 0;
    double lastReuseSeconds = 0;
    // The questions of a beat at rest, and the age the last one allowed.
    int aheadQueries = 0;
    double lastAheadAgeSeconds = 0;

    bool available() const override { return isAvailable; }
    std::optional<PointerSnapshot> query() override;
    std::optional<PointerSnapshot> queryReusing(double maxReuseSeconds) override;
    std::optional<PointerSnapshot> queryAhead(double maxAgeSeconds) override;

    void moveTo(Point location) { snapshot.location = location; }
    void press(std::uint32_t buttons) { snapshot.buttons |= buttons; }
    void release(std::uint32_t buttons) { snapshot.buttons &= ~buttons; }
    void setModifiers(std::uint32_t modifiers) { snapshot.modifiers = modifiers; }
};

}  // namespace nappaw
