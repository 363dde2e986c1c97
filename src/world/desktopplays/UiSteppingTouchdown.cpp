// The interface-stepping play's touchdown: when the pet lands on a planned step, the element
// under its paws reacts (a text row sinks in a wave around the foot, any other element dips
// and tilts) and the pet sinks and tilts with it. The reaction is drawn from a slice of the
// screen captured shortly before the landing; a slice whose window moved or whose row
// scrolled since is not used, and none is ever taken of a password text.
#include "world/desktopplays/UiStepping.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/Log.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"
#include "desktopplay/MacDirectVisualEffectsState.hpp"
#include "desktopplay/MacTextStripWavePhysics.hpp"
#include "desktopplay/scan/MacAXDesktopScanner.hpp"
#include "webplay/CoverColor.hpp"
#include "webplay/scan/MacScreenSliceCapturer.hpp"
#include "world/WorldHub.hpp"
#include "world/desktopplays/DirectPlayHub.hpp"
#include "windows/WindowPerchTracker.hpp"

namespace nappaw {

namespace {

using K = PlaygroundActivity::Kind;
using StepPhase = UiStepping::Session::Phase;

// An effect starts a little way into its curve, so the first frame already shows it.
constexpr double kTouchdownStartPhase = 0.04;
// The share of the wave's sag, and of the element's depth, the pet itself sinks.
constexpr double kTouchdownWavePetShare = 0.45;
constexpr double kTouchdownDepressPetShare = 0.5;
// A host window or a row that moved more than this between capture and use is stale.
constexpr double kTouchdownStaleTolerancePt = 2;
// Strip slice: half-width around the foot (body lengths, capped) and least width.
constexpr double kStripHalfWidthBodies = 2;
constexpr double kStripHalfWidthCapPt = 307.2;
constexpr double kStripLeastWidthPt = 8;
// Element slice: width (body lengths, capped), height cap, least size.
constexpr double kElementWidthBodies = 3.4;
constexpr double kElementWidthCapPt = 640;
constexpr double kElementHeightCapPt = 148;
constexpr double kElementLeastWidthPt = 8;
constexpr double kElementLeastHeightPt = 4;

double touchdownDepressPt(const MacUiHopStep& step) {
    return std::isfinite(step.depressPt) && step.depressPt > 0 ? step.depressPt : 0;
}

// The wave's sag before its bell shape, `elapsed` seconds after touchdown.
double touchdownWavePeak(double elapsed, double depress) {
    const double t = elapsed / MacTextStripWavePhysics::kWaveDuration;
    return std::max(-0.25 * depress, depress * std::exp(-3.8 * t) * std::sin(2.5 * std::numbers::pi * t));
}

MacUiElementDepressSample touchdownDepressSample(double elapsed, const MacUiHopStep& step) {
    const MacUiSurfaceRect surface = step.surface.value_or(MacUiSurfaceRect{});
    const double midX = std::max(surface.left + surface.width() / 2, 0.0);
    return MacTextStripWavePhysics::depressSample(elapsed, midX, surface.width(), step.x, touchdownDepressPt(step));
}

bool touchdownDiffersBy(const Rect& a, const Rect& b, double tolerance) {
    return !(std::abs(a.minX() - b.minX()) <= tolerance) || !(std::abs(a.minY() - b.minY()) <= tolerance) ||
           !(std::abs(a.width() - b.width()) <= tolerance) || !(std::abs(a.height() - b.height()) <= tolerance);
}

bool touchdownFiniteRect(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

std::optional<MacDirectRgbaColor> touchdownCover(const std::optional<WebRgbaColor>& color) {
    if (!color) return std::nullopt;
    return MacDirectRgbaColor{color->red, color->green, color->blue, color->alpha};
}

}  // namespace

// What a slice capture carries from its start to its end on the main actor.
struct UiStepping::StepSlicePrefetch {
    int stepIndex = 0;
    std::uint64_t generation = 0;
    std::uint32_t windowID = 0;
    std::int32_t ownerPID = 0;
    MacUiHopStep step;
    Rect playgroundRect;
    Rect quartzRect;
    Rect hostRect;
    std::vector<std::uint32_t> excludedWindows;
    std::optional<MacDirectRowLiveProbe> probe;
    std::optional<LayerImage> image;
    std::optional<WebRgbaColor> cover;
};

// MARK: - Geometry

std::pair<Rect, Rect> UiStepping::stepSliceGeometry(const MacUiHopStep& step, const MacUiSurfaceRect& surface,
                                                         const Rect* surfaceQuartzRect) const {
    const double body = hub_.petSize();
    const Rect r(surface.left, surface.top, surface.width(), surface.height());
    const double x = step.x;
    Rect slice;
    if (step.useStripWave) {
        const double half = std::min(kStripHalfWidthBodies * body, kStripHalfWidthCapPt);
        const double left = std::max(r.minX(), x - half);
        const double right = std::min(x + half, r.maxX());
        slice = Rect(left, r.minY(), std::max(right - left, kStripLeastWidthPt), r.height());
    } else {
        const double wide = std::min(kElementWidthBodies * body, kElementWidthCapPt);
        const double width = std::min(wide, r.width());
        const double height = std::min(kElementHeightCapPt, r.height());
        double left = r.minX();
        if (r.width() > width) left = std::clamp(x - width / 2, r.minX(), r.maxX() - width);
        slice = Rect(left, r.minY(), std::max(width, kElementLeastWidthPt), std::max(height, kElementLeastHeightPt));
    }
    Rect quartz;
    if (surfaceQuartzRect) {
        quartz = Rect(surfaceQuartzRect->minX() + (slice.minX() - r.minX()),
                      surfaceQuartzRect->minY() + (slice.minY() - r.minY()), slice.width(), slice.height());
    } else {
        const Rect& visible = hub_.quartzSpace().quartzVisibleFrame;
        quartz = slice.offsetBy(visible.minX(), visible.minY());
    }
    return {slice, quartz};
}

Rect UiStepping::currentHostWindowRect(std::uint32_t windowID, const UiStepping::Session& session) const {
    const PerchWindowSnapshot now = hub_.perchTracker().windowSnapshot(windowID, hub_.quartzSpace());
    if (now.kind == PerchWindowSnapshot::Kind::visible) return now.rect;
    return session.lastHostWindowRect;
}

// MARK: - Checks

bool UiStepping::stepSliceStillFits(std::uint32_t windowID, const Rect& capturedHostRect,
                                         const std::optional<MacDirectRowLiveProbe>& probe) const {
    if (windowID != 0 && !capturedHostRect.isEmpty()) {
        const PerchWindowSnapshot now = hub_.perchTracker().windowSnapshot(windowID, hub_.quartzSpace());
        if (now.kind != PerchWindowSnapshot::Kind::visible) return false;  // hidden, minimised or gone
        if (touchdownDiffersBy(now.rect, capturedHostRect, kTouchdownStaleTolerancePt)) return false;  // moved
    }
    if (probe) {
        // A re-read that did not come back in time (the accessibility queue is busy) leaves
        // the row as the host window's check found it.
        using Reading = MacDirectRowTopReading::Kind;
        const MacDirectRowTopReading row = probe->currentTopQuartz();
        switch (row.kind) {
        case Reading::top:
            if (!(std::abs(row.topQuartz - probe->capturedTopQuartz()) <= kTouchdownStaleTolerancePt)) return false;
            break;
        case Reading::gone: return false;
        case Reading::unknown: break;
        }
    }
    return true;
}

bool UiStepping::stepSliceTouchesSecureText(const Rect& quartz, const UiStepping::Session& session) const {
    // A password text with the keyboard focus: its application may show what is typed
    // anywhere near it, so no picture at all until the focus moves on.
    if (hub_.isSecureInputFocused()) return true;
    if (hub_.directPlayHubFamily().desktopScanner() && hub_.directPlayHubFamily().desktopScanner()->secureTextFocused()) return true;
    for (const Rect& secure : session.hostSecureTextQuartzRects) {
        // A rectangle that cannot be compared meets every slice.
        if (!touchdownFiniteRect(secure) || secure.intersects(quartz)) return true;
    }
    return false;
}

// MARK: - Touchdown

void UiStepping::fireUiStepTouchdown(double now) {
    if (hub_.activity().value().kind != K::uiStepping || !uiSteppingSession_) return;
    UiStepping::Session session = *uiSteppingSession_;
    if (session.phase != StepPhase::leapingStep) return;
    const MacUiHopStep* current = session.currentStep();
    const int index = session.currentStepIndex;
    if (!current || session.touchdownFiredStepIndex == index || !current->surface) return;
    const MacUiHopStep step = *current;
    const MacUiSurfaceRect& surface = *step.surface;

    session.touchdownFiredStepIndex = index;
    session.touchdownAtUptime = now;
    session.activeWaveStepIndex = index;

    const auto [rect, quartz] = stepSliceGeometry(step, surface, session.quartzRect(surface));
    (void)quartz;
    const UiStepping::Session::PrefetchedSlice* slice = nullptr;
    if (const auto found = session.prefetchedImages.find(index); found != session.prefetchedImages.end()) {
        // A stale slice stays where it is; this landing just does without it.
        if (stepSliceStillFits(session.anchor.windowID, found->second.capturedHostRect, found->second.rowProbe))
            slice = &found->second;
    }
    const double depress = touchdownDepressPt(step);
    std::optional<LayerImage> image;
    std::optional<MacDirectRgbaColor> cover;
    Rect effectRect = rect;
    if (slice) {
        if (!slice->image.empty()) image = slice->image;
        cover = touchdownCover(slice->cover);
        effectRect = slice->playgroundRect;
    }

    if (step.useStripWave) {
        hub_.directPlayHubFamily().directVisualEffects().setTextLineWave(MacDirectTextLineWaveEffect{.image = image,
                                                                          .playgroundRect = effectRect,
                                                                          .footX = step.x,
                                                                          .phase = kTouchdownStartPhase,
                                                                          .maxSink = depress,
                                                                          .coverColor = cover});
        session.waveDuration = MacTextStripWavePhysics::kWaveDuration;
        session.waveUsesStrip = true;
        session.waveElapsed = kTouchdownStartPhase * session.waveDuration;
        hub_.setPerchProceduralOffset({0, kTouchdownWavePetShare * touchdownWavePeak(session.waveElapsed, depress)});
    } else {
        hub_.directPlayHubFamily().directVisualEffects().setUiElementDepress(MacDirectUiElementDepressEffect{.image = image,
                                                                                  .playgroundRect = effectRect,
                                                                                  .footX = step.x,
                                                                                  .phase = kTouchdownStartPhase,
                                                                                  .maxDepress = depress,
                                                                                  .coverColor = cover});
        session.waveDuration = MacTextStripWavePhysics::kDepressDuration;
        session.waveUsesStrip = false;
        session.waveElapsed = kTouchdownStartPhase * session.waveDuration;
        const MacUiElementDepressSample sample = touchdownDepressSample(session.waveElapsed, step);
        hub_.setPerchProceduralOffset({0, kTouchdownDepressPetShare * sample.offsetY});
        hub_.setPerchProceduralTilt(sample.tiltDegrees);
    }
    session.activeWavePlaygroundRect = effectRect;
    storeUiSteppingSession(std::move(session));
    hub_.kickMotionLoop();
}

void UiStepping::stepUiStepSinkAndTilt(const UiStepping::Session& session) {
    if (!session.activeWaveStepIndex) return;
    const int index = *session.activeWaveStepIndex;
    if (index < 0 || index >= static_cast<int>(session.steps.size())) return;
    const MacUiHopStep& step = session.steps[static_cast<std::size_t>(index)];
    const double elapsed = session.waveElapsed;
    if (session.waveUsesStrip) {
        const double t = elapsed / MacTextStripWavePhysics::kWaveDuration;
        const bool running = std::isfinite(elapsed) && elapsed > 0 && t < 1;
        hub_.setPerchProceduralOffset(
            {0, running ? kTouchdownWavePetShare * touchdownWavePeak(elapsed, touchdownDepressPt(step)) : 0.0});
        return;
    }
    const double t = elapsed / MacTextStripWavePhysics::kDepressDuration;
    if (std::isfinite(elapsed) && elapsed > 0 && t < 1) {
        const MacUiElementDepressSample sample = touchdownDepressSample(elapsed, step);
        hub_.setPerchProceduralOffset({0, kTouchdownDepressPetShare * sample.offsetY});
        hub_.setPerchProceduralTilt(sample.tiltDegrees);
    } else {
        hub_.setPerchProceduralOffset({0, 0});
        hub_.setPerchProceduralTilt(0);
    }
}

// MARK: - Prefetch

void UiStepping::prefetchStepSlice(int stepIndex, const UiStepping::Session& session) {
    // The slices of steps the pet has passed are let go.
    if (uiSteppingSession_ && uiSteppingSession_->generation == session.generation) {
        auto& images = uiSteppingSession_->prefetchedImages;
        std::erase_if(images, [below = uiSteppingSession_->currentStepIndex](const auto& entry) {
            return entry.first < below;
        });
    }
    const MacDirectCapabilities* capabilities = hub_.directCapabilities();
    if (!capabilities || !capabilities->screenRecordingGranted().value() || !hub_.webSliceCapturer()) return;
    if (stepIndex < 0 || stepIndex >= static_cast<int>(session.steps.size())) return;
    const MacUiHopStep& step = session.steps[static_cast<std::size_t>(stepIndex)];
    if (!step.surface) return;

    auto job = std::make_shared<StepSlicePrefetch>();
    job->stepIndex = stepIndex;
    job->generation = session.generation;
    job->windowID = session.anchor.windowID;
    job->ownerPID = session.hostOwnerPID;
    job->step = step;
    std::tie(job->playgroundRect, job->quartzRect) =
        stepSliceGeometry(step, *step.surface, session.quartzRect(*step.surface));
    // The effect then runs without a picture, as it does without the permission.
    if (stepSliceTouchesSecureText(job->quartzRect, session)) return logLine("step slice: none beside a password text");
    if (const std::optional<std::uint32_t> panel = hub_.directPlayWindowNumber())
        job->excludedWindows.push_back(*panel);
    job->hostRect = currentHostWindowRect(session.anchor.windowID, session);

    // The world owns this family: while the world lives, so does the family.
    std::weak_ptr<const void> world = hub_.lifetime();
    // Third: the picture, then its cover colour. A slice is at most 1024 × 512 pixels and
    // the colour reads at most 152 of them: cheap enough for the main actor.
    auto capture = [this, world, job] {
        auto alive = world.lock();
        if (!alive || !hub_.webSliceCapturer()) return;
        hub_.webSliceCapturer()->captureSlice(job->quartzRect, job->excludedWindows,
                                              [this, world, job](std::optional<LayerImage> picture) {
                                                  auto alive = world.lock();
                                                  if (!alive || !picture || picture->empty()) return;
                                                  job->image = std::move(picture);
                                                  job->cover = coverColor(*job->image);
                                                  finishStepSlicePrefetch(job);
                                              });
    };
    // First: the live probe of the row under the slice, so a scroll shows up later.
    RowProbeCapture probe = rowProbeCapture_;
    if (!probe && hub_.directPlayHubFamily().desktopScanner()) {
        MacAXDesktopScanner* scanner = hub_.directPlayHubFamily().desktopScanner();
        probe = [scanner](std::int32_t pid, Rect target, std::function<void(std::optional<MacDirectRowLiveProbe>)> done) {
            scanner->captureRowLiveProbe(pid, target, std::move(done));
        };
    }
    if (!probe) {
        capture();
        return;
    }
    probe(job->ownerPID, job->quartzRect, [job, capture](std::optional<MacDirectRowLiveProbe> found) {
        job->probe = std::move(found);
        capture();
    });
}

void UiStepping::finishStepSlicePrefetch(const std::shared_ptr<StepSlicePrefetch>& job) {
    const double now = hub_.services().runLoop.uptimeSeconds();
    if (!uiSteppingSession_ || uiSteppingSession_->generation != job->generation ||
        job->stepIndex < uiSteppingSession_->currentStepIndex) {
        return;  // ended, replaced, or the pet has moved past the step
    }
    if (!stepSliceStillFits(job->windowID, job->hostRect, job->probe)) return;
    // The focus may have reached a password text, or a rescan found one, while the picture
    // was taken: such a picture is dropped unseen.
    if (stepSliceTouchesSecureText(job->quartzRect, *uiSteppingSession_) || !job->image) return;

    // The landing came first: the running effect of this step gets its picture now.
    if (uiSteppingSession_->touchdownFiredStepIndex == job->stepIndex) {
        const std::optional<MacDirectRgbaColor> cover = touchdownCover(job->cover);
        if (job->step.useStripWave) {
            if (auto wave = hub_.directPlayHubFamily().directVisualEffects().textLineWave().value(); wave && !wave->image) {
                wave->image = job->image;
                wave->coverColor = cover;
                hub_.directPlayHubFamily().directVisualEffects().setTextLineWave(std::move(wave));
            }
        } else if (auto press = hub_.directPlayHubFamily().directVisualEffects().uiElementDepress().value(); press && !press->image) {
            press->image = job->image;
            press->coverColor = cover;
            hub_.directPlayHubFamily().directVisualEffects().setUiElementDepress(std::move(press));
        }
    }
    uiSteppingSession_->prefetchedImages[job->stepIndex] =
        UiStepping::Session::PrefetchedSlice{.image = *job->image,
                                                 .cover = job->cover,
                                                 .playgroundRect = job->playgroundRect,
                                                 .capturedHostRect = job->hostRect,
                                                 .rowProbe = job->probe,
                                                 .readyAtUptime = now};
}

}  // namespace nappaw
