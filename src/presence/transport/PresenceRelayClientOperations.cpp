// The relay's endpoints as the client offers them: what each one sends and how its answer
// is read. Building, signing and status handling are the client's (RelayRequest.cpp).
#include <string>
#include <utility>

#include "presence/transport/RelayRequest.hpp"

namespace nappaw {

namespace {

// The explicit ASCII ranges keep the answer independent of the C locale. What is not listed, such
// as '/', '?', '&', '%' and the bytes of non-ASCII characters, gets escaped.
bool keptInID(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == ':' || c == '-';
}

}  // namespace

std::string_view wireName(PresenceTravelIntent intent) {
    switch (intent) {
        case PresenceTravelIntent::hold: return "hold";
        case PresenceTravelIntent::depart: return "depart";
        case PresenceTravelIntent::cancel: return "cancel";
    }
    // Reached only by a value outside the enumerators, which is then sent as a hold.
    return "hold";
}

// Makes an id fit to stand as one path segment or one query value: "a/b" becomes "a%2Fb", and a
// two-byte UTF-8 character becomes two escapes. An empty id gives an empty string.
std::string percentEncodedID(std::string_view deviceId) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // "." and ".." would be dot segments: resolving the path would drop them, and the
    // request (a DELETE among them) would reach another resource than the one signed.
    const bool dotSegment = deviceId == "." || deviceId == "..";
    std::string out;
    out.reserve(deviceId.size());
    for (char ch : deviceId) {
        // char may be signed; without the cast a byte from 0x80 up could be negative, and the
        // shift below would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (keptInID(c) && !dotSegment) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Fills only the fields that the intent's kind uses, next to its name and the device; the others
// keep the defaults of BodyIntent. A new kind needs its own case here, or its value is not sent.
BodyIntent makeIntentBody(const PetIntent& intent, std::string_view deviceId) {
    BodyIntent body;
    body.intent = std::string(intent.name());
    body.deviceId = std::string(deviceId);
    switch (intent.kind) {
        case PetIntent::Kind::call:
        case PetIntent::Kind::leave:
            if (intent.reason) body.reason = std::string(rawValue(*intent.reason));
            break;
        case PetIntent::Kind::setFollow: body.enabled = intent.enabled; break;
        case PetIntent::Kind::setSkin: body.skinId = intent.skinId; break;
        case PetIntent::Kind::arrive: break;
    }
    return body;
}

RelayCall PresenceRelayClient::registerDevice(const RegisteredDevice& device, bool clearPushToken, bool rejoin,
                                              RelayCompletion<DeviceUpsertResponse> done) const {
    // The signer's kind goes into the making of the body, so the same device can be registered
    // with a different body under an account than under a device key.
    const bool byDevice = signer_.kind() == PelkoAuthSigner::Kind::device;
    const auto body = makeDeviceRegistrationBody(device, byDevice, clearPushToken, rejoin);
    return send<DeviceUpsertResponse>("PUT", "/v1/me/devices/" + percentEncodedID(device.deviceId), body,
                                      std::move(done));
}

RelayCall PresenceRelayClient::removeDevice(std::string_view deviceId,
                                            RelayCompletion<DeviceRemoveResponse> done) const {
    return send<DeviceRemoveResponse>("DELETE", "/v1/me/devices/" + percentEncodedID(deviceId), std::move(done));
}

RelayCall PresenceRelayClient::fetchPet(RelayCompletion<PetSyncSnapshot> done) const {
    return send<PetSyncSnapshot>("GET", "/v1/me/pet", std::move(done));
}

// Takes one of three routes and answers each with a PetPushResponse. An account signer writes the
// whole state and ignores intent; a device signer sends the given intent or one derived from the
// state; when none can be derived, the current state is only fetched. notifyTarget travels on the
// account route alone. The returned RelayCall belongs to the request really sent, whichever route
// that is.
RelayCall PresenceRelayClient::pushState(const PetState& state, std::string_view deviceId, bool notifyTarget,
                                         std::optional<PetIntent> intent,
                                         RelayCompletion<PetPushResponse> done) const {
    if (signer_.kind() == PelkoAuthSigner::Kind::account) {
        return send<PetPushResponse>("PUT", "/v1/me/pet", BodyPetState{state, std::string(deviceId), notifyTarget},
                                     std::move(done));
    }
    // A device key may not write the state; it restates its own change as an intent.
    if (!intent) intent = intentForState(state, deviceId, PetDeviceKind::mac);
    // Nothing is written here: the caller gets the relay's own state, which may differ from the
    // one passed in, with true in the place that the intent route fills from answer->applied.
    if (!intent) {
        return fetchPet([done = std::move(done)](RelayResult<PetSyncSnapshot> snapshot) {
            if (!snapshot) return done(std::unexpected(std::move(snapshot.error())));
            done(PetPushResponse{std::move(snapshot->state), true, false});
        });
    }
    return sendIntent(*intent, deviceId, [done = std::move(done)](RelayResult<PetIntentResponse> answer) {
        // The failure is passed on as it came, and the return keeps the answer from being read
        // when it holds none.
        if (!answer) return done(std::unexpected(std::move(answer.error())));
        done(PetPushResponse{std::move(answer->state), answer->applied, false});
    });
}

RelayCall PresenceRelayClient::sendIntent(const PetIntent& intent, std::string_view deviceId,
                                          RelayCompletion<PetIntentResponse> done) const {
    return send<PetIntentResponse>("POST", "/v1/me/pet/intents", makeIntentBody(intent, deviceId), std::move(done));
}

// Shares the endpoint of sendIntent() but builds its own body, because hold, depart and cancel are
// not kinds of PetIntent.
RelayCall PresenceRelayClient::sendTravelIntent(PresenceTravelIntent intent, std::string_view deviceId,
                                                RelayCompletion<PetIntentResponse> done) const {
    return send<PetIntentResponse>("POST", "/v1/me/pet/intents",
                                   BodyHoldIntent{std::string(wireName(intent)), std::string(deviceId)},
                                   std::move(done));
}

RelayCall PresenceRelayClient::pushEvents(const std::vector<PetEvent>& events,
                                          RelayCompletion<PetEventsPushResponse> done) const {
    return send<PetEventsPushResponse>("POST", "/v1/me/pet/events", BodyEvents{makeWireEvents(events)},
                                       std::move(done));
}

RelayCall PresenceRelayClient::fetchEvents(std::int64_t after, RelayCompletion<PetEventsPage> done) const {
    // Digits and a sign need no escaping, so the number goes in as it is: after 42 the path ends
    // in "?after=42".
    return send<PetEventsPage>("GET", "/v1/me/pet/events?after=" + std::to_string(after), std::move(done));
}

RelayCall PresenceRelayClient::pushReminders(std::optional<std::int64_t> quietUntil,
                                             std::optional<SyncedReminderPreferences> reminders,
                                             RelayCompletion<SyncedRemindersResponse> done) const {
    return send<SyncedRemindersResponse>("PUT", "/v1/me/reminders", BodyReminders{quietUntil, std::move(reminders)},
                                         std::move(done));
}

RelayResult<HttpRequest> PresenceRelayClient::makeLiveRequest(std::optional<std::string_view> deviceId) const {
    // An empty id is treated like none, which leaves the query out instead of sending "device="
    // without a value.
    const std::string path =
        deviceId && !deviceId->empty() ? "/v1/me/live?device=" + percentEncodedID(*deviceId) : "/v1/me/live";
    auto request = makeRequest("GET", path);
    if (!request) return request;
    // Both calls get the same path, so the socket's URL names the resource for which the request
    // and its headers were made. Only the scheme changes: http becomes ws, and anything else
    // becomes wss.
    const auto url = resolvedURL(path);
    if (!url) return std::unexpected(FriendsError::notConfigured());
    // Only a plain http base (accepted on loopback alone) opens a plain socket.
    const std::string scheme = url->scheme() == "http" ? "ws" : "wss";
    request->url = scheme + "://" + url->authority() + url->pathAndQuery();
    return request;
}

}  // namespace nappaw
