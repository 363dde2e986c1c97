#pragma once
// The one JSON form of the presence values, shared with the relay, the live socket,
// same-network peers, the presence cache and the widgets. Dates are whole epoch
// milliseconds; absent optionals are left out, never written as null.
//
// Outside input goes through decodePresenceValue, which never throws. The to_json and
// from_json overloads let other wire models embed these values; from_json throws
// PresenceDecodingError and to_json throws PresenceEncodingError. Call to_json(json&, value)
// directly for values that carry events: json's converting constructor leaks when the
// conversion throws.
#include <cstddef>
#include <expected>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "presence/DeviceRegistry.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PetEventLog.hpp"
#include "presence/PetPresence.hpp"
#include "presence/PetState.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"

namespace nappaw {

struct PresenceDecodeError {
    enum class Kind {
        missingKey,        // a required key is missing or null
        wrongType,         // a value of the wrong JSON type
        unknownEnumValue,  // a string this build does not know
        outOfRange,        // an integer that does not fit 64 bits
    };
    Kind kind = Kind::wrongType;
    // Where, as keys and indexes joined by "." (for example "state.travel.reason").
    std::string path;

    std::string description() const;
    friend bool operator==(const PresenceDecodeError&, const PresenceDecodeError&) = default;
};

struct PresenceEncodeError {
    // The field that has no JSON form (a payload quality that is not finite).
    std::string path;
    friend bool operator==(const PresenceEncodeError&, const PresenceEncodeError&) = default;
};

class PresenceDecodingError : public std::runtime_error {
public:
    explicit PresenceDecodingError(PresenceDecodeError error);
    const PresenceDecodeError& error() const { return error_; }

private:
    PresenceDecodeError error_;
};

class PresenceEncodingError : public std::runtime_error {
public:
    explicit PresenceEncodingError(PresenceEncodeError error);
    const PresenceEncodeError& error() const { return error_; }

private:
    PresenceEncodeError error_;
};

// Reading and writing of one value; instantiated for every type below.
template <class T>
std::expected<T, PresenceDecodeError> decodePresenceValue(const nlohmann::json& json) noexcept;
template <class T>
std::expected<nlohmann::json, PresenceEncodeError> encodePresenceValue(const T& value) noexcept;

// A list of events from a newer peer may hold kinds this build does not know: those are
// skipped so the rest of the log still syncs. Any other fault fails the whole list.
struct PetEventListReading {
    std::vector<PetEvent> events;
    std::size_t skippedUnknownTypes = 0;
};
std::expected<PetEventListReading, PresenceDecodeError> decodePetEventList(
    const nlohmann::json& json) noexcept;
// The throwing form, for wire models that embed an event list.
PetEventListReading readPetEventList(const nlohmann::json& json);

void to_json(nlohmann::json& json, const PetTravel& value);
void from_json(const nlohmann::json& json, PetTravel& value);
void to_json(nlohmann::json& json, const PetVisit& value);
void from_json(const nlohmann::json& json, PetVisit& value);
void to_json(nlohmann::json& json, const PetAwayNote& value);
void from_json(const nlohmann::json& json, PetAwayNote& value);
void to_json(nlohmann::json& json, const PetState& value);
void from_json(const nlohmann::json& json, PetState& value);
void to_json(nlohmann::json& json, const RegisteredDevice& value);
void from_json(const nlohmann::json& json, RegisteredDevice& value);
void to_json(nlohmann::json& json, const DeviceRegistry& value);
void from_json(const nlohmann::json& json, DeviceRegistry& value);
void to_json(nlohmann::json& json, const PetEventPayload& value);
void from_json(const nlohmann::json& json, PetEventPayload& value);
void to_json(nlohmann::json& json, const PetEvent& value);
void from_json(const nlohmann::json& json, PetEvent& value);
void to_json(nlohmann::json& json, const PetEventLog& value);
void from_json(const nlohmann::json& json, PetEventLog& value);
void to_json(nlohmann::json& json, const PetPresence& value);
void from_json(const nlohmann::json& json, PetPresence& value);
void to_json(nlohmann::json& json, const PresenceWidgetSnapshot& value);
void from_json(const nlohmann::json& json, PresenceWidgetSnapshot& value);

}  // namespace nappaw
