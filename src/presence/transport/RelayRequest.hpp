#pragma once
// The presence relay's client: signed JSON requests against the configured server, one
// request and one answer per call, no retry, cache or queue. Answers from 200 to 299 are
// decoded as the calling operation's response; any other status fails with
// FriendsError::server carrying the status and the relay's "error" code ("unknown" when
// unreadable); a transport failure, cancellation included, is FriendsError::transport.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/RunLoop.hpp"
#include "platform/HttpTransport.hpp"
#include "presence/PetEvent.hpp"
#include "presence/PetState.hpp"
#include "presence/PresenceDate.hpp"
#include "presence/transport/IntentDerivation.hpp"
#include "presence/transport/PresenceHTTPTransport.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsConfig.hpp"
#include "server/FriendsError.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {

// A relay call fails with a FriendsError (notConfigured, transport, server), the body
// encoder's or the answer decoder's error, or the signer's error. It never ends with
// CancelledError: a cancelled call is a transport failure, as callers of the relay expect.
template <class T>
using RelayResult = std::expected<T, ServerCallError>;
template <class T>
using RelayCompletion = std::function<void(RelayResult<T>)>;

// Cancels the call it came from; the call then ends with FriendsError::transport unless it
// had already ended. Copies share the call; dropping one does nothing.
class RelayCall {
public:
    RelayCall() = default;
    explicit RelayCall(HttpTaskHandle task) : task_(std::move(task)) {}
    void cancel() const { task_.cancel(); }

private:
    HttpTaskHandle task_;
};

// How this device's departure goes while a travel away from it is under way.
enum class PresenceTravelIntent { hold, depart, cancel };
// "hold", "depart", "cancel".
std::string_view wireName(PresenceTravelIntent intent);

// A device id as it goes into a path or a query: every byte outside letters, digits and
// "._:-" becomes %XX; an id that is all dots ("." or "..") is encoded whole, so it never
// reads as a dot segment.
std::string percentEncodedID(std::string_view deviceId);

// The intent's body: its name, this device's id and the one payload field of its case.
BodyIntent makeIntentBody(const PetIntent& intent, std::string_view deviceId);

// What became of one relay exchange: the body of a 2xx answer, or the failure.
RelayResult<std::string> relayAnswerBody(std::expected<HttpResponse, HttpFailure> answer);

class PresenceRelayClient {
public:
    // The clock of the request signatures (the wall clock in the app).
    using Clock = std::function<PresenceDate()>;

    static constexpr double requestTimeoutSeconds = 15;

    // Stores the fields; does no work. Completions are delivered through `runLoop`.
    PresenceRelayClient(FriendsConfig config, PelkoAuthSigner signer, PresenceHTTPTransport transport, Clock now,
                        RunLoop& runLoop);

    const FriendsConfig& config() const { return config_; }
    const PelkoAuthSigner& signer() const { return signer_; }

    // The signed request for a method, a path from the server root with its query (already
    // percent-encoded) and the encoded body, if any. The signature covers `path` exactly as
    // given. Fails with notConfigured (no usable base URL, or the path forms no URL) or the
    // signer's error.
    RelayResult<HttpRequest> makeRequestWithBytes(std::string_view method, std::string_view path,
                                                  std::optional<std::string> bodyBytes) const;
    RelayResult<HttpRequest> makeRequest(std::string_view method, std::string_view path) const {
        return makeRequestWithBytes(method, path, std::nullopt);
    }
    // Encodes one of the relay's request bodies first; the encoder's error comes back as is.
    template <class Body>
    RelayResult<HttpRequest> makeRequest(std::string_view method, std::string_view path, const Body& body) const {
        if (!resolvedURL(path)) return std::unexpected(FriendsError::notConfigured());
        auto encoded = encodeRelayBody(body);
        if (!encoded) return std::unexpected(ServerCallError{std::move(encoded.error())});
        return makeRequestWithBytes(method, path, std::move(*encoded));
    }

    // Sends a built request once and hands back the 2xx body or the failure. A request that
    // failed to build ends the call before any network use (still delivered on the run loop).
    RelayCall sendRequest(RelayResult<HttpRequest> request, RelayCompletion<std::string> done) const;

    // makeRequest, one exchange, then the answer decoded as `Response`; a decoding failure
    // (an empty body included) is the decoder's error.
    template <class Response>
    RelayCall send(std::string_view method, std::string_view path, RelayCompletion<Response> done) const {
        return sendRequest(makeRequest(method, path), decoding(std::move(done)));
    }
    template <class Response, class Body>
    RelayCall send(std::string_view method, std::string_view path, const Body& body,
                   RelayCompletion<Response> done) const {
        return sendRequest(makeRequest(method, path, body), decoding(std::move(done)));
    }

    // ---- the relay's operations (each one request, no state kept between calls)

    // Adds or refreshes `device` in the account's registry. A device-key signer never
    // touches the relay's push token.
    RelayCall registerDevice(const RegisteredDevice& device, bool clearPushToken, bool rejoin,
                             RelayCompletion<DeviceUpsertResponse> done) const;
    RelayCall removeDevice(std::string_view deviceId, RelayCompletion<DeviceRemoveResponse> done) const;
    RelayCall fetchPet(RelayCompletion<PetSyncSnapshot> done) const;
    // The account signer writes the whole state. The device signer may only ask: it sends
    // `intent`, else the intent the state implies for this device, else only reads the
    // relay's state back (as applied, without conflict). Exactly one request either way.
    RelayCall pushState(const PetState& state, std::string_view deviceId, bool notifyTarget,
                        std::optional<PetIntent> intent, RelayCompletion<PetPushResponse> done) const;
    RelayCall sendIntent(const PetIntent& intent, std::string_view deviceId,
                         RelayCompletion<PetIntentResponse> done) const;
    RelayCall sendTravelIntent(PresenceTravelIntent intent, std::string_view deviceId,
                               RelayCompletion<PetIntentResponse> done) const;
    // One request with the list as given (empty included); batching is the caller's.
    RelayCall pushEvents(const std::vector<PetEvent>& events, RelayCompletion<PetEventsPushResponse> done) const;
    // One page of the event feed after sequence number `after`.
    RelayCall fetchEvents(std::int64_t after, RelayCompletion<PetEventsPage> done) const;
    RelayCall pushReminders(std::optional<std::int64_t> quietUntil, std::optional<SyncedReminderPreferences> reminders,
                            RelayCompletion<SyncedRemindersResponse> done) const;
    // The signed request that opens the live socket (not sent here): "ws" for a plain
    // http base URL (loopback only), "wss" otherwise. Build one per connection attempt,
    // so each carries a fresh timestamp.
    RelayResult<HttpRequest> makeLiveRequest(std::optional<std::string_view> deviceId) const;

private:
    // The request's URL: the path against the base URL, when there is a usable one.
    std::optional<ServerURL> resolvedURL(std::string_view path) const;

    template <class Response>
    static RelayCompletion<std::string> decoding(RelayCompletion<Response> done) {
        return [done = std::move(done)](RelayResult<std::string> body) {
            if (!body) return done(std::unexpected(std::move(body.error())));
            auto value = decodeRelayBody<Response>(*body);
            if (!value) return done(std::unexpected(ServerCallError{std::move(value.error())}));
            done(std::move(*value));
        };
    }

    FriendsConfig config_;
    PelkoAuthSigner signer_;
    PresenceHTTPTransport transport_;
    Clock now_;
    RunLoop* runLoop_;
};

}  // namespace nappaw
