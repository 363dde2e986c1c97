// The typing companion as the desktop-play hub sees it: whether it is engaged or still on its
// way, its quiet period, its abort, the typing stage's end, and the input monitor that the
// hub starts, re-tunes and stops with the switches.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "characters/SkinCatalog.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/typing/TypingCompanion.hpp"

namespace nappaw {

namespace {

// The watch rate while the companion waits, when the tuning gives no number.
constexpr double kFallbackWatchHz = 4;

}  // namespace

bool TypingCompanion::hubCompanionEngaged() const {
    using S = MacTypingCompanion::InternalState;
    const S s = companion_.state();
    return s == S::approach || s == S::settle || s == S::session || s == S::switching || s == S::leaving;
}

bool TypingCompanion::hubCompanionApproaching() const {
    return companion_.state() == MacTypingCompanion::InternalState::approach;
}

double TypingCompanion::hubTypingQuietUntil() const { return companion_.typingQuietUntil(); }

bool TypingCompanion::hubCompanionBusy(double t) const { return companion_.isBusy(t); }

void TypingCompanion::hubAbortCompanion(std::string_view reason, double t) {
    // The companion logs the reason; the stage is torn down by the caller.
    (void)companion_.abort(std::string(reason), t);
}

bool TypingCompanion::hubTypingStageShown() const { return typingStepPhase_ != Phase::none; }

void TypingCompanion::hubFinishTypingStage(std::string_view reason, bool immediately, bool keepActivity) {
    finishTypingStage(reason, immediately, keepActivity);
}

void TypingCompanion::hubTeardownTypingStage(bool immediately) { teardownTypingStage(immediately); }

void TypingCompanion::hubNoteNextTypingAction(std::string_view action, double t) { logNextTypingAction(action, t); }

std::uint32_t TypingCompanion::hubKeyInputTick() const {
    return monitor_ ? monitor_->lastKeyInputTick() : 0;
}

void TypingCompanion::hubRefreshTypingMonitor(bool active) {
    const auto& catalog = hub_.clipStage().catalog();
    const bool wanted = active && hub_.directCapabilities() &&
                        hub_.directCapabilities()->typingCompanionEnabled().value() &&
                        hub_.clipSkinID() == SkinCatalog::kDefaultSkinID && catalog &&
                        catalog->manifest.typingManifest.has_value();
    const bool engaged = hubCompanionEngaged();
    if (!wanted) {
        hubStopTypingMonitor();
        if (engaged) hubFinishTypingStage("suspended", true, false);
        return;
    }
    MacTypingInputMonitor* monitor = &directTypingMonitor();
    const double hz = companion_.params().typingWatchHz;
    if (!monitor->isRunning()) {
        typingLastMouseEventCount_ = monitor->mouseEventCount();
        monitor->start(1.0 / std::max(std::isnan(hz) ? 1.0 : hz, 1.0));
    }
    if (engaged) {
        hub_.kickMotionLoop();
        monitor->setExternallyDriven(hub_.motionLoopTicks());
        return;
    }
    monitor->setExternallyDriven(false);
    hub_.stopMotionLoopIfIdle();
    monitor->setSampleRate(1.0 / (std::isfinite(hz) ? std::clamp(hz, 1.0, 60.0) : kFallbackWatchHz));
}

void TypingCompanion::reloadTypingTuning() {
    companion_.setParams(MacTypingParams::fromTuning(hub_.services().params));
    typingLayerClocks_.setParams(TypingLayerParams::fromTuning(hub_.services().params));
    hub_.directPlayHubFamily().refreshDirectPlayMonitors();
}

void TypingCompanion::hubStopTypingMonitor() {
    MacTypingInputMonitor* monitor = monitor_.get();
    if (!monitor) return;
    monitor->setExternallyDriven(false);
    hub_.stopMotionLoopIfIdle();
    if (monitor->isRunning()) monitor->stop();
}

}  // namespace nappaw
