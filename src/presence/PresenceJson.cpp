/*
 * Turns the presence types into JSON and back, checking what it reads. Each from_json fills a
 * local value and moves it into the target as its last step, so a reader that throws leaves the
 * target unchanged. Errors travel as exceptions inside the file and carry the path of the field at
 * fault. The noexcept entry points near the end catch them and return std::expected instead. Their
 * templates are defined here, so the list at the bottom has to instantiate them for each type.
 */
#include "presence/PresenceJson.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "presence/PresenceJsonReading.hpp"

namespace nappaw {

using nlohmann::json;
using Kind = PresenceDecodeError::Kind;

// ---------------------------------------------------------------- errors

std::string PresenceDecodeError::description() const {
    // Starts as an empty text so that the pointer is valid even for a kind outside the switch.
    const char* what = "";
    switch (kind) {
        case Kind::missingKey: what = "missing or null"; break;
        case Kind::wrongType: what = "wrong JSON type"; break;
        case Kind::unknownEnumValue: what = "unknown value"; break;
        case Kind::outOfRange: what = "number out of range"; break;
    }
    // An error at the top level has no path and reads "value: wrong JSON type"; one on a field
    // reads like "type: unknown value".
    return (path.empty() ? std::string("value") : path) + ": " + what;
}

// The base class is built before error_, so the description is made while error still holds its
// path. Only then is it moved from.
PresenceDecodingError::PresenceDecodingError(PresenceDecodeError error)
    : std::runtime_error(error.description()), error_(std::move(error)) {}

PresenceEncodingError::PresenceEncodingError(PresenceEncodeError error)
    : std::runtime_error(error.path + ": no JSON form"), error_(std::move(error)) {}

namespace {

using namespace presence_json;

const auto asInt64 = [](const json& j) { return readInt64(j); };
const auto asDouble = [](const json& j) { return readDouble(j); };
const auto asDate = [](const json& j) { return decodePresenceDate(j); };
// Used for the stamps of PetState and RegisteredDevice, while asDate keeps the fraction a peer
// sent. For 1000.6 milliseconds asDate holds 1.0006 seconds and this reader 1.001.
const auto asWholeMillisDate = [](const json& j) {
    return roundedToWholeMilliseconds(decodePresenceDate(j));
};
template <PresenceEnum E>
const auto asEnum = [](const json& j) { return readEnum<E>(j); };
template <class T>
const auto asArray = [](const json& j) { return readArray<T>(j); };

// Reads an event and reports an unknown type through typeKnown instead of failing. event.type then
// keeps its default, so the caller must test typeKnown before using the event. from_json turns the
// unknown type into an error, and readPetEventList leaves the event out.
PetEvent readEventIgnoringType(const json& j, bool& typeKnown) {
    requireObject(j);
    PetEvent event;
    event.seq = optional(j, "seq", asInt64);
    event.id = required(j, "id", asString);
    event.deviceId = required(j, "deviceId", asString);
    event.at = required(j, "at", asDate);
    event.payload = required(j, "payload", asValue<PetEventPayload>);
    // The kind is read last, so a skip for an unknown kind never hides another fault.
    const auto type = within("type", [&] {
        const json* value = member(j, "type");
        // Only a string this build does not know is tolerated; a missing type or one that is not a
        // string is still an error.
        if (!value) fail(Kind::missingKey);
        if (!value->is_string()) fail(Kind::wrongType);
        return fromRawValue<PetEventType>(value->get_ref<const std::string&>());
    });
    typeKnown = type.has_value();
    if (type) event.type = *type;
    return event;
}

}  // namespace

// ---------------------------------------------------------------- PetTravel

void to_json(json& j, const PetTravel& v) {
    j = json::object();
    j["from"] = rawValue(v.from);
    put(j, "fromDeviceId", v.fromDeviceId);
    j["to"] = rawValue(v.to);
    put(j, "toDeviceId", v.toDeviceId);
    j["startedAt"] = dateJson(v.startedAt);
    j["reason"] = rawValue(v.reason);
    putDate(j, "departBy", v.departBy);
}

// The two device ids are optional because a travel may name only kinds, as beginTravel does when
// no device resolves.
void from_json(const json& j, PetTravel& v) {
    requireObject(j);
    PetTravel out;
    out.from = required(j, "from", asEnum<PetDeviceKind>);
    out.fromDeviceId = optional(j, "fromDeviceId", asString);
    out.to = required(j, "to", asEnum<PetDeviceKind>);
    out.toDeviceId = optional(j, "toDeviceId", asString);
    out.startedAt = required(j, "startedAt", asDate);
    out.reason = required(j, "reason", asEnum<PetTravelReason>);
    out.departBy = optional(j, "departBy", asDate);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetVisit

void to_json(json& j, const PetVisit& v) {
    j = json::object();
    j["friendId"] = v.friendId;
    j["friendName"] = v.friendName;
    j["from"] = rawValue(v.from);
    put(j, "fromDeviceId", v.fromDeviceId);
    j["startedAt"] = dateJson(v.startedAt);
    putDate(j, "expiresAt", v.expiresAt);
}

// A visit cannot be read without its friend's id and name, whereas an away note or an event
// payload may leave the name out.
void from_json(const json& j, PetVisit& v) {
    requireObject(j);
    PetVisit out;
    out.friendId = required(j, "friendId", asString);
    out.friendName = required(j, "friendName", asString);
    out.from = required(j, "from", asEnum<PetDeviceKind>);
    out.fromDeviceId = optional(j, "fromDeviceId", asString);
    out.startedAt = required(j, "startedAt", asDate);
    out.expiresAt = optional(j, "expiresAt", asDate);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetAwayNote

void to_json(json& j, const PetAwayNote& v) {
    j = json::object();
    j["from"] = rawValue(v.from);
    j["to"] = rawValue(v.to);
    put(j, "friendName", v.friendName);
    j["leftAt"] = dateJson(v.leftAt);
    putEnum(j, "reason", v.reason);
}

void from_json(const json& j, PetAwayNote& v) {
    requireObject(j);
    PetAwayNote out;
    out.from = required(j, "from", asEnum<PetDeviceKind>);
    // The destination is a place, so "visiting" is valid here; the origin above must be a device
    // kind.
    out.to = required(j, "to", asEnum<PetLocation>);
    out.friendName = optional(j, "friendName", asString);
    out.leftAt = required(j, "leftAt", asDate);
    out.reason = optional(j, "reason", asEnum<PetTravelReason>);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetState

void to_json(json& j, const PetState& v) {
    j = json::object();
    j["activeSkinId"] = v.activeSkinId;
    j["skinUpdatedAt"] = dateJson(v.skinUpdatedAt);
    j["skinUpdatedBy"] = v.skinUpdatedBy;
    j["followYouEnabled"] = v.followYouEnabled;
    j["followUpdatedAt"] = dateJson(v.followUpdatedAt);
    j["followUpdatedBy"] = v.followUpdatedBy;
    j["location"] = rawValue(v.location);
    put(j, "holderDeviceId", v.holderDeviceId);
    put(j, "travel", v.travel);
    put(j, "visit", v.visit);
    put(j, "note", v.note);
    putDate(j, "lastArrivedAt", v.lastArrivedAt);
    j["version"] = v.version;
    j["updatedBy"] = v.updatedBy;
    j["updatedAt"] = dateJson(v.updatedAt);
}

// The follow fields may be absent and the rest of the skin, place and version stamps may not,
// apart from lastArrivedAt. Fields are checked one by one and not against each other: a state
// marked traveling can arrive without a travel. That is why beginTravel and recallDeparture test
// both.
void from_json(const json& j, PetState& v) {
    requireObject(j);
    PetState out;
    out.activeSkinId = required(j, "activeSkinId", asString);
    out.skinUpdatedAt = required(j, "skinUpdatedAt", asWholeMillisDate);
    out.skinUpdatedBy = required(j, "skinUpdatedBy", asString);
    // Without follow fields the switch is on, with stamp 0 and no author. The reader of
    // PetPresence recognizes exactly that stamp and author as "never set", so these defaults and
    // its test must change together.
    out.followYouEnabled = optional(j, "followYouEnabled", asBool).value_or(true);
    out.followUpdatedAt =
        optional(j, "followUpdatedAt", asWholeMillisDate).value_or(PresenceDate::fromMillis(0));
    out.followUpdatedBy = optional(j, "followUpdatedBy", asString).value_or(std::string());
    out.location = required(j, "location", asEnum<PetLocation>);
    out.holderDeviceId = optional(j, "holderDeviceId", asString);
    out.travel = optional(j, "travel", asValue<PetTravel>);
    out.visit = optional(j, "visit", asValue<PetVisit>);
    out.note = optional(j, "note", asValue<PetAwayNote>);
    out.lastArrivedAt = optional(j, "lastArrivedAt", asWholeMillisDate);
    // Any 64-bit value is accepted, including the largest, which markMoved then leaves as it is.
    out.version = required(j, "version", asInt64);
    out.updatedBy = required(j, "updatedBy", asString);
    out.updatedAt = required(j, "updatedAt", asWholeMillisDate);
    v = std::move(out);
}

// ---------------------------------------------------------------- RegisteredDevice

void to_json(json& j, const RegisteredDevice& v) {
    j = json::object();
    j["deviceId"] = v.deviceId;
    j["kind"] = rawValue(v.kind);
    j["name"] = v.name;
    put(j, "pushToken", v.pushToken);
    j["hasPushToken"] = v.hasPushToken;
    j["lastActiveAt"] = dateJson(v.lastActiveAt);
    j["activeScore"] = v.activeScore;
    putDate(j, "seenAt", v.seenAt);
}

void from_json(const json& j, RegisteredDevice& v) {
    requireObject(j);
    RegisteredDevice out;
    out.deviceId = required(j, "deviceId", asString);
    out.kind = required(j, "kind", asEnum<PetDeviceKind>);
    out.name = required(j, "name", asString);
    out.pushToken = optional(j, "pushToken", asString);
    // When the flag is absent it follows from the token: a token gives true, none gives false. A
    // flag that is present wins, so a device can be marked as having a token without the token
    // itself being sent.
    out.hasPushToken = optional(j, "hasPushToken", asBool).value_or(out.pushToken.has_value());
    out.lastActiveAt = required(j, "lastActiveAt", asWholeMillisDate);
    // Holds the score to 0 through kMaxActiveScore whatever a peer sends: -5 becomes 0, and an
    // absent score is 0 too. Scores decide follow claims, so an unbounded one could outrank the
    // other devices.
    out.activeScore = std::clamp<std::int64_t>(optional(j, "activeScore", asInt64).value_or(0), 0,
                                               DeviceRegistry::kMaxActiveScore);
    out.seenAt = optional(j, "seenAt", asWholeMillisDate);
    v = std::move(out);
}

// ---------------------------------------------------------------- DeviceRegistry

void to_json(json& j, const DeviceRegistry& v) {
    j = json::object();
    j["devices"] = v.devices;
}

void from_json(const json& j, DeviceRegistry& v) {
    requireObject(j);
    DeviceRegistry out;
    // The key is required, so an empty registry has to be written as an empty list; an object
    // without it is an error.
    out.devices = required(j, "devices", asArray<RegisteredDevice>);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetEventPayload

void to_json(json& j, const PetEventPayload& v) {
    // All the fields are optional, so without this line a payload that sets none could stay null,
    // which the reader's requireObject is there to refuse.
    j = json::object();
    putEnum(j, "from", v.from);
    putEnum(j, "to", v.to);
    putEnum(j, "reason", v.reason);
    put(j, "skinId", v.skinId);
    put(j, "reps", v.reps);
    if (v.quality) {
        // JSON has no form for NaN or infinity, and nlohmann would print null in their place.
        // Throwing keeps the value from being lost unnoticed.
        if (!std::isfinite(*v.quality)) throw PresenceEncodingError(PresenceEncodeError{"quality"});
        j["quality"] = *v.quality;
    }
    put(j, "snack", v.snack);
    put(j, "toy", v.toy);
    put(j, "durationSec", v.durationSec);
    put(j, "friendId", v.friendId);
    put(j, "friendName", v.friendName);
    put(j, "version", v.version);
    put(j, "note", v.note);
    put(j, "ml", v.ml);
    put(j, "drinkSource", v.drinkSource);
}

// An empty object is a valid payload. Which fields belong to which event type is not checked here,
// so code that uses an event must allow for a field being absent.
void from_json(const json& j, PetEventPayload& v) {
    requireObject(j);
    PetEventPayload out;
    out.from = optional(j, "from", asEnum<PetDeviceKind>);
    out.to = optional(j, "to", asEnum<PetLocation>);
    out.reason = optional(j, "reason", asEnum<PetTravelReason>);
    out.skinId = optional(j, "skinId", asString);
    out.reps = optional(j, "reps", asInt64);
    out.quality = optional(j, "quality", asDouble);
    out.snack = optional(j, "snack", asString);
    out.toy = optional(j, "toy", asString);
    out.durationSec = optional(j, "durationSec", asInt64);
    out.friendId = optional(j, "friendId", asString);
    out.friendName = optional(j, "friendName", asString);
    out.version = optional(j, "version", asInt64);
    out.note = optional(j, "note", asString);
    out.ml = optional(j, "ml", asInt64);
    out.drinkSource = optional(j, "drinkSource", asString);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetEvent

void to_json(json& j, const PetEvent& v) {
    j = json::object();
    put(j, "seq", v.seq);
    j["id"] = v.id;
    j["type"] = rawValue(v.type);
    j["deviceId"] = v.deviceId;
    j["at"] = dateJson(v.at);
    // The payload can throw over its quality, so it is encoded inside writing, which knows the
    // name of this step for the error path.
    writing("payload", [&] { j["payload"] = encoded(v.payload); });
}

// Stricter than the list reader: a single event of unknown type cannot be skipped, so it is an
// error and v is left alone.
void from_json(const json& j, PetEvent& v) {
    bool typeKnown = false;
    PetEvent out = readEventIgnoringType(j, typeKnown);
    if (!typeKnown) {
        throw PresenceDecodingError(PresenceDecodeError{Kind::unknownEnumValue, "type"});
    }
    v = std::move(out);
}

// Events of unknown type are counted and left out, so a log from a build with more types can still
// be read. Any other fault ends the whole reading. Three events with an unknown type in the middle
// give two events and a skip count of 1.
PetEventListReading readPetEventList(const json& j) {
    if (!j.is_array()) fail(Kind::wrongType);
    PetEventListReading reading;
    reading.events.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        // The index names the position in the input, not in reading.events, which falls behind
        // once an event has been skipped.
        within(std::to_string(i), [&] {
            bool typeKnown = false;
            PetEvent event = readEventIgnoringType(j[i], typeKnown);
            if (typeKnown) {
                reading.events.push_back(std::move(event));
            } else {
                ++reading.skippedUnknownTypes;
            }
        });
    }
    return reading;
}

// ---------------------------------------------------------------- PetEventLog

void to_json(json& j, const PetEventLog& v) {
    j = json::object();
    json events = json::array();
    for (std::size_t i = 0; i < v.events.size(); ++i) {
        // Each event is encoded under its own index, so a failure in the third one is reported at
        // events.2.
        writing("events." + std::to_string(i), [&] { events.push_back(encoded(v.events[i])); });
    }
    j["events"] = std::move(events);
    // Taken from a set, the ids are written in sorted order, and the same ids always give the same
    // array.
    j["pendingUploadIDs"] = v.pendingUploadIDs;
    j["lastSyncedSeq"] = v.lastSyncedSeq;
}

void from_json(const json& j, PetEventLog& v) {
    requireObject(j);
    PetEventLog out;
    // The skip count is dropped here, and skipped events are gone when the log is next written.
    // The pending ids are read separately, so an id in that set need not have an event in the
    // list.
    out.events = required(j, "events", [](const json& e) { return readPetEventList(e).events; });
    out.pendingUploadIDs = required(j, "pendingUploadIDs", [](const json& ids) {
        if (!ids.is_array()) fail(Kind::wrongType);
        std::set<std::string> set;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Repeated ids collapse into one, but each entry must still be a string.
            set.insert(within(std::to_string(i), [&] { return readString(ids[i]); }));
        }
        return set;
    });
    out.lastSyncedSeq = required(j, "lastSyncedSeq", asInt64);
    v = std::move(out);
}

// ---------------------------------------------------------------- PetPresence

void to_json(json& j, const PetPresence& v) {
    j = json::object();
    j["localDevice"] = v.localDevice;
    j["state"] = v.state;
    j["registry"] = v.registry;
    writing("eventLog", [&] { j["eventLog"] = encoded(v.eventLog); });
    // The switch is written a second time beside the state. On reading, this copy counts only if
    // the state has no follow stamp or author.
    j["followYouEnabled"] = v.state.followYouEnabled;
    putDate(j, "freshCallUntil", v.freshCallUntil);
    put(j, "retriedFreshCall", v.retriedFreshCall);
}

void from_json(const json& j, PetPresence& v) {
    requireObject(j);
    PetPresence out;
    out.localDevice = required(j, "localDevice", asValue<RegisteredDevice>);
    out.state = required(j, "state", asValue<PetState>);
    out.registry = required(j, "registry", asValue<DeviceRegistry>);
    out.eventLog = required(j, "eventLog", asValue<PetEventLog>);
    out.freshCallUntil = optional(j, "freshCallUntil", asDate);
    out.retriedFreshCall = optional(j, "retriedFreshCall", asBool);

    // Older caches kept the follow switch beside the state; it counts only for a state that
    // carries no follow stamp of its own.
    const auto cachedFollow = optional(j, "followYouEnabled", asBool);
    // Needs the state and the local device, so it comes after both are read. Both signs must hold,
    // stamp 0 and no author; a state that has either keeps its own switch.
    if (cachedFollow && epochMilliseconds(out.state.followUpdatedAt) == 0 &&
        out.state.followUpdatedBy.empty()) {
        out.state.followYouEnabled = *cachedFollow;
        if (!*cachedFollow) {
            // A cached "off" gets the smallest stamp above 0 and this device as its author, so it
            // no longer looks unset. Written out and read again, its stamp is 1, the test above
            // fails and the state's own value stands. A cached "on" equals the default and needs
            // no stamp.
            out.state.followUpdatedAt = PresenceDate::fromMillis(1);
            out.state.followUpdatedBy = out.localDevice.deviceId;
        }
    }
    v = std::move(out);
}

// ---------------------------------------------------------------- PresenceWidgetSnapshot

void to_json(json& j, const PresenceWidgetSnapshot& v) {
    j = json::object();
    j["isHere"] = v.isHere;
    j["placeMarkLabel"] = v.placeMarkLabel;
    j["location"] = rawValue(v.location);
    j["activeSkinId"] = v.activeSkinId;
    put(j, "awayNoteText", v.awayNoteText);
    j["mood"] = rawValue(v.mood);
    j["version"] = v.version;
    j["updatedAt"] = dateJson(v.updatedAt);
}

void from_json(const json& j, PresenceWidgetSnapshot& v) {
    requireObject(j);
    PresenceWidgetSnapshot out;
    out.isHere = required(j, "isHere", asBool);
    out.placeMarkLabel = required(j, "placeMarkLabel", asString);
    out.location = required(j, "location", asEnum<PetLocation>);
    out.activeSkinId = required(j, "activeSkinId", asString);
    out.awayNoteText = optional(j, "awayNoteText", asString);
    out.mood = required(j, "mood", asEnum<PetDerivedMood>);
    out.version = required(j, "version", asInt64);
    // Keeps a fraction if one was sent, unlike updatedAt in PetState, which is rounded on reading.
    out.updatedAt = required(j, "updatedAt", asDate);
    v = std::move(out);
}

// ---------------------------------------------------------------- entry points

template <class T>
std::expected<T, PresenceDecodeError> decodePresenceValue(const json& j) noexcept {
    // PresenceDecodingError is itself a std::exception, so it must be caught first or its path and
    // kind would be lost. The function is noexcept, so an exception that passed both handlers
    // would end the program.
    try {
        T value{};
        from_json(j, value);
        return value;
    } catch (const PresenceDecodingError& e) {
        return std::unexpected(e.error());
    } catch (const std::exception&) {
        // Only allocation can get here; a value that cannot be held does not decode.
        return std::unexpected(PresenceDecodeError{Kind::outOfRange, ""});
    }
}

template <class T>
std::expected<json, PresenceEncodeError> encodePresenceValue(const T& value) noexcept {
    try {
        json j;
        to_json(j, value);
        return j;
    } catch (const PresenceEncodingError& e) {
        return std::unexpected(e.error());
    } catch (const std::exception&) {
        // An empty path marks a failure that belongs to no field, such as running out of memory.
        return std::unexpected(PresenceEncodeError{""});
    }
}

std::expected<PetEventListReading, PresenceDecodeError> decodePetEventList(const json& j) noexcept {
    // Returns the skip count along with the events, which reading a PetEventLog does not.
    try {
        return readPetEventList(j);
    } catch (const PresenceDecodingError& e) {
        return std::unexpected(e.error());
    } catch (const std::exception&) {
        return std::unexpected(PresenceDecodeError{Kind::outOfRange, ""});
    }
}

// Other source files see only the declarations of the two templates, so a type missing from the
// list below compiles there but fails to link. A new type needs its to_json, its from_json and a
// line here.
#define NAPPAW_PRESENCE_JSON(T)                                                             \
    template std::expected<T, PresenceDecodeError> decodePresenceValue<T>(const json&) noexcept; \
    template std::expected<json, PresenceEncodeError> encodePresenceValue<T>(const T&) noexcept;

NAPPAW_PRESENCE_JSON(PetTravel)
NAPPAW_PRESENCE_JSON(PetVisit)
NAPPAW_PRESENCE_JSON(PetAwayNote)
NAPPAW_PRESENCE_JSON(PetState)
NAPPAW_PRESENCE_JSON(RegisteredDevice)
NAPPAW_PRESENCE_JSON(DeviceRegistry)
NAPPAW_PRESENCE_JSON(PetEventPayload)
NAPPAW_PRESENCE_JSON(PetEvent)
NAPPAW_PRESENCE_JSON(PetEventLog)
NAPPAW_PRESENCE_JSON(PetPresence)
NAPPAW_PRESENCE_JSON(PresenceWidgetSnapshot)

#undef NAPPAW_PRESENCE_JSON

}  // namespace nappaw
