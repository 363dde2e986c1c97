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
#include "world/PlaygroundWorld.hpp"

namespace nappaw {

namespace {

// The watch rate while the companion waits, when the tuning gives no number.
constexpr double kFallbackWatchHz = 4;

}  // namespace

bool PlaygroundWorld::hubCompanionEngaged() const {
    using S = MacTypingCompanion::InternalState;
    const S s = typingCompanion_.state();
    return s == S::approach || s == S::settle || s == S::session || s == S::switching || s == S::leaving;
}

bool PlaygroundWorld::hubCompanionApproaching() const {
    return typingCompanion_.state() == MacTypingCompanion::InternalState::approach;
}

double PlaygroundWorld::hubTypingQuietUntil() const { return typingCompanion_.typingQuietUntil(); }

bool PlaygroundWorld::hubCompanionBusy(double t) const { return typingCompanion_.isBusy(t); }

void PlaygroundWorld::hubAbortCompanion(std::string_view reason, double t) {
    // The companion logs the reason; the stage is torn down by the caller.
    (void)typingCompanion_.abort(std::string(reason), t);
}

bool PlaygroundWorld::hubTypingStageShown() const { return typingStepPhase_ != DirectTypingStagePhase::none; }

void PlaygroundWorld::hubFinishTypingStage(std::string_view reason, bool immediately, bool keepActivity) {
    finishTypingStage(reason, immediately, keepActivity);
}

void PlaygroundWorld::hubTeardownTypingStage(bool immediately) { teardownTypingStage(immediately); }

void PlaygroundWorld::hubNoteNextTypingAction(std::string_view action, double t) { logNextTypingAction(action, t); }

std::uint32_t PlaygroundWorld::hubKeyInputTick() const {
    return directTypingMonitor_ ? directTypingMonitor_->lastKeyInputTick() : 0;
}

void PlaygroundWorld::hubRefreshTypingMonitor(bool active) {
    const auto& catalog = clipStage_->catalog();
    const bool wanted = active && directCapabilities_ &&
                        directCapabilities_->typingCompanionEnabled().value() &&
                        clipSkinID() == SkinCatalog::kDefaultSkinID && catalog &&
                        catalog->manifest.typingManifest.has_value();
    const bool engaged = hubCompanionEngaged();
    if (!wanted) {
        hubStopTypingMonitor();
        if (engaged) hubFinishTypingStage("suspended", true, false);
        return;
    }
    MacTypingInputMonitor* monitor = &directTypingMonitor();
    const double hz = typingCompanion_.params().typingWatchHz;
    if (!monitor->isRunning()) {
        typingLastMouseEventCount_ = monitor->mouseEventCount();
        monitor->start(1.0 / std::max(std::isnan(hz) ? 1.0 : hz, 1.0));
    }
    if (engaged) {
        kickMotionLoop();
        monitor->setExternallyDriven(driver_.hasLink() || driver_.hasFallbackTimer());
        return;
    }
    monitor->setExternallyDriven(false);
    stopMotionLoopIfIdle();
    monitor->setSampleRate(1.0 / (std::isfinite(hz) ? std::clamp(hz, 1.0, 60.0) : kFallbackWatchHz));
}

void PlaygroundWorld::reloadTypingTuning() {
    typingCompanion_.setParams(MacTypingParams::fromTuning(services_.params));
    typingLayerClocks_.setParams(TypingLayerParams::fromTuning(services_.params));
    refreshDirectPlayMonitors();
}

void PlaygroundWorld::hubStopTypingMonitor() {
    MacTypingInputMonitor* monitor = directTypingMonitor_.get();
    if (!monitor) return;
    monitor->setExternallyDriven(false);
    stopMotionLoopIfIdle();
    if (monitor->isRunning()) monitor->stop();
}

}  // namespace nappaw
