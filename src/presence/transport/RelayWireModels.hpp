#pragma once
// What the presence relay and this device say to each other over HTTP: the
// request bodies we write and the answers we read, in JSON whose keys are the
// field names. Optional fields are left out when absent (never written as null,
// except a cleared push token); unknown keys are ignored on reading; dates are
// whole epoch milliseconds, read from any JSON number.
//
// Answers are outside input: decodeRelayBody never throws and refuses bodies
// over kRelayMaxMessageBytes, device lists over kRelayMaxDevices and event
// pages over kRelayMaxPageEvents. An event of a kind this build does not know
// is skipped, so the rest of a page still syncs; a state with an unknown value
// fails the whole answer.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "fish/wire/JsonDecodeError.hpp"
#include "presence/DeviceRegistry.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PetState.hpp"
#include "presence/PresenceDate.hpp"
#include "server/FriendsError.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

// Largest relay message read (HTTP answers and live socket messages alike).
inline constexpr std::size_t kRelayMaxMessageBytes = std::size_t{1} << 20;
// Most devices one account's list may hold.
inline constexpr std::size_t kRelayMaxDevices = 64;
// Most events one page of the event feed may hold.
inline constexpr std::size_t kRelayMaxPageEvents = 500;

// Whole milliseconds of `date` with the fraction dropped; 0 before 1970 (and
// for a date that is not finite); at most 2^60. The form of quietUntil and
// modifiedAt.
std::int64_t relayMillisInteger(PresenceDate date);

// The part of the reminder settings every device of the account shares.
struct SyncedReminderPreferences {
    bool sedentaryEnabled = true;
    std::int64_t sedentaryMinutes = 50;
    std::int64_t sleepStartMinute = 1320;
    std::int64_t sleepEndMinute = 480;
    bool strictMode = false;
    std::int64_t modifiedAt = 0;  // epoch ms; the newer copy wins

    // The copy this device sends: minutes clamped to what the relay accepts, an
    // unset sleep window sent as 22:00 to 08:00.
    static SyncedReminderPreferences fromSettings(const ReminderSettings& settings);

    friend bool operator==(const SyncedReminderPreferences&, const SyncedReminderPreferences&) = default;
};

// The local settings with a received copy applied, when that copy is newer than
// them (nullopt: nothing to save). Only the shared fields change; the sedentary
// minutes are clamped to 15...240 and the sleep minutes to 0...1439. Both stamps
// count as at most nowMillis + 300 s, and the applied copy keeps that capped stamp.
std::optional<ReminderSettings> applyingRemote(const ReminderSettings& local,
                                               const SyncedReminderPreferences& received, std::int64_t nowMillis);

// ---------------------------------------------------------------- answers

struct SyncedRemindersResponse {
    std::optional<std::int64_t> quietUntil;  // epoch ms; below 1 is no quiet period
    std::optional<SyncedReminderPreferences> reminders;
    friend bool operator==(const SyncedRemindersResponse&, const SyncedRemindersResponse&) = default;
};

struct PetSyncSnapshot {
    PetState state;
    std::vector<RegisteredDevice> devices;  // in the relay's order
    std::optional<std::int64_t> quietUntil;
    std::optional<SyncedReminderPreferences> reminders;
    friend bool operator==(const PetSyncSnapshot&, const PetSyncSnapshot&) = default;
};

struct PetPushResponse {
    PetState state;
    bool applied = false;
    bool conflict = false;
    friend bool operator==(const PetPushResponse&, const PetPushResponse&) = default;
};

struct PetIntentResponse {
    PetState state;
    bool applied = false;
    std::optional<std::string> reason;
    friend bool operator==(const PetIntentResponse&, const PetIntentResponse&) = default;
};

struct PetEventsPushResponse {
    std::int64_t accepted = 0;
    std::int64_t duplicates = 0;
    std::int64_t next = 0;
    friend bool operator==(const PetEventsPushResponse&, const PetEventsPushResponse&) = default;
};

struct PetEventsPage {
    std::vector<PetEvent> events;  // events of unknown kinds already left out
    std::int64_t next = 0;
    friend bool operator==(const PetEventsPage&, const PetEventsPage&) = default;
};

struct DeviceUpsertResponse {
    RegisteredDevice device;
    PetState petState;
    friend bool operator==(const DeviceUpsertResponse&, const DeviceUpsertResponse&) = default;
};

struct DeviceRemoveResponse {
    bool removed = false;
    PetState petState;
    friend bool operator==(const DeviceRemoveResponse&, const DeviceRemoveResponse&) = default;
};

// The body of an answer outside 200...299.
struct ServerError {
    std::string error;
};

// The answer to redeeming a pairing code: the sealed bundle.
struct PairCodeOut {
    std::string sealed;
};

// The answer to claiming a pairing link.
struct PairLinkOut {
    std::string owner;
    std::string deviceId;
};

// ---------------------------------------------------------------- request
// bodies

// Device registration that sets the push token, or clears it (pushToken
// nullopt: null).
struct BodyWithToken {
    PetDeviceKind kind = PetDeviceKind::mac;
    std::string name;
    std::optional<std::string> pushToken;
    PresenceDate lastActiveAt;
    std::int64_t activeScore = 0;
    bool rejoin = false;  // written only when true
};

// Device registration that leaves the relay's push token as it is (no pushToken
// key).
struct BodyKeepToken {
    PetDeviceKind kind = PetDeviceKind::mac;
    std::string name;
    PresenceDate lastActiveAt;
    std::int64_t activeScore = 0;
    bool rejoin = false;  // written only when true
};

using DeviceRegistrationBody = std::variant<BodyWithToken, BodyKeepToken>;

// The registration body for `device`: a request signed with the device key
// never touches the token, nor does one that does not clear it for a device
// without a token.
DeviceRegistrationBody makeDeviceRegistrationBody(const RegisteredDevice& device, bool signedWithDeviceKey,
                                                  bool clearPushToken, bool rejoin);

struct BodyReminders {
    std::optional<std::int64_t> quietUntil;  // 0 ends a quiet period
    std::optional<SyncedReminderPreferences> reminders;
};

struct BodyPetState {
    PetState state;
    std::string deviceId;
    bool notifyTarget = false;
};

// "call", "arrive", "leave", "setFollow" and "setSkin".
struct BodyIntent {
    std::string intent;
    std::string deviceId;
    std::optional<std::string> reason;
    std::optional<bool> enabled;
    std::optional<std::string> skinId;
};

// "hold", "depart" and "cancel".
struct BodyHoldIntent {
    std::string intent;
    std::string deviceId;
};

// One event as uploaded: the event without its sequence number.
struct WireEvent {
    std::string id;
    PetEventType type = PetEventType::moved;
    std::string deviceId;
    PresenceDate at;
    PetEventPayload payload;
};

struct BodyEvents {
    std::vector<WireEvent> events;
};

// One wire event per event, in order, none dropped.
std::vector<WireEvent> makeWireEvents(const std::vector<PetEvent>& events);

// ---------------------------------------------------------------- coding

// Compact JSON in the tables' key order. Fails only for text that is not UTF-8
// or a payload number that is not finite.
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyWithToken& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyKeepToken& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const DeviceRegistrationBody& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyReminders& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyPetState& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyIntent& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyHoldIntent& body);
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyEvents& body);
// The answers and the shared preferences write too (tests, fakes of the relay).
template <class T>
std::expected<std::string, JsonEncodeError> encodeRelayValue(const T& value);

// Reads one answer. T is a response type, SyncedReminderPreferences,
// ServerError, PairCodeOut or PairLinkOut. The error names the faulty key path,
// never its content.
template <class T>
std::expected<T, JsonDecodeError> decodeRelayBody(std::string_view bytes) noexcept;
// The same for a value already parsed (from a live message).
template <class T>
std::expected<T, JsonDecodeError> decodeRelayValue(const nlohmann::json& json) noexcept;

// The relay's error code from the body of a failed answer; "unknown" when it
// has none.
std::string relayErrorCode(std::string_view body);

// The throwing forms (PresenceDecodingError), for readers that embed these
// values.
void to_json(nlohmann::json& json, const SyncedReminderPreferences& value);
void from_json(const nlohmann::json& json, SyncedReminderPreferences& value);
void to_json(nlohmann::json& json, const SyncedRemindersResponse& value);
void from_json(const nlohmann::json& json, SyncedRemindersResponse& value);
void to_json(nlohmann::json& json, const PetSyncSnapshot& value);
void from_json(const nlohmann::json& json, PetSyncSnapshot& value);
void to_json(nlohmann::json& json, const PetPushResponse& value);
void from_json(const nlohmann::json& json, PetPushResponse& value);
void to_json(nlohmann::json& json, const PetIntentResponse& value);
void from_json(const nlohmann::json& json, PetIntentResponse& value);
void to_json(nlohmann::json& json, const PetEventsPushResponse& value);
void from_json(const nlohmann::json& json, PetEventsPushResponse& value);
void to_json(nlohmann::json& json, const PetEventsPage& value);
void from_json(const nlohmann::json& json, PetEventsPage& value);
void to_json(nlohmann::json& json, const DeviceUpsertResponse& value);
void from_json(const nlohmann::json& json, DeviceUpsertResponse& value);
void to_json(nlohmann::json& json, const DeviceRemoveResponse& value);
void from_json(const nlohmann::json& json, DeviceRemoveResponse& value);
void from_json(const nlohmann::json& json, ServerError& value);
void from_json(const nlohmann::json& json, PairCodeOut& value);
void from_json(const nlohmann::json& json, PairLinkOut& value);

}  // namespace nappaw
