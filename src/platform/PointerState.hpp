#pragma once
// Where the pointer is and which buttons and modifier keys are down, read on demand.
// The bit values are the ones the pet's pointer behaviours were tuned with, so callers
// compare them with their own masks directly.
#include <cstdint>
#include <optional>

#include "base/Geometry.hpp"

namespace nappaw {

namespace pointer {
// Pressed-buttons mask.
inline constexpr std::uint32_t kLeftButton = 1u << 0;
inline constexpr std::uint32_t kRightButton = 1u << 1;
inline constexpr std::uint32_t kMiddleButton = 1u << 2;
// Modifier flags (option = Alt, command = Super).
inline constexpr std::uint32_t kShift = 0x20000;
inline constexpr std::uint32_t kControl = 0x40000;
inline constexpr std::uint32_t kOption = 0x80000;
inline constexpr std::uint32_t kCommand = 0x100000;
inline constexpr std::uint32_t kModifierMask = kShift | kControl | kOption | kCommand;
}  // namespace pointer

struct PointerSnapshot {
    // Desktop coordinates: pixels of the root window, origin at its top-left, y down.
    Point location;
    std::uint32_t buttons = 0;    // pointer::k*Button bits
    std::uint32_t modifiers = 0;  // pointer::kShift .. kCommand bits
    friend bool operator==(const PointerSnapshot&, const PointerSnapshot&) = default;
};

class PointerState {
public:
    virtual ~PointerState() = default;

    // False when this session has no pointer to ask (no display).
    virtual bool available() const = 0;
    // Main actor. nullopt when unavailable or the display did not answer.
    virtual std::optional<PointerSnapshot> query() = 0;
    // The same question where a reading up to `maxReuseSeconds` old will do, as long as no
    // input has come since it was read (a pointer a program moved shows at the next plain
    // query). Without a way to tell input, each question is asked.
    virtual std::optional<PointerSnapshot> queryReusing(double maxReuseSeconds) {
        (void)maxReuseSeconds;
        return query();
    }
    // For a check on a steady beat while the pointer rests: the same as queryReusing, where
    // the reading may also be the answer to a question sent at the last such call, which
    // travelled while the caller slept, so no answer is waited for; the question is sent
    // ahead again for the next beat. A pointer a program moved shows within two beats.
    virtual std::optional<PointerSnapshot> queryAhead(double maxAgeSeconds) { return queryReusing(maxAgeSeconds); }
};

}  // namespace nappaw
