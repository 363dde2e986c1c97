#pragma once
// The pets on one device's visit stage: where each stands, where it is heading, which way it
// faces and what it is doing. Stage units: x from 0 (left edge) to 1 (right edge), y a
// fraction of the stage height; a pet may stand a little beyond an edge while it enters or
// leaves.
#include <limits>
#include <optional>
#include <string>

#include "bump/BumpProtocol.hpp"

namespace nappaw {

namespace BumpStage {
inline constexpr double restingY = 0.52;
inline constexpr double middleX = 0.5;
// Vertical range a walking pet keeps to.
inline constexpr double walkMinY = 0.3;
inline constexpr double walkMaxY = 0.68;
// A pet nearer an edge than this walks back to the middle before it looks out.
inline constexpr double nearEdgeLowX = 0.24;
inline constexpr double nearEdgeHighX = 0.76;
inline constexpr double arrivalDistance = 0.015;
inline constexpr double snuggleArrivalDistance = 0.022;
// Where an exiting pet has left the screen.
inline constexpr double exitDoneLeftX = -0.04;
inline constexpr double exitDoneRightX = 1.04;
inline constexpr double noseboopSeconds = 1.2;
inline constexpr double linkNoseboopSeconds = 1.4;
// From arriving at the snuggle spot to falling asleep.
inline constexpr double snuggleSleepDelaySeconds = 2.05;
inline constexpr double forever = std::numeric_limits<double>::infinity();
}  // namespace BumpStage

// What a pet does once its wake-up has played.
struct BumpWakeFollowUp {
    enum class Case { exit, idle, noseboop };

    Case kind = Case::idle;
    BumpEdge edge = BumpEdge::right;  // exit only: cross to the peer through this edge

    static BumpWakeFollowUp exit(BumpEdge edge) { return {Case::exit, edge}; }
    static BumpWakeFollowUp idle() { return {}; }
    static BumpWakeFollowUp noseboop() { return {Case::noseboop, BumpEdge::right}; }

    friend bool operator==(const BumpWakeFollowUp&, const BumpWakeFollowUp&) = default;
};

struct BumpPetMotion {
    enum class Case { lookout, walkingToSnuggle, snuggleSleep, wakingUp, entering, exiting, idle, walking, noseboop };

    Case kind = Case::idle;
    // The payloads; a field a case does not carry keeps its default, so equality compares
    // case and payload.
    BumpEdge edge = BumpEdge::left;  // lookout, entering, exiting
    bool leanRight = false;          // walkingToSnuggle, snuggleSleep
    bool fromLoaf = false;           // wakingUp
    BumpWakeFollowUp followUp;       // wakingUp

    static BumpPetMotion lookout(BumpEdge edge) { return {Case::lookout, edge, false, false, {}}; }
    static BumpPetMotion walkingToSnuggle(bool leanRight) {
        return {Case::walkingToSnuggle, BumpEdge::left, leanRight, false, {}};
    }
    static BumpPetMotion snuggleSleep(bool leanRight) {
        return {Case::snuggleSleep, BumpEdge::left, leanRight, false, {}};
    }
    static BumpPetMotion wakingUp(bool fromLoaf, BumpWakeFollowUp followUp) {
        return {Case::wakingUp, BumpEdge::left, false, fromLoaf, followUp};
    }
    static BumpPetMotion entering(BumpEdge edge) { return {Case::entering, edge, false, false, {}}; }
    static BumpPetMotion exiting(BumpEdge edge) { return {Case::exiting, edge, false, false, {}}; }
    static BumpPetMotion idle() { return {}; }
    static BumpPetMotion walking() { return {Case::walking, BumpEdge::left, false, false, {}}; }
    static BumpPetMotion noseboop() { return {Case::noseboop, BumpEdge::left, false, false, {}}; }

    // walkingToSnuggle, entering, exiting and walking move the pet toward its target.
    bool isWalking() const;
    // Asleep in a snuggle or playing the wake-up: spacing never pushes such a pet.
    bool isDown() const { return kind == Case::snuggleSleep || kind == Case::wakingUp; }

    friend bool operator==(const BumpPetMotion&, const BumpPetMotion&) = default;
};

struct BumpStagePet {
    BumpPetSnapshot snapshot;
    double x = BumpStage::middleX;
    double y = BumpStage::restingY;
    double targetX = BumpStage::middleX;
    double targetY = BumpStage::restingY;
    bool facingRight = true;
    BumpPetMotion motion;
    double motionUntil = 0;  // end of a timed motion; +infinity while snuggling
    std::optional<double> sleepStartedAt;
    double walkHoldUntil = 0;  // the pet does not walk before this time

    // A pet standing idle at (x, y), its target there too.
    static BumpStagePet at(BumpPetSnapshot snapshot, double x, double y);

    const std::string& petId() const { return snapshot.petId; }
    // Target set to the current position.
    void stay() {
        targetX = x;
        targetY = y;
    }

    friend bool operator==(const BumpStagePet&, const BumpStagePet&) = default;
};

}  // namespace nappaw
