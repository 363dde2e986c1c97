#pragma once
// The stretch routine: eight neck-and-wrist moves, one per repetition, with the texts the
// window shows and the pet says.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stretch/HeadFollowClipSpec.hpp"
#include "stretch/HeadGesture.hpp"

namespace nappaw {

struct AirPodsStretchWire {
    AirPodsStretchWire() = delete;
    enum class WristKind : std::uint8_t { down, up, twist, big };
    static constexpr std::array<WristKind, 4> allWristKinds{WristKind::down, WristKind::up, WristKind::twist,
                                                            WristKind::big};
};

std::string_view rawValue(AirPodsStretchWire::WristKind kind);
std::optional<AirPodsStretchWire::WristKind> wristKindFromRaw(std::string_view raw);

struct AirPodsStretchMove {
    int id = 0;  // position in the routine, 0...7
    std::string title;
    std::string heroCaption;  // "个", a line break, the title
    HeadGesture::Kind targetHead = HeadGesture::Kind::down;
    HeadFollowClipSpec::Axis followAxis = HeadFollowClipSpec::Axis::pitch;
    AirPodsStretchWire::WristKind targetWrist = AirPodsStretchWire::WristKind::down;
    double demoScreenAngleDeg = 0;  // negative lowers, turns or tilts left
    std::string catLine;

    friend bool operator==(const AirPodsStretchMove&, const AirPodsStretchMove&) = default;

    // The eight moves in order, texts localized once when first asked for.
    static const std::vector<AirPodsStretchMove>& routine();
};

}  // namespace nappaw
