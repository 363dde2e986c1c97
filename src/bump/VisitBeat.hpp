#pragma once
// The scripted moments of a linked bump visit. A beat looks at a snapshot of the visit and
// answers with actions the session applies; beats keep no state of their own (the session's
// last interaction time is their memory).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bump/BumpProtocol.hpp"
#include "bump/BumpStagePet.hpp"

namespace nappaw {

struct BumpBeatContext {
    double now = 0;
    double dt = 0;  // 0 for a tap
    std::string localSessionId;
    std::string homePetId;
    bool isCoordinator = true;
    std::optional<BumpEdge> localEdge;
    bool isLinked = false;
    double idleSeconds = 0;  // never negative
    std::vector<BumpStagePet> pets;

    friend bool operator==(const BumpBeatContext&, const BumpBeatContext&) = default;
};

struct BumpBeatAction {
    enum class Case { triggerNoseBoop, startCrossToPeer, enterSnuggleSleep };

    Case kind = Case::enterSnuggleSleep;
    bool broadcast = false;  // triggerNoseBoop
    std::string petId;       // startCrossToPeer

    static BumpBeatAction triggerNoseBoop(bool broadcast) { return {Case::triggerNoseBoop, broadcast, {}}; }
    static BumpBeatAction startCrossToPeer(std::string petId) {
        return {Case::startCrossToPeer, false, std::move(petId)};
    }
    static BumpBeatAction enterSnuggleSleep() { return {}; }

    friend bool operator==(const BumpBeatAction&, const BumpBeatAction&) = default;
};

class VisitBeat {
public:
    virtual ~VisitBeat() = default;

    virtual const std::string& id() const = 0;
    // The actions for this tick.
    virtual std::vector<BumpBeatAction> evaluate(const BumpBeatContext& context) const = 0;
    // The actions for a tap on a pet; none unless the beat answers taps.
    virtual std::vector<BumpBeatAction> onTap(std::string_view petId, const BumpBeatContext& context) const;
};

// Two pets standing close and idle touch noses once the visit has been quiet a moment.
class NoseBoopBeat final : public VisitBeat {
public:
    explicit NoseBoopBeat(std::string id = "noseboop", double autoCooldownSeconds = 5.0);

    const std::string& id() const override { return id_; }
    double autoCooldownSeconds() const { return autoCooldownSeconds_; }
    std::vector<BumpBeatAction> evaluate(const BumpBeatContext& context) const override;
    std::vector<BumpBeatAction> onTap(std::string_view petId, const BumpBeatContext& context) const override;

private:
    std::string id_;
    double autoCooldownSeconds_;
};

// The coordinating device sends a lone idle pet across now and then.
class WanderCrossBeat final : public VisitBeat {
public:
    explicit WanderCrossBeat(std::string id = "wander_cross", double crossIntervalSeconds = 9.0);

    const std::string& id() const override { return id_; }
    double crossIntervalSeconds() const { return crossIntervalSeconds_; }
    std::vector<BumpBeatAction> evaluate(const BumpBeatContext& context) const override;

private:
    std::string id_;
    double crossIntervalSeconds_;
};

// Two pets left alone long enough snuggle up and sleep.
class SnuggleSleepBeat final : public VisitBeat {
public:
    explicit SnuggleSleepBeat(std::string id = "snuggle_sleep", double idleThresholdSeconds = 10.0);

    const std::string& id() const override { return id_; }
    double idleThresholdSeconds() const { return idleThresholdSeconds_; }
    std::vector<BumpBeatAction> evaluate(const BumpBeatContext& context) const override;

private:
    std::string id_;
    double idleThresholdSeconds_;
};

using VisitBeats = std::vector<std::shared_ptr<const VisitBeat>>;

// Nose boop, wander cross and snuggle sleep, in that order, with their default tuning.
VisitBeats defaultVisitBeats();

}  // namespace nappaw
