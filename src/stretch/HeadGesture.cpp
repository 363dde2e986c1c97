/*
 * Converts head gestures to and from JSON records, with kinds stored as raw strings. Reading
 * passes every field through one JsonFields reader, which keeps track of failures, and a single
 * check at the end accepts or refuses the record. Kind and pose share the same pair of string
 * conversions.
 */
#include "stretch/HeadGesture.hpp"

#include <nlohmann/json.hpp>

#include "base/JsonFields.hpp"
#include "stretch/StoredDates.hpp"

namespace nappaw {

// A value outside the enum reads as "nod", the kind a default gesture also has.
std::string_view rawValue(HeadGesture::Kind kind) {
    switch (kind) {
    case HeadGesture::Kind::down: return "down";
    case HeadGesture::Kind::up: return "up";
    case HeadGesture::Kind::turnLeft: return "turnLeft";
    case HeadGesture::Kind::turnRight: return "turnRight";
    case HeadGesture::Kind::tiltLeft: return "tiltLeft";
    case HeadGesture::Kind::tiltRight: return "tiltRight";
    case HeadGesture::Kind::nod: return "nod";
    case HeadGesture::Kind::hold: return "hold";
    case HeadGesture::Kind::confirm: return "confirm";
    case HeadGesture::Kind::farLook: return "farLook";
    }
    return "nod";
}

// A new kind must be added to allKinds as well, or toJson() would write a string that fromJson()
// refuses.
std::optional<HeadGesture::Kind> headGestureKindFromRaw(std::string_view raw) {
    for (auto kind : HeadGesture::allKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

nlohmann::json HeadGesture::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["kind"] = std::string(rawValue(kind));
    if (pose) j["pose"] = std::string(rawValue(*pose));
    j["time"] = timeMillis;
    j["holdSeconds"] = holdSeconds;
    j["pitchDeg"] = pitchDeg;
    j["yawDeg"] = yawDeg;
    j["rollDeg"] = rollDeg;
    return j;
}

std::optional<HeadGesture> HeadGesture::fromJson(const nlohmann::json& json) {
    JsonFields fields(json, "head gesture");
    HeadGesture g;
    const std::string kindRaw = fields.string("kind");
    // The lookup runs only while the reader is still ok, so a kind that could not be read is not
    // reported again as unknown.
    if (fields.ok()) {
        if (auto kind = headGestureKindFromRaw(kindRaw)) g.kind = *kind;
        else fields.fail("kind", "unknown kind");
    }
    if (auto poseRaw = fields.optString("pose")) {
        // An unknown pose fails the record; ignoring it would make the gesture look like one
        // stored without a pose.
        g.pose = headGestureKindFromRaw(*poseRaw);
        if (!g.pose) fields.fail("pose", "unknown kind");
    }
    if (const auto* time = fields.any("time")) {
        // A value that epochMillisFromJson() refuses fails the record, so it cannot pass as time
        // 0.
        if (auto millis = epochMillisFromJson(*time)) g.timeMillis = *millis;
        else fields.fail("time", "expected milliseconds since 1970");
    }
    g.holdSeconds = fields.optNumber("holdSeconds").value_or(0);
    g.pitchDeg = fields.optNumber("pitchDeg").value_or(0);
    g.yawDeg = fields.optNumber("yawDeg").value_or(0);
    g.rollDeg = fields.optNumber("rollDeg").value_or(0);
    // After a failure g may be only partly filled, so it must not be returned before this check.
    if (!fields.ok()) return std::nullopt;
    return g;
}

}  // namespace nappaw
