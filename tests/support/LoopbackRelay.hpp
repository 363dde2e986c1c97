#pragma once
// A presence relay for tests on 127.0.0.1, plain HTTP or TLS: the relay's endpoints over a
// small in-memory model (the shared pet state with its version, the event log with
// sequence numbers, the device registry, the synced reminders, one-time pairing codes and
// claimable pairing links), and the live WebSocket "/v1/me/live?device=<id>" on the same
// port. The loopback server checks every signature on its own; the relay answers an
// unsigned, unknown or badly signed request with 401 and a removed device's with 403
// "device_removed", and changes nothing then. The model keeps the JSON it was sent and
// reads it by key, apart from the client's codecs.
//
// Create and use on the thread that runs the Qt event loop (runEventLoopUntil).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/LoopbackServer.hpp"

namespace nappaw::testing {

class LoopbackRelay {
public:
    using Security = LoopbackServer::Security;

    // A relay holds at most this many events per upload, as the real one does.
    static constexpr std::size_t kDefaultMaxEventsPerPush = 50;
    static constexpr std::size_t kDefaultEventPageSize = 100;

    explicit LoopbackRelay(Security security = Security::plain);
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string baseURL() const;
    std::uint16_t port() const;
    // Every request as received (signature checked), WebSocket openings included.
    const std::vector<LoopbackServer::Request>& requests() const;
    // The TLS certificate (PEM), for trustCertificateInThisProcess; empty when plain.
    std::string certificatePem() const;

    // ---- who may speak for the account

    // Requests signed "Pelko-Sig" with this key speak for the account (the identity).
    void trustAccountKey(const std::vector<std::uint8_t>& rawPublicKey);
    // Requests signed "Pelko-Dev" with this key speak for that device alone.
    void trustDeviceKey(const std::string& deviceId, const std::vector<std::uint8_t>& rawPublicKey);

    // ---- pairing

    // POST "/v1/devices/pair/<code>" answers {"sealed": sealed} once; then 404.
    void offerPairCode(const std::string& code, const std::string& sealed);
    // The phone claims a link: POST "/v1/devices/links/<code>" answers {owner, deviceId} from
    // now on (404 before), and the link's device key is trusted for its device id.
    void claimLink(const std::string& code, const std::string& owner, const std::string& deviceId,
                   const std::vector<std::uint8_t>& rawPublicKey);
    // The same from a version-2 link's text ("pelko-pair://v2/join?c=..&k=..&d=.."); false
    // when the text is not such a link or its key is not 32 bytes.
    bool claimLink(const std::string& linkText, const std::string& owner);

    // ---- the model

    nlohmann::json petState() const;
    // Replaces the state; pushed to every open live socket.
    void setPetState(nlohmann::json state);
    // Stored events in sequence order, each with its "seq".
    const std::vector<nlohmann::json>& events() const;
    // The sizes of the event uploads the relay took, in order.
    const std::vector<std::size_t>& eventUploadSizes() const;
    // The registry as GET "/v1/me/pet" lists it.
    nlohmann::json devices() const;
    std::optional<nlohmann::json> reminders() const;
    std::int64_t quietUntil() const;  // 0: no quiet period
    void setMaxEventsPerPush(std::size_t count);
    void setEventPageSize(std::size_t count);
    // The clock of the stamps the relay writes itself (epoch ms); the wall clock by default.
    void setClock(std::function<std::int64_t()> epochMillis);

    // ---- the live socket

    // Sockets opened so far, and those open now.
    std::size_t liveConnectionCount() const;
    std::size_t openLiveSocketCount() const;
    // Sends the current state, a reminder sync, or any text to every open socket.
    void pushState();
    void pushReminders(std::optional<std::int64_t> quietUntil, std::optional<nlohmann::json> reminders);
    void pushText(const std::string& text);
    // Removes the device as DELETE "/v1/me/devices/<id>" does: its sockets close with 4001,
    // the others hear {"type":"deviceRemoved"}, and its key is refused from then on.
    void removeDevice(const std::string& deviceId);
    // Closes that device's open sockets with `code`.
    void closeLive(const std::string& deviceId, int code);
    // Off: open sockets stop reading, so pings go unanswered, as with a peer gone without a
    // close; sockets opened while off are silent too. A silenced socket stays silent.
    void setAnswersPings(bool answers);
    // Down: every open socket closes with 1001 (going away) and new openings are answered
    // 503 until it is up again, as when the relay's live service is out.
    void setLiveDown(bool down);

    // ---- the other devices and the account

    // Registers a device as its own PUT "/v1/me/devices/<id>" would: `record` holds at least
    // "deviceId", "kind" and "name"; the relay stamps "seenAt" and the rest of the defaults.
    void addDevice(nlohmann::json record);
    // DELETE "/v1/me" (signed by the account): the next answers in order, then 200
    // {"deleted":true}. A 2xx answer forgets the account: its key is refused from then on.
    void answerAccountDeletion(int status, nlohmann::json body);
    // The DELETE "/v1/me" requests the relay answered, and whether the account was deleted.
    std::size_t accountDeletionCount() const;
    bool accountDeleted() const;

    // ---- the fish economy and account registration

    // POST "/v1/identities" signed by the key in its body makes that key speak for a new
    // account. GET "/v1/fish" answers the wallet, the day, the owned items and the catalog;
    // POST "/v1/fish/report" acknowledges each fact and awards fish for the new ones, up to
    // the day's cap (the day is the fact's own); POST "/v1/fish/spend" spends at the
    // catalog's price and answers a request id it has seen with its first answer again.
    void setFishCatalog(nlohmann::json items);
    // The events GET "/v1/fish" lists (none unless set), as the server sends them.
    void setFishEvents(nlohmann::json events);
    void setFishEarned(std::int64_t earned);
    void setFishPerFact(std::int64_t fish);
    std::int64_t fishSpendable() const;
    std::vector<std::string> fishOwned() const;
    // Facts with an id not seen before, and every spend body (repeats too), in arrival order.
    const std::vector<nlohmann::json>& fishFacts() const;
    const std::vector<nlohmann::json>& fishSpends() const;
    std::size_t identityRegistrations() const;
    // On: spends are made but their answers are lost, the connection closing unanswered
    // (the client's own resends of the request included); a repeat of the request id is
    // answered as the spend went once it is off again.
    void setCuttingSpendAnswers(bool cutting);

    // Off: the relay's port is closed and its connections cut, as when it is down.
    void setAcceptingConnections(bool accepting);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace nappaw::testing
