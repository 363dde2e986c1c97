#pragma once
// One device's side of a bump visit: greeting, linking at the touching edges, separating and
// closing; the pets on this screen and their motion; the visit's beats and lines; pets
// crossing to the peer and back. The session reads no clock and does no input or output: the
// host passes in what happened with its own time in seconds and applies the returned effects
// in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "bump/BumpDistanceFilter.hpp"
#include "bump/BumpHandoffMachine.hpp"
#include "bump/BumpProtocol.hpp"
#include "bump/BumpSpeechLines.hpp"
#include "bump/BumpStagePet.hpp"
#include "bump/VisitBeat.hpp"

namespace nappaw {

// Stage geometry and timing; stage units as in BumpStagePet.hpp, bodies in pet widths.
struct BumpSessionConfig {
    double petBodyNormalizedWidth = 0.32;
    double personalSpaceBodies = 1.28;     // between two pets in ordinary poses
    double noseboopSpacingBodies = 1.18;   // while both touch noses
    double snuggleSpacingBodies = 1.22;    // two snuggling pets
    double walkSpeedNormalizedPerSec = 0.36;
    double autoReturnAfterSeparateSeconds = 2.0;
    double beatDedupWindowSeconds = 0.6;

    friend bool operator==(const BumpSessionConfig&, const BumpSessionConfig&) = default;
};

struct BumpConnectionStage {
    enum class Case { confirmingMultiPeer, searching, approaching, linked, separated };

    Case kind = Case::searching;
    // confirmingMultiPeer only: the code both screens show and the peer pet's title.
    std::string pairCode;
    std::string peerTitle;

    static BumpConnectionStage confirmingMultiPeer(std::string pairCode, std::string peerTitle) {
        return {Case::confirmingMultiPeer, std::move(pairCode), std::move(peerTitle)};
    }
    static BumpConnectionStage of(Case kind) { return {kind, {}, {}}; }

    friend bool operator==(const BumpConnectionStage&, const BumpConnectionStage&) = default;
};

enum class BumpHapticEvent { linkSnap, noseboop, crossLand, recall, separated, friendAdded };

// One thing the host must do.
struct BumpSessionEffect {
    struct Send {
        BumpEnvelope envelope;
        friend bool operator==(const Send&, const Send&) = default;
    };
    struct Haptic {
        BumpHapticEvent event = BumpHapticEvent::linkSnap;
        friend bool operator==(const Haptic&, const Haptic&) = default;
    };
    struct ShowNameStrip {
        std::string text;
        friend bool operator==(const ShowNameStrip&, const ShowNameStrip&) = default;
    };
    // A speech line, already localized.
    struct ShowPaperLine {
        std::string line;
        friend bool operator==(const ShowPaperLine&, const ShowPaperLine&) = default;
    };
    // At the linked edge, or (no edge) between two pets on this screen.
    struct ShowNoseMark {
        std::optional<BumpEdge> edge;
        friend bool operator==(const ShowNoseMark&, const ShowNoseMark&) = default;
    };
    // The peer's friend identity as it claims it, and the meet id both devices compute alike.
    // Informational: nothing here has verified the identity.
    struct RecordFriendMeet {
        std::string peerFriendId;
        std::string sessionId;
        friend bool operator==(const RecordFriendMeet&, const RecordFriendMeet&) = default;
    };
    struct FlashDoneTag {
        friend bool operator==(const FlashDoneTag&, const FlashDoneTag&) = default;
    };

    using Value = std::variant<Send, Haptic, ShowNameStrip, ShowPaperLine, ShowNoseMark, RecordFriendMeet, FlashDoneTag>;
    Value value;

    template <class Case>
        requires std::is_constructible_v<Value, Case>
    BumpSessionEffect(Case effect) : value(std::move(effect)) {}  // NOLINT(google-explicit-constructor)

    static BumpSessionEffect send(BumpEnvelope envelope) { return Send{std::move(envelope)}; }
    static BumpSessionEffect haptic(BumpHapticEvent event) { return Haptic{event}; }
    static BumpSessionEffect nameStrip(std::string text) { return ShowNameStrip{std::move(text)}; }
    static BumpSessionEffect paperLine(std::string line) { return ShowPaperLine{std::move(line)}; }
    static BumpSessionEffect paperLine(BumpSpeechLine line) { return ShowPaperLine{bumpSpeechLine(line)}; }
    static BumpSessionEffect noseMark(std::optional<BumpEdge> edge) { return ShowNoseMark{edge}; }
    static BumpSessionEffect friendMeet(std::string peerFriendId, std::string sessionId) {
        return RecordFriendMeet{std::move(peerFriendId), std::move(sessionId)};
    }
    static BumpSessionEffect doneTag() { return FlashDoneTag{}; }

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const BumpSessionEffect&, const BumpSessionEffect&) = default;
};

using BumpSessionEffects = std::vector<BumpSessionEffect>;

class BumpVisitSession {
public:
    // Beat ids remembered for de-duplication; a peer cannot grow the table beyond this.
    static constexpr std::size_t maxSeenBeatIds = 64;
    // A visit's stage holds the home pet and one guest; a crossing that would bring a third
    // pet is neither shown nor acknowledged.
    static constexpr std::size_t maxStagePets = 2;

    BumpVisitSession(std::string localSessionId, BumpPetSnapshot homePet, std::optional<std::string> myFriendIdentityId,
                     bool localUWBAvailable, BumpSessionConfig config = {}, VisitBeats beats = defaultVisitBeats());
    BumpVisitSession(const BumpVisitSession&) = delete;
    BumpVisitSession& operator=(const BumpVisitSession&) = delete;

    // --- What the host calls ---------------------------------------------------------
    // The hello to the peer.
    BumpSessionEffects start(double now);
    // A decoded envelope from the peer; another version or an echo of our own is ignored.
    BumpSessionEffects receive(const BumpEnvelope& envelope, double now);
    // A distance sample in metres, or none when there was no reading.
    BumpSessionEffects updateDistance(std::optional<double> distanceMeters, double now);
    BumpSessionEffects tick(double dt, double now);
    BumpSessionEffects confirmPairCode(double now);
    // The user confirms a bump where distance is not measured (or touches noses once linked).
    BumpSessionEffects manualBump(double now);
    BumpSessionEffects flipEdge(double now);
    BumpSessionEffects sendPetAcross(std::optional<std::string> petId, std::optional<BumpEdge> edge, double now);
    BumpSessionEffects recallHomePet(double now);
    BumpSessionEffects tapPet(std::string_view petId, double now);
    BumpSessionEffects sendFriendRequest(std::string inviteCode, double now);
    // The friendship was made on this device.
    BumpSessionEffects markFriendAdded();
    BumpSessionEffects close(BumpByeReason reason, double now);
    // The peer is gone without a bye.
    BumpSessionEffects peerLost(double now);
    void setDiscoveredPeerCount(std::int64_t count);
    void setLocalUWBAvailable(bool available);
    void updateStageMetrics(double petBodyNormalizedWidth, std::optional<double> walkSpeedNormalizedPerSec);
    // Host notes from the stage view: a pet that should not walk before a time (none: 0), a
    // wake-up animation that has played, the moment a snuggling pet's sleep pose began.
    void setWalkHold(std::string_view petId, std::optional<double> until);
    BumpSessionEffects wakeAnimationFinished(std::string_view petId, double now);
    void markSleepStarted(std::string_view petId, double time);

    // --- Reading ---------------------------------------------------------------------
    const std::string& localSessionId() const { return localSessionId_; }
    const BumpPetSnapshot& homePet() const { return homePet_; }
    const std::optional<std::string>& myFriendIdentityId() const { return myFriendIdentityId_; }
    const BumpSessionConfig& config() const { return config_; }
    const VisitBeats& beats() const { return beats_; }
    const BumpConnectionStage& stage() const { return stage_; }
    const std::optional<BumpHelloPayload>& peerHello() const { return peerHello_; }
    std::int64_t discoveredPeerCount() const { return discoveredPeerCount_; }
    const std::optional<std::string>& pairCode() const { return pairCode_; }
    bool pairConfirmedByMe() const { return pairConfirmedByMe_; }
    std::optional<BumpEdge> localEdge() const { return localEdge_; }
    std::optional<BumpEdge> lastBrokenEdge() const { return lastBrokenEdge_; }
    const BumpDistanceFilter& distanceFilter() const { return distanceFilter_; }
    const BumpHandoffMachine& handoffMachine() const { return handoffMachine_; }
    const std::vector<BumpStagePet>& localPets() const { return localPets_; }
    bool isHomePetAway() const { return isHomePetAway_; }
    bool friendAddedThisSession() const { return friendAddedThisSession_; }
    const std::optional<std::string>& pendingFriendInviteFromPeer() const { return pendingFriendInviteFromPeer_; }
    bool localUWBAvailable() const { return localUWBAvailable_; }
    std::int64_t seqCounter() const { return seqCounter_; }
    std::int64_t idCounter() const { return idCounter_; }
    double lastInteractionAt() const { return lastInteractionAt_; }
    std::optional<double> separatedAt() const { return separatedAt_; }
    const std::map<std::string, double, std::less<>>& seenBeatIds() const { return seenBeatIds_; }
    bool didRecordMeet() const { return didRecordMeet_; }
    bool didShowLookoutLine() const { return didShowLookoutLine_; }
    bool pendingRecallAfterAck() const { return pendingRecallAfterAck_; }
    std::optional<BumpEdge> pendingPeerLinkEdge() const { return pendingPeerLinkEdge_; }

    bool isLinked() const { return stage_.kind == BumpConnectionStage::Case::linked; }
    bool hasPeer() const { return peerHello_.has_value(); }
    bool uwbActive() const { return distanceFilter_.uwbAvailable(); }
    // The peer pet's name strip, or "朋友的猫" before its hello.
    std::string peerPetTitle() const;
    std::optional<BumpApproachHaptic> approachHaptic() const;

    // --- Stage pets and their motion -------------------------------------------------
    BumpSessionEffects stepPets(double dt, double now);
    void resolveSpacing();
    // The home pet looks toward an edge until a time (or walks back from an edge first).
    void lookOut(BumpEdge edge, double until);
    BumpSessionEffects noseBoop(bool broadcast, double now);
    BumpSessionEffects wakePet(std::string_view petId, BumpWakeFollowUp followUp, double now);
    BumpSessionEffects wakeAll(BumpWakeFollowUp followUp, double now);
    BumpSessionEffects finishWake(std::size_t index, double now);
    void enterSnuggleSleep(double now);

    // --- Beats -----------------------------------------------------------------------
    BumpBeatContext makeBeatContext(double now, double dt) const;

    // --- Crossings -------------------------------------------------------------------
    BumpSessionEffects startCrossToPeer(std::string_view petId, BumpEdge edge, double now);
    void placeHomePetBack(BumpEdge entryEdge, double now);
    BumpSessionEffects applyHandoffEvent(const BumpHandoffEvent& event, double now);

protected:
    // Session plumbing.
    BumpSessionEffect sendMessage(BumpMessage message);
    std::string makeId(std::string_view prefix);
    std::string meetSessionId(std::string_view peerSessionId) const;
    BumpEdge coordinatorEdge() const;
    bool isCoordinator() const;
    void handleHello(const BumpHelloPayload& hello, double now);
    BumpSessionEffects handleLink(const BumpLinkPayload& link, double now);
    BumpSessionEffects handleBeat(const BumpBeatPayload& beat, std::string_view senderSessionId, double now);
    BumpSessionEffects linkUp(BumpEdge edge, bool sendLink, double now);
    BumpSessionEffects separate(bool sendUnlink, double now);
    void reset(double now);
    void rememberBeat(const std::string& beatId, double now);

    // Stage helpers.
    std::optional<std::size_t> indexOfPet(std::string_view petId) const;
    std::optional<std::size_t> homePetIndex() const { return indexOfPet(homePet_.petId); }
    bool anyPetDown() const;
    void removePets(std::string_view petId);
    BumpStagePet freshHomePet() const;
    BumpSessionEffects movePet(std::size_t index, double dt, double now);
    BumpSessionEffects wakePetAt(std::size_t index, BumpWakeFollowUp followUp, double now);
    void takeLinkPose(BumpEdge edge, double now);
    BumpSessionEffects takeSeparationPose(BumpEdge lookEdge, double now);
    BumpSessionEffects completeExit(std::size_t index, double now);

    // Beats and crossings.
    BumpSessionEffects evaluateBeats(double dt, double now);
    BumpSessionEffects applyBeatAction(const BumpBeatAction& action, double now);
    BumpSessionEffects handleHandoff(const BumpHandoffPayload& payload, double now);
    BumpSessionEffects handleAck(const std::string& handoffId, double now);
    BumpSessionEffects handleRecallBeat(const std::optional<std::string>& petId, std::string_view senderSessionId,
                                        double now);
    BumpSessionEffects acceptIncomingPet(const BumpHandoffEvent::AcceptIncomingPet& arrival, double now);
    void returnFailedCrossing(const BumpHandoffEvent::HandoffFailedReturn& failed, double now);

    std::string localSessionId_;
    BumpPetSnapshot homePet_;
    std::optional<std::string> myFriendIdentityId_;
    BumpSessionConfig config_;
    VisitBeats beats_;
    BumpConnectionStage stage_;
    std::optional<BumpHelloPayload> peerHello_;
    std::int64_t discoveredPeerCount_ = 0;
    std::optional<std::string> pairCode_;
    bool pairConfirmedByMe_ = false;
    std::optional<BumpEdge> localEdge_;
    std::optional<BumpEdge> lastBrokenEdge_;
    BumpDistanceFilter distanceFilter_;
    BumpHandoffMachine handoffMachine_;
    std::vector<BumpStagePet> localPets_;
    bool isHomePetAway_ = false;
    bool friendAddedThisSession_ = false;
    std::optional<std::string> pendingFriendInviteFromPeer_;
    bool localUWBAvailable_ = false;
    std::int64_t seqCounter_ = 0;
    std::int64_t idCounter_ = 0;
    double lastInteractionAt_ = 0;
    std::optional<double> separatedAt_;
    std::map<std::string, double, std::less<>> seenBeatIds_;
    bool didRecordMeet_ = false;
    bool didShowLookoutLine_ = false;
    bool pendingRecallAfterAck_ = false;
    std::optional<BumpEdge> pendingPeerLinkEdge_;
};

}  // namespace nappaw
