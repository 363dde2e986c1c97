#pragma once
// The follow-you bookkeeping the ambient tick keeps for the shared pet on this computer: the
// activity score this computer reports, the hold after the pet's last move, and the gate that
// decides when the pet may be asked to come here. Pure rules over a snapshot; the world reads
// the idle monitor and the presence and acts on the outcome.
#include <cstdint>
#include <optional>

#include "presence/PetPresence.hpp"

namespace nappaw {

struct PlaygroundFollowProbe {
    // Score of this computer while the user works at it, and otherwise.
    static constexpr std::int64_t kActiveScore = 800;
    static constexpr std::int64_t kIdleScore = 0;
    // Continuous use needed for the active score and for a follow attempt.
    static constexpr double kActiveThresholdSeconds = 120;
    // An unchanged score is reported again at most this often.
    static constexpr double kReportHeartbeatSeconds = 15;
    // Idle this long counts as having left the computer; below kBackIdleSeconds as back.
    static constexpr double kAwayIdleSeconds = 300;
    static constexpr double kBackIdleSeconds = 30;
    // No follow attempt this soon after the pet arrived anywhere.
    static constexpr double kRecentArrivalSeconds = 300;

    struct Inputs {
        // The local view: the pet is here / settled on another device.
        bool viewIsHere = true;
        bool viewIsWindow = false;
        bool screenAsleep = false;
        bool screenLocked = false;
        bool fullscreenOrSharing = false;
        bool playgroundHidden = false;
        // The idle time cannot be read.
        bool coarse = false;
        bool followYouEnabled = false;
        double idleSeconds = 0;
        double continuousActiveSeconds = 0;
        // Since the shared pet last arrived anywhere; none when it never did.
        std::optional<double> secondsSinceLastArrival;
        std::int64_t stateVersion = 0;
        // The presence store's location is this computer.
        bool locationIsHere = true;
        bool travelingOrLeaving = false;
        bool waitingIncomingBeat = false;
        // The activity is a case without payload other than the stretch preparation.
        bool activityAllowsFollow = true;
    };

    enum class Outcome : std::uint8_t {
        idleBehaviours,  // the tick goes on to the idle behaviours
        requestFollow,   // ask for the pet to come here, then end the tick
        endTick,         // a local condition holds the attempt back; the next tick tries again
    };

    // One tick of the gate; updates it in place.
    static Outcome step(ComputerFollowGate& gate, const Inputs& in);

    // The score this computer reports.
    static std::int64_t activityScore(const Inputs& in);

    // What is left of the hold after the pet's last move: the larger of the two remainders,
    // each counted only while below the hold; 0 when follow-you is off.
    static double remainingHysteresis(bool followYouEnabled, std::optional<double> secondsSinceLastArrival,
                                      std::optional<double> secondsSinceLeftHere);
};

}  // namespace nappaw
