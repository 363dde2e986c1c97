// The web play as one of the desktop-play hub's families: the hub's tick reaches the
// reactions (or the phase tick of a running play), its monitor refresh the web play's
// watchers, and its cancel and stop paths the runtime.
#include <memory>

#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "world/MacWebPlayRuntime.hpp"
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

using FamilyWebPhase = MacWebPlayRuntime::Phase;

// The world owns the hub that owns this family, so the reference never dangles.
class WorldWebPlayFamily final : public WebPlayFamily {
public:
    explicit WorldWebPlayFamily(PlaygroundWorld& world) : world_(world) {}

    // The hub's tick: a click by the pet, scrolling on its line, a selection held still.
    bool start(double now, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        const bool wasIdle = world_.webPlayRuntime().phase == FamilyWebPhase::idle;
        world_.tickWebPlayReactions(now);
        return wasIdle && world_.webPlayRuntime().phase == FamilyWebPhase::scanning;
    }
    bool scanInFlight() const override { return world_.webPlayRuntime().phase == FamilyWebPhase::scanning; }
    void cancel(bool /*sessionToo*/) override { world_.webPlayRuntime().cancelTasks(); }
    // The pet left the web play activity: a play still under way ends; the word effects of a
    // play that has finished play out by themselves.
    void activityLeft() override {
        if (world_.webPlayRuntime().phase != FamilyWebPhase::idle) world_.endWebPlay(WebPlayInterruptReason::userWandOrCall, true);
    }
    bool clearEffects() override {
        MacWebPlayRuntime& runtime = world_.webPlayRuntime();
        runtime.activeWordDrop.reset();
        runtime.activeWordSwat.reset();
        return world_.webPlayOverlayState().clearAll();
    }

    bool isRunning() const override { return world_.webPlayRuntime().phase != FamilyWebPhase::idle; }
    void advance(double now) override { world_.tickWebPlaySession(now); }
    void setMonitors(bool install) override { world_.installWebPlayMonitors(install); }
    void end(WebPlayInterruptReason reason, bool keepActivity) override { world_.endWebPlay(reason, keepActivity); }

private:
    PlaygroundWorld& world_;
};

}  // namespace

void PlaygroundWorld::registerWebPlayFamily() {
    directPlayFamilies_.setWebPlay(std::make_unique<WorldWebPlayFamily>(*this));
}

}  // namespace nappaw
