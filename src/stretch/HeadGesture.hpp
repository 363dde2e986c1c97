#pragma once
// One head gesture made with motion-sensing headphones, and the vocabulary of head
// movements the stretch moves name.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace nappaw {

struct HeadGesture {
    enum class Kind : std::uint8_t { down, up, turnLeft, turnRight, tiltLeft, tiltRight, nod, hold, confirm, farLook };
    static constexpr std::array<Kind, 10> allKinds{Kind::down,     Kind::up,        Kind::turnLeft, Kind::turnRight,
                                                   Kind::tiltLeft, Kind::tiltRight, Kind::nod,      Kind::hold,
                                                   Kind::confirm,  Kind::farLook};

    Kind kind = Kind::nod;
    std::optional<Kind> pose;
    std::int64_t timeMillis = 0;  // epoch milliseconds
    double holdSeconds = 0;
    double pitchDeg = 0;
    double yawDeg = 0;
    double rollDeg = 0;

    friend bool operator==(const HeadGesture&, const HeadGesture&) = default;

    // JSON: "kind", "pose" (only when present), "time" (epoch milliseconds), and the four
    // numbers always. Reading: "kind" and "time" required, the rest absent or null reads
    // as none / 0; unknown keys ignored; a wrong type fails the whole record.
    nlohmann::json toJson() const;
    static std::optional<HeadGesture> fromJson(const nlohmann::json& json);
};

std::string_view rawValue(HeadGesture::Kind kind);
// Exact spelling only ("Nod" is not "nod").
std::optional<HeadGesture::Kind> headGestureKindFromRaw(std::string_view raw);

}  // namespace nappaw
