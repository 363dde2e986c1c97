// The desktop plays' shared state kept fresh: the effect records drawn over other
// applications age with every frame and go when their time is up, and the cache of the
// desktop's icons is replaced by an asynchronous scan the hub starts at most every 15 s.
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/RunLoop.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "windows/PlaygroundQuartzSpace.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "world/reactions/Reactions.hpp"
#include "world/webplay/WebPlay.hpp"

namespace nappaw {

namespace {

// While nothing drives it, the audio sway tilt loses this share per second (per frame:
// 1 − 8 dt) and snaps to 0 below the rest threshold.
constexpr double kEffectsSwayDecayPerSecond = 8;
constexpr double kEffectsSwayMovingDegrees = 0.005;
constexpr double kEffectsSwayRestDegrees = 0.01;

// The phase after dt more seconds of an effect lasting `length` seconds; none once over.
std::optional<double> effectsAgedPhase(double phase, double dt, double length) {
    const double next = phase + (std::isfinite(dt) ? dt : 0) / length;
    if (!(next < 1)) return std::nullopt;  // a phase that is not a number ends the effect too
    return next;
}

}  // namespace

// The hub's desktopIcons family: the icon cache's scan, and the one that clears every
// record drawn over other applications when the hub clears the desktop plays' effects.
class DirectPlayHub::DesktopEffectsEntry final : public DirectPlayFamily {
public:
    explicit DesktopEffectsEntry(DirectPlayHub& hub) : hub_(hub) {}
    bool start(double /*now*/, const std::optional<DirectPlayWindowTarget>& /*window*/) override {
        hub_.scanDesktopIconsIfNeeded();
        return true;
    }
    bool scanInFlight() const override { return hub_.desktopIconsScanRunning(); }
    void cancel(bool /*sessionToo*/) override { hub_.desktopIconsScanToken_.reset(); }
    bool clearEffects() override {
        MacDirectVisualEffectsState& effects = hub_.directVisualEffects();
        const bool had = effects.hasAnyEffect();
        effects.clearAll();
        return had;
    }

private:
    DirectPlayHub& hub_;
};

void DirectPlayHub::registerDesktopEffectsFamily() {
    directPlayFamilies_.set(DirectPlayFamilyKind::desktopIcons,
                            std::make_unique<DesktopEffectsEntry>(*this));
}

void DirectPlayHub::stepDirectEffects(double dt, double now) {
    hub_.webPlayFamily().stepWebWordEffects(now);

    MacDirectVisualEffectsState& effects = *directVisualEffects_;
    if (auto wave = effects.textLineWave().value()) {
        if (const auto phase = effectsAgedPhase(wave->phase, dt, kTextLineWaveSeconds)) {
            wave->phase = *phase;
            effects.setTextLineWave(std::move(wave));
        } else {
            effects.clearTextLineWave();
        }
    }
    if (auto press = effects.uiElementDepress().value()) {
        if (const auto phase = effectsAgedPhase(press->phase, dt, kUiElementDepressSeconds)) {
            press->phase = *phase;
            effects.setUiElementDepress(std::move(press));
        } else {
            effects.clearUiElementDepress();
        }
    }
    if (auto bounce = effects.dockBounce().value()) {
        if (const auto phase = effectsAgedPhase(bounce->phase, dt, kDockBounceSeconds)) {
            bounce->phase = *phase;
            effects.setDockBounce(std::move(bounce));
        } else {
            effects.clearDockBounce();
        }
    }
    if (activeDockBounceOverlay_) {
        DirectDockBounceOverlaySnapshot snapshot = *activeDockBounceOverlay_;
        if (const auto phase = effectsAgedPhase(snapshot.phase, dt, kDockBounceSeconds)) {
            snapshot.phase = *phase;
            setActiveDockBounceOverlay(std::move(snapshot));
        } else {
            clearDockBounceOverlay();
        }
    }

    // The audio poll owns the tilt while the reaction can run.
    if (hub_.reactionsFamily().audioReactEnabled() && hub_.reactionsFamily().isAudioMeterSupported()) return;
    const double tilt = hub_.directAudioSwayTiltDegrees().value();
    if (!(std::abs(tilt) > kEffectsSwayMovingDegrees)) return;
    const double factor = std::isfinite(dt) ? std::max(0.0, 1 - kEffectsSwayDecayPerSecond * dt) : 0.0;
    double next = tilt * factor;
    if (std::abs(next) < kEffectsSwayRestDegrees) next = 0;
    hub_.setDirectAudioSwayTilt(next);
}

DirectPlayHub::DesktopIconsScan DirectPlayHub::activeDesktopIconsScan() const {
    DesktopIconsScan scan = desktopIconsScan_;
    if (!scan && desktopScanner_) {
        MacAXDesktopScanner* scanner = desktopScanner_;
        scan = [scanner](PlaygroundQuartzSpace s, std::vector<Rect> rects,
                         std::function<void(std::vector<MacDirectDesktopIcon>)> done) {
            scanner->scanDesktopIcons(s, std::move(rects), std::move(done));
        };
    }
    return scan;
}

void DirectPlayHub::scanDesktopIconsIfNeeded() {
    // A newer scan replaces the one in flight: the old one's answer is dropped.
    desktopIconsScanToken_.reset();
    const PlaygroundQuartzSpace space = hub_.quartzSpace();
    std::vector<Rect> occluders;
    for (const DirectPlayWindowTarget& window : visibleWindows(false)) occluders.push_back(window.playgroundRect);

    DesktopIconsScan scan = activeDesktopIconsScan();
    auto token = std::make_shared<bool>(true);
    desktopIconsScanToken_ = token;
    // The world owns the hub: while the world lives, so does the hub.
    std::weak_ptr<const void> world = hub_.lifetime();
    std::weak_ptr<bool> weakToken = token;
    auto done = [this, world, weakToken](std::vector<MacDirectDesktopIcon> icons) {
        auto alive = world.lock();
        auto held = weakToken.lock();
        // A cancelled or replaced scan no longer holds the hub's token.
        if (!alive || !held || desktopIconsScanToken_ != held) return;
        cachedDesktopIcons_ = std::move(icons);
        desktopIconsScanToken_.reset();
    };
    if (!scan) {
        // No scanner: the scan finds nothing, as one without the permission does.
        hub_.services().runLoop.post([done] { done({}); });
        return;
    }
    scan(space, std::move(occluders), std::move(done));
}

void DirectPlayHub::setCachedDesktopIcons(std::vector<MacDirectDesktopIcon> icons) {
    cachedDesktopIcons_ = std::move(icons);
}

}  // namespace nappaw
