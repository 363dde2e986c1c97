/*
 * Translates between the relay's JSON and the wire structs, in both directions. A request body
 * passes through its bodyJson overload and then dumped, which turns exceptions into
 * JsonEncodeError. An answer enters at decodeRelayBody, which checks size and syntax, then
 * decodeRelayValue runs the type's from_json, whose exceptions become JsonDecodeError. For the
 * shared reminder settings, fromSettings makes the copy to send and applyingRemote decides whether
 * a received copy replaces the local one. Nothing here keeps state between calls.
 */
#include "presence/transport/RelayWireModels.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/JsonRead.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/PresenceJsonReading.hpp"
#include "wellness/Saturating.hpp"

namespace nappaw {

using nlohmann::json;
using Kind = PresenceDecodeError::Kind;

namespace {

using namespace presence_json;

// Bounds in minutes, applied to the copy sent and to the copy received alike: 5 becomes 15 and 600
// becomes 240.
constexpr std::int64_t kMinSedentaryMinutes = 15;
constexpr std::int64_t kMaxSedentaryMinutes = 240;
// Minutes count from 0 at midnight, so 23:59 is 23 * 60 + 59 = 1439.
constexpr std::int64_t kLastMinuteOfDay = 1439;
constexpr std::int64_t kUnsetSleepStart = 1320;  // 22:00
constexpr std::int64_t kUnsetSleepEnd = 480;     // 08:00

// Reads a whole number that fits in 64 bits. When jsonIntegralValue gives none, the kind of
// failure depends on the fraction: 1.5 is wrongType, while 1e30 has no fraction and is simply too
// large, so it is outOfRange.
const auto asInt64 = [](const json& j) {
    if (!j.is_number()) fail(Kind::wrongType);
    const auto value = jsonIntegralValue(j);
    if (!value)
        fail(j.is_number_float() && std::trunc(j.get<double>()) != j.get<double>() ? Kind::wrongType
                                                                                   : Kind::outOfRange);
    return *value;
};

// An array of at most `limit` elements, refused before any element is read.
const json& boundedArray(const json& j, std::size_t limit) {
    if (!j.is_array()) fail(Kind::wrongType);
    if (j.size() > limit) fail(Kind::outOfRange);
    return j;
}

// The limit is inclusive: 64 devices are read, 65 fail the answer that contains them.
std::vector<RegisteredDevice> readDevices(const json& j) {
    return readArray<RegisteredDevice>(boundedArray(j, kRelayMaxDevices));
}

// Keeps a key order of the tables: nlohmann's default object sorts its keys.
using ordered = nlohmann::ordered_json;

// Converts by writing the value as text and parsing it again. dump throws on text that is not
// UTF-8, so this is called from builders that run inside dumped, which catches it.
ordered ordered_from(const json& j) { return ordered::parse(j.dump()); }

}  // namespace

// ---------------------------------------------------------------- millisecond
// integers

std::int64_t relayMillisInteger(PresenceDate date) {
    // Seconds to milliseconds, with the fraction cut off at the end: 1.2345 s becomes 1234.5 and
    // then 1234.
    const double millis = date.secondsSince1970 * 1000.0;
    // Positive infinity is caught here too and gives 0, not the upper limit.
    if (!std::isfinite(millis) || millis < 0) return 0;
    const double limit = static_cast<double>(kPresenceMillisLimit);
    // Compared as a double before the cast below, because converting a double that does not fit in
    // int64 is undefined behaviour.
    if (millis >= limit) return kPresenceMillisLimit;
    return static_cast<std::int64_t>(std::trunc(millis));
}

// ---------------------------------------------------------------- shared
// reminders

SyncedReminderPreferences SyncedReminderPreferences::fromSettings(const ReminderSettings& settings) {
    SyncedReminderPreferences out;
    out.sedentaryEnabled = settings.sedentaryEnabled;
    out.sedentaryMinutes = std::clamp(settings.sedentaryMinutes, kMinSedentaryMinutes, kMaxSedentaryMinutes);
    // The wire struct has no way to say that the window is unset, so the defaults stand in for it.
    // A device that applies this copy stores 1320 and 480 as an ordinary window.
    if (!settings.sleepHours.isSet()) {
        out.sleepStartMinute = kUnsetSleepStart;
        out.sleepEndMinute = kUnsetSleepEnd;
    } else {
        // Each end is clamped by itself and the two are not put in order: a start of 1320 with an
        // end of 480 is a window across midnight.
        out.sleepStartMinute = std::clamp<std::int64_t>(settings.sleepHours.startMinute, 0, kLastMinuteOfDay);
        out.sleepEndMinute = std::clamp<std::int64_t>(settings.sleepHours.endMinute, 0, kLastMinuteOfDay);
    }
    out.strictMode = settings.strictMode;
    // Keeps the stamp within the range relayMillisInteger also yields, so a negative local stamp
    // goes out as 0.
    out.modifiedAt = std::clamp<std::int64_t>(settings.modifiedAt, 0, kPresenceMillisLimit);
    return out;
}

std::optional<ReminderSettings> applyingRemote(const ReminderSettings& local,
                                               const SyncedReminderPreferences& received, std::int64_t nowMillis) {
    // A clock set ahead on another device (or a relay's) must not let its copy win for
    // good, nor leave this computer's stamp where no later edit can pass it.
    const std::int64_t cap =
        std::clamp<std::int64_t>(saturatingAdd(nowMillis, ReminderSettings::kFutureStampCapMillis), 0,
                                 kPresenceMillisLimit);
    // With nowMillis at 1000000 the cap is 1300000. A local stamp of 1200000 stays as it is, and a
    // received stamp of 9000000 counts as 1300000, so the received copy wins and is saved with
    // 1300000.
    const std::int64_t localStamp = std::clamp<std::int64_t>(local.modifiedAt, 0, cap);
    // Needs no lower bound: localStamp is at least 0, so a negative received stamp loses the
    // comparison that follows.
    const std::int64_t receivedStamp = std::min(received.modifiedAt, cap);
    // A tie keeps the local settings. This device's own copy coming back with its stamp unchanged
    // therefore causes no save.
    if (receivedStamp <= localStamp) return std::nullopt;
    ReminderSettings out = local;
    out.sedentaryEnabled = received.sedentaryEnabled;
    out.sedentaryMinutes = std::clamp(received.sedentaryMinutes, kMinSedentaryMinutes, kMaxSedentaryMinutes);
    // A window past the end of the day would never match a minute of the day,
    // which silently ends the quiet nights; a peer's bad minutes are brought into
    // the day.
    out.sleepHours.startMinute = std::clamp<std::int64_t>(received.sleepStartMinute, 0, kLastMinuteOfDay);
    out.sleepHours.endMinute = std::clamp<std::int64_t>(received.sleepEndMinute, 0, kLastMinuteOfDay);
    out.strictMode = received.strictMode;
    // Stores the capped stamp, not the received one, so an edit made here after the cap's time can
    // still be newer.
    out.modifiedAt = receivedStamp;
    return out;
}

void to_json(json& j, const SyncedReminderPreferences& v) {
    j = json::object();
    j["sedentaryEnabled"] = v.sedentaryEnabled;
    j["sedentaryMinutes"] = v.sedentaryMinutes;
    j["sleepStartMinute"] = v.sleepStartMinute;
    j["sleepEndMinute"] = v.sleepEndMinute;
    j["strictMode"] = v.strictMode;
    j["modifiedAt"] = v.modifiedAt;
}

void from_json(const json& j, SyncedReminderPreferences& v) {
    requireObject(j);
    // Fields are read into a local value and assigned at the end, so a missing or mistyped field
    // throws and leaves v as it was. The larger readers below follow the same pattern.
    SyncedReminderPreferences out;
    out.sedentaryEnabled = required(j, "sedentaryEnabled", asBool);
    // Checked for type only, not for range. Out-of-range minutes and stamps pass through here and
    // are clamped in applyingRemote.
    out.sedentaryMinutes = required(j, "sedentaryMinutes", asInt64);
    out.sleepStartMinute = required(j, "sleepStartMinute", asInt64);
    out.sleepEndMinute = required(j, "sleepEndMinute", asInt64);
    out.strictMode = required(j, "strictMode", asBool);
    out.modifiedAt = required(j, "modifiedAt", asInt64);
    v = out;
}

// ---------------------------------------------------------------- answers

void to_json(json& j, const SyncedRemindersResponse& v) {
    j = json::object();
    put(j, "quietUntil", v.quietUntil);
    if (v.reminders) j["reminders"] = encoded(*v.reminders);
}

void from_json(const json& j, SyncedRemindersResponse& v) {
    requireObject(j);
    SyncedRemindersResponse out;
    // Taken as read: a 0 from the relay stays 0 and is distinct from a missing key, which gives
    // nullopt.
    out.quietUntil = optional(j, "quietUntil", asInt64);
    out.reminders = optional(j, "reminders", asValue<SyncedReminderPreferences>);
    v = out;
}

void to_json(json& j, const PetSyncSnapshot& v) {
    j = json::object();
    j["state"] = encoded(v.state);
    json devices = json::array();
    for (const auto& device : v.devices) devices.push_back(encoded(device));
    j["devices"] = std::move(devices);
    put(j, "quietUntil", v.quietUntil);
    if (v.reminders) j["reminders"] = encoded(*v.reminders);
}

void from_json(const json& j, PetSyncSnapshot& v) {
    requireObject(j);
    PetSyncSnapshot out;
    // The state and the device list must both be present, or the whole snapshot fails. The two
    // reminder fields below may be missing.
    out.state = required(j, "state", asValue<PetState>);
    out.devices = required(j, "devices", readDevices);
    out.quietUntil = optional(j, "quietUntil", asInt64);
    out.reminders = optional(j, "reminders", asValue<SyncedReminderPreferences>);
    v = std::move(out);
}

void to_json(json& j, const PetPushResponse& v) {
    j = json::object();
    j["state"] = encoded(v.state);
    j["applied"] = v.applied;
    j["conflict"] = v.conflict;
}

void from_json(const json& j, PetPushResponse& v) {
    requireObject(j);
    PetPushResponse out;
    out.state = required(j, "state", asValue<PetState>);
    // Both flags are required and read independently; nothing here checks that they agree with
    // each other.
    out.applied = required(j, "applied", asBool);
    out.conflict = required(j, "conflict", asBool);
    v = std::move(out);
}

void to_json(json& j, const PetIntentResponse& v) {
    j = json::object();
    j["state"] = encoded(v.state);
    j["applied"] = v.applied;
    put(j, "reason", v.reason);
}

void from_json(const json& j, PetIntentResponse& v) {
    requireObject(j);
    PetIntentResponse out;
    out.state = required(j, "state", asValue<PetState>);
    out.applied = required(j, "applied", asBool);
    // Only the reason may be missing; a response without state or applied is refused.
    out.reason = optional(j, "reason", asString);
    v = std::move(out);
}

void to_json(json& j, const PetEventsPushResponse& v) {
    j = json::object();
    j["accepted"] = v.accepted;
    j["duplicates"] = v.duplicates;
    j["next"] = v.next;
}

void from_json(const json& j, PetEventsPushResponse& v) {
    requireObject(j);
    PetEventsPushResponse out;
    // Plain integers with no sign or consistency check, so a caller sees exactly what the relay
    // reported.
    out.accepted = required(j, "accepted", asInt64);
    out.duplicates = required(j, "duplicates", asInt64);
    out.next = required(j, "next", asInt64);
    v = out;
}

void to_json(json& j, const PetEventsPage& v) {
    j = json::object();
    json events = json::array();
    for (const auto& event : v.events) events.push_back(encoded(event));
    j["events"] = std::move(events);
    j["next"] = v.next;
}

void from_json(const json& j, PetEventsPage& v) {
    requireObject(j);
    PetEventsPage out;
    // The limit counts entries as received, before unknown kinds are dropped. A page of 500 with 3
    // unknown kinds yields 497 events, while a page of 501 fails even if some of its entries would
    // have been skipped.
    out.events = required(j, "events", [](const json& events) {
        boundedArray(events, kRelayMaxPageEvents);
        return readPetEventList(events).events;
    });
    // Taken from the relay instead of being worked out from the events, so a page whose events
    // were all skipped still carries its position.
    out.next = required(j, "next", asInt64);
    v = std::move(out);
}

void to_json(json& j, const DeviceUpsertResponse& v) {
    j = json::object();
    j["device"] = encoded(v.device);
    j["petState"] = encoded(v.petState);
}

void from_json(const json& j, DeviceUpsertResponse& v) {
    requireObject(j);
    DeviceUpsertResponse out;
    // Device and pet state are both required; one without the other throws and the registration
    // counts as undecodable.
    out.device = required(j, "device", asValue<RegisteredDevice>);
    out.petState = required(j, "petState", asValue<PetState>);
    v = std::move(out);
}

void to_json(json& j, const DeviceRemoveResponse& v) {
    j = json::object();
    j["removed"] = v.removed;
    j["petState"] = encoded(v.petState);
}

void from_json(const json& j, DeviceRemoveResponse& v) {
    requireObject(j);
    DeviceRemoveResponse out;
    // A false here is a valid answer, not a failure: the pet state is still read and returned with
    // it.
    out.removed = required(j, "removed", asBool);
    out.petState = required(j, "petState", asValue<PetState>);
    v = std::move(out);
}

void from_json(const json& j, ServerError& v) {
    requireObject(j);
    // With a single field no temporary is needed, since required throws before the assignment
    // happens.
    v.error = required(j, "error", asString);
}

void from_json(const json& j, PairCodeOut& v) {
    requireObject(j);
    v.sealed = required(j, "sealed", asString);
}

void from_json(const json& j, PairLinkOut& v) {
    requireObject(j);
    // Two fields, so a temporary again: a missing deviceId must not leave v with a new owner
    // beside its old device.
    PairLinkOut out;
    out.owner = required(j, "owner", asString);
    out.deviceId = required(j, "deviceId", asString);
    v = std::move(out);
}

// ---------------------------------------------------------------- request
// bodies

DeviceRegistrationBody makeDeviceRegistrationBody(const RegisteredDevice& device, bool signedWithDeviceKey,
                                                  bool clearPushToken, bool rejoin) {
    // Signing with the device key outranks clearPushToken: such a request leaves the key out even
    // when clearing was asked for. For a device without a token the key is also left out, because
    // sending null would clear the token the relay holds.
    if (signedWithDeviceKey || (!clearPushToken && !device.pushToken)) {
        return BodyKeepToken{device.kind, device.name, device.lastActiveAt, device.activeScore, rejoin};
    }
    // Reached only without the device key, and either to clear the token or to set one. Clearing
    // wins over a token the device still has, and the nullopt is written as null.
    return BodyWithToken{
        device.kind,         device.name,        clearPushToken ? std::nullopt : device.pushToken,
        device.lastActiveAt, device.activeScore, rejoin};
}

std::vector<WireEvent> makeWireEvents(const std::vector<PetEvent>& events) {
    std::vector<WireEvent> wire;
    wire.reserve(events.size());
    for (const auto& event : events) {
        // Copies the fields, so the caller's events stay intact and can be sent again.
        wire.push_back(WireEvent{event.id, event.type, event.deviceId, event.at, event.payload});
    }
    return wire;
}

namespace {

// Bodies are built as ordered objects so the keys go out in the tables' order.
ordered bodyJson(const SyncedReminderPreferences& v) {
    // Writes the same keys as to_json for this type, which serves the answers. A field added to
    // one belongs in the other and in from_json.
    ordered j = ordered::object();
    j["sedentaryEnabled"] = v.sedentaryEnabled;
    j["sedentaryMinutes"] = v.sedentaryMinutes;
    j["sleepStartMinute"] = v.sleepStartMinute;
    j["sleepEndMinute"] = v.sleepEndMinute;
    j["strictMode"] = v.strictMode;
    j["modifiedAt"] = v.modifiedAt;
    return j;
}

ordered bodyJson(const BodyWithToken& b) {
    ordered j = ordered::object();
    j["kind"] = rawValue(b.kind);
    j["name"] = b.name;
    // The key is written in both cases, since null is the request to clear the token. Wrapping
    // both sides in ordered gives the conditional one common type.
    j["pushToken"] = b.pushToken ? ordered(*b.pushToken) : ordered(nullptr);
    j["lastActiveAt"] = ordered_from(dateJson(b.lastActiveAt));
    j["activeScore"] = b.activeScore;
    if (b.rejoin) j["rejoin"] = true;
    return j;
}

ordered bodyJson(const BodyKeepToken& b) {
    // Has no pushToken key at all; that absence, not a null, is what leaves the relay's token
    // alone.
    ordered j = ordered::object();
    j["kind"] = rawValue(b.kind);
    j["name"] = b.name;
    j["lastActiveAt"] = ordered_from(dateJson(b.lastActiveAt));
    j["activeScore"] = b.activeScore;
    if (b.rejoin) j["rejoin"] = true;
    return j;
}

ordered bodyJson(const BodyReminders& b) {
    ordered j = ordered::object();
    // Tests whether a value is present, not whether it is nonzero, so the 0 that ends a quiet
    // period is sent. With neither field set the body is an empty object.
    if (b.quietUntil) j["quietUntil"] = *b.quietUntil;
    if (b.reminders) j["reminders"] = bodyJson(*b.reminders);
    return j;
}

ordered bodyJson(const BodyPetState& b) {
    ordered j = ordered::object();
    j["state"] = ordered_from(encoded(b.state));
    j["deviceId"] = b.deviceId;
    j["notifyTarget"] = b.notifyTarget;
    return j;
}

ordered bodyJson(const BodyIntent& b) {
    ordered j = ordered::object();
    j["intent"] = b.intent;
    j["deviceId"] = b.deviceId;
    if (b.reason) j["reason"] = *b.reason;
    // The optional is tested, not the bool inside it, so an explicit false still goes out.
    if (b.enabled) j["enabled"] = *b.enabled;
    if (b.skinId) j["skinId"] = *b.skinId;
    return j;
}

ordered bodyJson(const BodyHoldIntent& b) {
    ordered j = ordered::object();
    j["intent"] = b.intent;
    j["deviceId"] = b.deviceId;
    return j;
}

ordered bodyJson(const WireEvent& e) {
    ordered j = ordered::object();
    // The struct has no sequence number to write, so an upload identifies each event by its id.
    j["id"] = e.id;
    j["type"] = rawValue(e.type);
    j["deviceId"] = e.deviceId;
    j["at"] = ordered_from(dateJson(e.at));
    j["payload"] = ordered_from(encoded(e.payload));
    return j;
}

ordered bodyJson(const BodyEvents& b) {
    ordered events = ordered::array();
    // Keeps the order of the list. An empty list still produces the events key, with an empty
    // array.
    for (const auto& event : b.events) events.push_back(bodyJson(event));
    ordered j = ordered::object();
    j["events"] = std::move(events);
    return j;
}

// Runs build and dump inside one try, because both can throw: the builders on values they refuse,
// dump on text that is not UTF-8. The specific handlers come first to keep their messages;
// nlohmann's exceptions derive from std::exception, so the last handler would otherwise replace
// their text with the fixed one.
template <class J, class Build>
std::expected<std::string, JsonEncodeError> dumped(Build&& build) {
    try {
        J j = build();
        return j.dump();
    } catch (const PresenceEncodingError& e) {
        return std::unexpected(JsonEncodeError{e.what()});
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(JsonEncodeError{e.what()});
    } catch (const std::exception&) {
        return std::unexpected(JsonEncodeError{"body could not be encoded"});
    }
}

template <class Body>
std::expected<std::string, JsonEncodeError> encodeBody(const Body& body) {
    // The body's type selects the bodyJson overload. Capturing by reference is fine because dumped
    // calls the lambda before it returns.
    return dumped<ordered>([&] { return bodyJson(body); });
}

}  // namespace

std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyWithToken& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyKeepToken& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const DeviceRegistrationBody& body) {
    // The alternative chosen by makeDeviceRegistrationBody decides here whether a pushToken key is
    // written.
    return std::visit([](const auto& b) { return encodeBody(b); }, body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyReminders& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyPetState& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyIntent& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyHoldIntent& body) {
    return encodeBody(body);
}
std::expected<std::string, JsonEncodeError> encodeRelayBody(const BodyEvents& body) {
    return encodeBody(body);
}

template <class T>
std::expected<std::string, JsonEncodeError> encodeRelayValue(const T& value) {
    // Answers keep the tables' order too, so a fake relay writes what the real
    // one does.
    return dumped<ordered>([&] { return ordered_from(encoded(value)); });
}

// ---------------------------------------------------------------- reading

template <class T>
std::expected<T, JsonDecodeError> decodeRelayValue(const json& j) noexcept {
    // The function is noexcept, so an exception that got out would end the program through
    // std::terminate. The first handler keeps the description of the faulty field; the second
    // covers the rest, such as a failed allocation.
    try {
        T value{};
        from_json(j, value);
        return value;
    } catch (const PresenceDecodingError& e) {
        return std::unexpected(JsonDecodeError{e.error().description()});
    } catch (const std::exception&) {
        return std::unexpected(JsonDecodeError{"answer could not be held"});
    }
}

template <class T>
std::expected<T, JsonDecodeError> decodeRelayBody(std::string_view bytes) noexcept {
    // Tested before parsing, so an oversized answer costs no parsing work. Exactly 1048576 bytes
    // are accepted and one more is refused.
    if (bytes.size() > kRelayMaxMessageBytes)
        return std::unexpected(JsonDecodeError{"answer larger than 1 MiB"});
    try {
        // Malformed text comes back as an error value, not an exception; the try around it is for
        // failures such as running out of memory.
        auto parsed = parseJsonChecked(bytes);
        if (!parsed) return std::unexpected(JsonDecodeError{std::string(describe(parsed.error()))});
        return decodeRelayValue<T>(*parsed);
    } catch (const std::exception&) {
        return std::unexpected(JsonDecodeError{"answer could not be held"});
    }
}

// Every decoding failure ends as "unknown": a body that is not JSON, one over the size limit, or
// an error field that is missing or not a string. relayAnswerBody can therefore build its server
// failure without a second error path.
std::string relayErrorCode(std::string_view body) {
    auto decoded = decodeRelayBody<ServerError>(body);
    return decoded ? std::move(decoded->error) : std::string("unknown");
}

// The header only declares these templates and their definitions are here, so each type needs an
// explicit instantiation. A type left out of the list still compiles in other sources but fails to
// link. One entry provides both the text form and the parsed form.
#define NAPPAW_RELAY_ANSWER(T)                                                                \
    template std::expected<T, JsonDecodeError> decodeRelayBody<T>(std::string_view) noexcept; \
    template std::expected<T, JsonDecodeError> decodeRelayValue<T>(const json&) noexcept;

// ServerError, PairCodeOut and PairLinkOut appear only in this list and not in the value list
// below, because they have a from_json but no to_json.
NAPPAW_RELAY_ANSWER(SyncedReminderPreferences)
NAPPAW_RELAY_ANSWER(SyncedRemindersResponse)
NAPPAW_RELAY_ANSWER(PetSyncSnapshot)
NAPPAW_RELAY_ANSWER(PetPushResponse)
NAPPAW_RELAY_ANSWER(PetIntentResponse)
NAPPAW_RELAY_ANSWER(PetEventsPushResponse)
NAPPAW_RELAY_ANSWER(PetEventsPage)
NAPPAW_RELAY_ANSWER(DeviceUpsertResponse)
NAPPAW_RELAY_ANSWER(DeviceRemoveResponse)
NAPPAW_RELAY_ANSWER(ServerError)
NAPPAW_RELAY_ANSWER(PairCodeOut)
NAPPAW_RELAY_ANSWER(PairLinkOut)

#define NAPPAW_RELAY_VALUE(T) \
    template std::expected<std::string, JsonEncodeError> encodeRelayValue<T>(const T&);

NAPPAW_RELAY_VALUE(SyncedReminderPreferences)
NAPPAW_RELAY_VALUE(SyncedRemindersResponse)
NAPPAW_RELAY_VALUE(PetSyncSnapshot)
NAPPAW_RELAY_VALUE(PetPushResponse)
NAPPAW_RELAY_VALUE(PetIntentResponse)
NAPPAW_RELAY_VALUE(PetEventsPushResponse)
NAPPAW_RELAY_VALUE(PetEventsPage)
NAPPAW_RELAY_VALUE(DeviceUpsertResponse)
NAPPAW_RELAY_VALUE(DeviceRemoveResponse)

#undef NAPPAW_RELAY_ANSWER
#undef NAPPAW_RELAY_VALUE

}  // namespace nappaw
