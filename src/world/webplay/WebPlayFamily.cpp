// The web play as one of the desktop-play hub's families: the hub's tick reaches the
// reactions (or the phase tick of a running play), its monitor refresh the web play's
// watchers, and its cancel and stop paths the runtime.
#include <memory>

#include "webplay/MacWebPlayOverlayState.hpp"
#include "webplay/WebPlaySessionGuard.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/webplay/MacWebPlayRuntime.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

namespace {

using FamilyWebPhase = MacWebPlayRuntime::Phase;

}  // namespace

// The world owns both the desktop-play hub and this family, so the reference never dangles.
class WebPlay::HubEntry final : public WebPlayFamily {
public:
    explicit HubEntry(WebPlay& play) : play_(play) {}

    // The hub's tick: a click by the pet, scrolling on its line, a selection held still.
    bool start(double now, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        const bool wasIdle = play_.webPlayRuntime().phase == FamilyWebPhase::idle;
        play_.tickWebPlayReactions(now);
        return wasIdle && play_.webPlayRuntime().phase == FamilyWebPhase::scanning;
    }
    bool scanInFlight() const override { return play_.webPlayRuntime().phase == FamilyWebPhase::scanning; }
    void cancel(bool /*sessionToo*/) override { play_.webPlayRuntime().cancelTasks(); }
    // The pet left the web play activity: a play still under way ends; the word effects of a
    // play that has finished play out by themselves.
    void activityLeft() override {
        if (play_.webPlayRuntime().phase != FamilyWebPhase::idle) play_.endWebPlay(WebPlayInterruptReason::userWandOrCall, true);
    }
    bool clearEffects() override {
        MacWebPlayRuntime& runtime = play_.webPlayRuntime();
        runtime.activeWordDrop.reset();
        runtime.activeWordSwat.reset();
        return play_.webPlayOverlayState().clearAll();
    }

    bool isRunning() const override { return play_.webPlayRuntime().phase != FamilyWebPhase::idle; }
    void advance(double now) override { play_.tickWebPlaySession(now); }
    void setMonitors(bool install) override { play_.installWebPlayMonitors(install); }
    void end(WebPlayInterruptReason reason, bool keepActivity) override { play_.endWebPlay(reason, keepActivity); }

private:
    WebPlay& play_;
};

WebPlay::WebPlay(WorldHub& hub) : hub_(hub) {}

WebPlay::~WebPlay() = default;

void WebPlay::registerWebPlayFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().setWebPlay(std::make_unique<HubEntry>(*this));
}

}  // namespace nappaw
