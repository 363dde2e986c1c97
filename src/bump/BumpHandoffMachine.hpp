#pragma once
// The bookkeeping of pets crossing between the two screens of a bump visit, on one device:
// pets walking out, handoffs waiting for the peer's acknowledgement (re-sent, then given
// up), handoff ids already accepted (a re-send never brings a pet in twice) and recalls
// that arrived before their pet. A plain value with no clock and no transport: the owner
// passes its own time in seconds and turns the returned events into messages and stage
// changes.
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bump/BumpProtocol.hpp"

namespace nappaw {

struct BumpHandoffConfig {
    double ackTimeoutSeconds = 0.8;
    // Sends in all, the first one included.
    int maxRetries = 3;
    double incomingRecallGraceSeconds = 3.0;

    friend bool operator==(const BumpHandoffConfig&, const BumpHandoffConfig&) = default;
};

struct BumpHandoffEvent {
    // Send this handoff (a re-send carries the same payload and id).
    struct SendHandoff {
        BumpHandoffPayload payload;
        friend bool operator==(const SendHandoff&, const SendHandoff&) = default;
    };
    // Acknowledge this handoff to the peer.
    struct SendAck {
        std::string handoffId;
        friend bool operator==(const SendAck&, const SendAck&) = default;
    };
    // The pet crossed: remove it from the local stage.
    struct HandoffConfirmed {
        std::string petId;
        friend bool operator==(const HandoffConfirmed&, const HandoffConfirmed&) = default;
    };
    // The crossing failed: bring the pet back in through that edge at that y.
    struct HandoffFailedReturn {
        BumpPetSnapshot pet;
        BumpEdge edge = BumpEdge::left;
        double y = 0;
        friend bool operator==(const HandoffFailedReturn&, const HandoffFailedReturn&) = default;
    };
    // Show the arriving pet entering.
    struct AcceptIncomingPet {
        BumpPetSnapshot pet;
        BumpEdge entryEdge = BumpEdge::left;
        double entryY = 0;
        BumpCrossStyle style = BumpCrossStyle::walk;
        friend bool operator==(const AcceptIncomingPet&, const AcceptIncomingPet&) = default;
    };
    // Its home called it back before it arrived: send it straight back without showing it.
    struct BounceIncomingPetImmediately {
        BumpPetSnapshot pet;
        BumpEdge exitEdge = BumpEdge::left;
        double y = 0;
        friend bool operator==(const BounceIncomingPetImmediately&, const BounceIncomingPetImmediately&) = default;
    };

    using Value = std::variant<SendHandoff, SendAck, HandoffConfirmed, HandoffFailedReturn, AcceptIncomingPet,
                               BounceIncomingPetImmediately>;
    Value value;

    template <class Case>
        requires std::is_constructible_v<Value, Case>
    BumpHandoffEvent(Case event) : value(std::move(event)) {}  // NOLINT(google-explicit-constructor)

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const BumpHandoffEvent&, const BumpHandoffEvent&) = default;
};

class BumpHandoffMachine {
public:
    // Incoming handoff ids remembered, newest kept: enough for every crossing of a visit
    // that can still be re-sent.
    static constexpr std::size_t maxAcceptedHandoffIds = 64;

    struct PendingExit {
        BumpPetSnapshot pet;
        BumpEdge exitEdge = BumpEdge::left;
        double y = 0;
        BumpCrossStyle style = BumpCrossStyle::walk;
        friend bool operator==(const PendingExit&, const PendingExit&) = default;
    };

    struct AwaitingAck {
        BumpHandoffPayload payload;
        BumpEdge exitEdge = BumpEdge::left;
        int attempts = 0;
        double lastSentAt = 0;
        friend bool operator==(const AwaitingAck&, const AwaitingAck&) = default;
    };

    explicit BumpHandoffMachine(BumpHandoffConfig config = {});

    bool isPetInFlight(std::string_view petId) const;
    // False (and nothing recorded) while the pet is already in flight.
    bool beginExit(const BumpPetSnapshot& pet, BumpEdge exitEdge, double y, BumpCrossStyle style);
    // The pet reached the edge: its pending exit becomes a handoff awaiting its
    // acknowledgement, and the payload to send is returned. None without a pending exit.
    std::optional<BumpHandoffPayload> startHandoff(std::string_view petId, const std::string& handoffId,
                                                   BumpEdge entryEdge, double now);
    // handoffConfirmed for a handoff in flight; none for an unknown or finished one.
    std::optional<BumpHandoffEvent> receiveAck(std::string_view handoffId);
    // [sendAck] for a known id; [sendAck, acceptIncomingPet or bounceIncomingPetImmediately]
    // for a new one.
    std::vector<BumpHandoffEvent> receive(const BumpHandoffPayload& payload, double now);
    void noteIncomingRecall(const std::string& petId, double now);
    // Re-sends and gives up timed-out handoffs; drops expired recalls.
    std::vector<BumpHandoffEvent> tick(double now);
    // Every pet walking out or in flight comes back (pending exits first).
    std::vector<BumpHandoffEvent> abandonAll();

    // Only a pet's own home may call it back: never this device's own pet, never this
    // device itself.
    static bool acceptsRecall(const BumpPetSnapshot& pet, std::string_view senderSessionId,
                              std::string_view localSessionId, std::string_view homePetId);

    BumpHandoffConfig config;
    std::map<std::string, PendingExit, std::less<>> exitingByPetId;
    std::map<std::string, AwaitingAck, std::less<>> awaitingAckByHandoffId;
    // Oldest first, at most maxAcceptedHandoffIds.
    std::deque<std::string> acceptedHandoffIds;
    std::map<std::string, double, std::less<>> pendingIncomingRecalls;
};

}  // namespace nappaw
