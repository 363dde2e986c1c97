// Interface stepping as one of the desktop-play hub's families: the idle picker's starters,
// the hub's cancel, activity-change and effect-clearing paths, the row perch the hub asks
// about; plus the session store every part of the play shares.
#include "world/desktopplays/UiStepping.hpp"

#include <memory>
#include <optional>

#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "world/desktopplays/DirectPlayFamilies.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/desktopplays/TypingClimb.hpp"
#include "world/rowperch/RowPerch.hpp"

namespace nappaw {

namespace {
using UiFamilyKind = PlaygroundActivity::Kind;
using UiFamilyPhase = UiStepping::Session::Phase;
}  // namespace

// The world owns both the desktop-play hub and this family, so the reference never dangles.
class UiStepping::HubEntry final : public UiSteppingFamily {
public:
    explicit HubEntry(UiStepping& stepping) : stepping_(stepping) {}

    bool scanInFlight() const override { return stepping_.uiSteppingScanPending(); }
    // The hub has advanced the generation already.
    void cancel(bool sessionToo) override {
        stepping_.cancelUiSteppingScan();
        if (sessionToo) {
            stepping_.hub_.rowPerchFamily().stopRowPerchWatch();
            stepping_.endUiSteppingSession();
        }
    }
    void activityLeft() override {
        stepping_.hub_.rowPerchFamily().stopRowPerchWatch();
        stepping_.endUiSteppingSession();
        stepping_.uiSteppingFamilyClearEffects();
    }
    bool clearEffects() override { return stepping_.uiSteppingFamilyClearEffects(); }

    std::optional<DirectRowPerchPhase> rowPerchPhase() const override {
        const auto& session = stepping_.uiSteppingSession_;
        if (!session) return std::nullopt;
        switch (session->phase) {
            case UiFamilyPhase::rowPerchSitting: return DirectRowPerchPhase::sitting;
            case UiFamilyPhase::rowPerchDozing: return DirectRowPerchPhase::dozing;
            case UiFamilyPhase::rowPerchWalking: return DirectRowPerchPhase::walking;
            default: return std::nullopt;
        }
    }
    std::optional<std::uint32_t> rowPerchWindowID() const override {
        const auto& session = stepping_.uiSteppingSession_;
        if (!session || !session->isRowPerchPhase()) return std::nullopt;
        return session->anchor.windowID;
    }
    void stopRowPerchWatch() override { stepping_.hub_.rowPerchFamily().stopRowPerchWatch(); }
    bool tryStartNearby() override { return stepping_.startNearbyUiHop(false); }
    bool tryStartDesktopHop() override { return stepping_.startDesktopHop(false); }
    bool typingClimb() override { return stepping_.hub_.typingClimbFamily().startTypingClimbScan(); }

private:
    UiStepping& stepping_;
};

UiStepping::UiStepping(WorldHub& hub) : hub_(hub) {}

UiStepping::~UiStepping() = default;

void UiStepping::registerUiSteppingFamily() {
    hub_.directPlayHubFamily().directPlayFamilies().setUiStepping(std::make_unique<HubEntry>(*this));
}

bool UiStepping::uiSteppingFamilyClearEffects() {
    MacDirectVisualEffectsState& effects = hub_.directPlayHubFamily().directVisualEffects();
    const bool had = effects.textLineWave().value().has_value() || effects.uiElementDepress().value().has_value();
    effects.clearTextLineWave();
    effects.clearUiElementDepress();
    return had;
}

void UiStepping::storeUiSteppingSession(Session session) {
    // A copy made under an older generation (the hub cancelled, a new start replaced the
    // session) never overwrites what is stored now.
    if (session.generation != hub_.directPlayHubFamily().directPlayFamilies().generation(DirectPlayFamilyKind::uiStepping)) return;
    if (uiSteppingSession_ && uiSteppingSession_->generation != session.generation) return;
    uiSteppingSession_ = std::move(session);
}

bool UiStepping::isUiSteppingRestingOnRow() const {
    if (hub_.activity().value().kind != UiFamilyKind::uiStepping || !uiSteppingSession_) return false;
    const UiFamilyPhase phase = uiSteppingSession_->phase;
    if (phase != UiFamilyPhase::rowPerchSitting && phase != UiFamilyPhase::rowPerchDozing) return false;
    return !hub_.locomotion().moveLeg && !hub_.locomotion().leap && !hub_.locomotion().groundWalk;
}

}  // namespace nappaw
