#pragma once
// Carries the shared pet's presence straight between the account's devices on one local
// network, beside the relay. A started peer advertises itself as a "_pelkopet._tcp"
// service, browses for the others, and sends every message its owner hands it, coalesced
// over 0.08 s, to each of them as one sealed frame on a short-lived TCP connection. Anyone
// on the network may advertise that service: a flush goes first to the services of
// devices whose frames proved the account key, and the other slots turn through the rest
// from flush to flush; it connects only to addresses of other hosts on this computer's
// local networks.
// Frames arriving on its own listener are opened and handed to the owner, unless they
// came from this device, were sent outside the freshness window, or were received before:
// anyone on the network can capture a frame and send it back, so a bounded memory per
// sender (send times and digests) drops the copies. No handshake, acknowledgement or
// retry: a frame that cannot be sent or read is dropped, and what arrives is merged by
// the owner.
//
// Everything runs on the main run loop. start(), stop() and broadcast() only schedule
// their work, so no callback runs inside them; scheduled work and network callbacks hold
// the peer weakly, except stop, which runs even when the owner drops the peer right
// after asking for it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RunLoop.hpp"
#include "crypto/Bytes.hpp"
#include "crypto/Sha256.hpp"
#include "platform/LocalNetworks.hpp"
#include "platform/ServiceDiscovery.hpp"
#include "platform/StreamSockets.hpp"
#include "presence/lan/PresenceLANMessage.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw {

class PresenceLANPeer : public std::enable_shared_from_this<PresenceLANPeer> {
public:
    using OnReceive = std::function<void(const PresenceLANMessage& message)>;
    using OnCoalescedSend = std::function<void(const PresenceLANMessage& message, const Bytes& frame)>;

    struct Services {
        RunLoop& runLoop;
        ServiceDiscovery& discovery;
        StreamSockets& sockets;
        // Where a resolved service may be connected to.
        const LocalNetworks& networks;
    };

    static constexpr std::string_view kServiceType = "_pelkopet._tcp";
    // How long a connection, outgoing or incoming, may live.
    static constexpr double kSendTimeoutSeconds = 5.0;
    // How long finding where a peer listens may take.
    static constexpr double kResolveTimeoutSeconds = 5.0;
    static constexpr double kDebounceSeconds = 0.08;
    // Events one frame carries: the latest of a burst.
    static constexpr std::size_t kMaxFrameEvents = 50;
    // Peers a flush sends to: more devices of one account on one network means a hostile
    // or broken network, and each costs a connection per change.
    static constexpr std::size_t kMaxEndpoints = 32;
    // Outgoing connections at once to services that have not proved the account key:
    // advertisers that accept and never read would otherwise pile up a flush's worth every
    // 0.08 s for 5 s each. Devices that proved the key are always sent to.
    static constexpr std::size_t kMaxUnprovenOutgoing = 32;
    // Incoming connections at once; each may hold a frame's buffer for 5 s, so more are
    // closed as they arrive.
    static constexpr std::size_t kMaxIncoming = 16;
    // How far a frame's send time may lie from this computer's clock, either way. Older
    // frames are replays (or too stale to matter); the account's devices keep network
    // time, and one whose clock is further off still syncs through the relay.
    static constexpr double kFreshnessWindowSeconds = 300.0;
    // Senders whose frames are remembered: the account's devices on this network, with
    // room to spare; beyond it the one heard from longest ago is forgotten.
    static constexpr std::size_t kMaxRememberedSenders = 64;
    // Frames remembered per sender. When one is forgotten, no frame sent at or before its
    // time is taken again, so a forgotten frame cannot come back as new.
    static constexpr std::size_t kMaxRememberedFrames = 64;

    // The services must outlive the peer.
    static std::shared_ptr<PresenceLANPeer> make(Services services, FriendsIdentity identity,
                                                 std::string localDeviceId, OnReceive onReceive,
                                                 OnCoalescedSend onCoalescedSend = {});
    ~PresenceLANPeer();
    PresenceLANPeer(const PresenceLANPeer&) = delete;
    PresenceLANPeer& operator=(const PresenceLANPeer&) = delete;

    void start();
    void stop();
    void broadcast(const PresenceLANMessage& message);

    // "pelko-" and the first 12 characters of the device id (the whole id when shorter).
    static std::string serviceName(std::string_view deviceId);
    // The browse results to send to: all but this device's own service.
    static std::vector<DiscoveredService> excludingOwnService(const std::vector<DiscoveredService>& results,
                                                              std::string_view localDeviceId);

    const std::string& localDeviceId() const { return localDeviceId_; }
    // The browse results other than this device's own, at most kMaxBrowseResults.
    const std::vector<DiscoveredService>& discoveredEndpoints() const { return discoveredEndpoints_; }
    // Where the next flush would send: the services of devices heard from (the most
    // recent first), then the next of the others in turn, kMaxEndpoints at most.
    std::vector<DiscoveredService> nextFlushEndpoints() const;
    // The port the listener took, while there is one.
    std::optional<std::uint16_t> listeningPort() const;
    std::size_t activeOutgoingCount() const { return activeOutgoing_.size(); }
    std::size_t activeIncomingCount() const { return activeIncoming_.size(); }

private:
    enum class Trust { proven, unproven };
    struct Chosen {
        DiscoveredService endpoint;
        Trust trust;
    };
    struct Outgoing {
        Trust trust = Trust::unproven;
        std::shared_ptr<const Bytes> frame;
        DiscoveryHandle resolve;
        std::shared_ptr<StreamConnection> connection;
        TimerHandle timeout;
    };
    struct Incoming {
        std::shared_ptr<StreamConnection> connection;
        TimerHandle timeout;
    };
    struct ReceivedFrame {
        std::int64_t sentAtMillis = 0;
        Sha256::Digest digest{};
    };
    struct SenderMemory {
        std::vector<ReceivedFrame> frames;
        // Frames sent at or before this time are refused: their digests may be forgotten.
        std::optional<std::int64_t> floorMillis;
        std::uint64_t lastHeard = 0;
    };

    PresenceLANPeer(Services services, FriendsIdentity identity, std::string localDeviceId, OnReceive onReceive,
                    OnCoalescedSend onCoalescedSend);

    template <class F>
    auto weakly(F body);

    void startSteps();
    void stopSteps();
    void updateEndpoints(const std::vector<DiscoveredService>& results);
    void coalesce(const PresenceLANMessage& message);
    void flushBroadcast();
    std::vector<Chosen> chooseEndpoints() const;
    // False when the connection was not started (too many unproven ones are open).
    bool connect(const std::shared_ptr<const Bytes>& frame, const Chosen& chosen);
    void resolved(std::uint64_t id, std::expected<ResolvedService, ServiceDiscoveryError> result);
    void send(std::uint64_t id, StreamConnection::State state);
    void closeOutgoing(std::uint64_t id);
    void receiveHeader(std::shared_ptr<StreamConnection> connection);
    void receiveBody(std::uint64_t id, std::expected<std::string, StreamFailure> header);
    void handleFrame(std::uint64_t id, const std::string& header, std::uint32_t length,
                     std::expected<std::string, StreamFailure> body);
    void closeIncoming(std::uint64_t id);
    // Whether an opened frame is fresh and not seen before; remembers it when it is.
    bool takeFresh(const PresenceLANMessage& message, const Bytes& frame);

    RunLoop& runLoop_;
    ServiceDiscovery& discovery_;
    StreamSockets& sockets_;
    const LocalNetworks& networks_;
    const FriendsIdentity identity_;
    const std::string localDeviceId_;
    const OnReceive onReceive_;
    const OnCoalescedSend onCoalescedSend_;

    bool started_ = false;
    std::unique_ptr<StreamListener> listener_;
    DiscoveryHandle advertisement_;
    DiscoveryHandle browser_;
    std::vector<DiscoveredService> discoveredEndpoints_;
    // Where the turn through the unproven services goes on at the next flush: it moves on
    // by the ones actually connected to, so a service skipped for lack of room keeps its turn.
    std::size_t rotation_ = 0;
    std::uint64_t nextConnectionId_ = 1;
    std::map<std::uint64_t, Outgoing> activeOutgoing_;
    std::map<std::uint64_t, Incoming> activeIncoming_;
    std::map<std::string, SenderMemory, std::less<>> received_;
    std::uint64_t heardCount_ = 0;
    std::optional<PresenceLANMessage> pendingBroadcast_;
    std::map<std::string, PetEvent> pendingBroadcastEvents_;
    TimerHandle broadcastTimer_;
};

}  // namespace nappaw
