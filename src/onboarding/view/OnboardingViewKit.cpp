/*
 * Resolves the optional services of the view context to plain fallbacks and runs the repeating
 * timer behind the redraw clock. Callers can ask for a picture, the time or the motion setting
 * without checking whether that service was given. The clock reads the time on each tick and
 * passes it on with its paused flag.
 */
#include "onboarding/view/OnboardingViewKit.hpp"

#include <utility>

#include "paper/view/PaperStyle.hpp"
#include "platform/ReduceMotionSetting.hpp"

namespace nappaw {

// The run loop is dereferenced here, so it must be set. footerModel is left null for its owner to
// fill in, and trackStep and applicationIsActive are not carried over.
OnboardingViewContext OnboardingViewContext::make(MacOnboardingRootModel& model, const OnboardingViewServices& services) {
    return OnboardingViewContext{
        .model = model,
        .runLoop = *services.runLoop,
        .movies = services.movies,
        .clipFile = services.clipFile,
        .picture = services.picture,
        .reduceMotion = services.reduceMotion,
        .pointer = services.pointer,
        .playCue = services.playCue,
        .wallClockMillis = services.wallClockMillis,
        .feedback = services.feedback,
        .footer = services.footer,
    };
}

bool OnboardingViewContext::reducesMotion() const { return reduceMotion && reduceMotion->reduceMotion().value(); }

std::int64_t OnboardingViewContext::nowMillis() const {
    return wallClockMillis ? wallClockMillis() : runLoop.epochMillis();
}

QPixmap OnboardingViewContext::pictureNamed(std::string_view name) const { return picture ? picture(name) : QPixmap(); }

PaperEnvironment OnboardingViewContext::paperEnvironment() const {
    return PaperEnvironment{.runLoop = &runLoop, .reduceMotion = reduceMotion, .feedback = feedback, .bundle = nullptr};
}

void OnboardingViewContext::cue(std::string_view name, bool force) const {
    if (playCue) playCue(name, force);
}

// ---------------------------------------------------------------------------------------

OnboardingRedrawClock::OnboardingRedrawClock(RunLoop& runLoop, std::function<std::int64_t()> wallClockMillis, Tick tick)
    : runLoop_(runLoop), wallClockMillis_(std::move(wallClockMillis)), tick_(std::move(tick)) {}

// The repeating callback holds a bare this.
OnboardingRedrawClock::~OnboardingRedrawClock() { timer_.cancel(); }

void OnboardingRedrawClock::setPaused(bool paused) {
    // paused_ begins as true, so without started_ a first setPaused(true) would return here and
    // never give its tick.
    if (started_ && paused == paused_) return;
    started_ = true;
    paused_ = paused;
    timer_.cancel();
    if (!paused_) timer_ = runLoop_.scheduleRepeating(kIntervalSeconds, [this] { fire(); });
    // Fires after paused_ has changed, so the tick reports the new state, and a resumed picture
    // need not wait for the first interval.
    fire();
}

void OnboardingRedrawClock::fire() {
    if (!tick_) return;
    const std::int64_t now = wallClockMillis_ ? wallClockMillis_() : runLoop_.epochMillis();
    tick_(now, paused_);
}

// ---------------------------------------------------------------------------------------

QColor onboardingColor(const PaperColor& colour) { return paperColor(colour); }

QFont onboardingFont(const PaperFontSpec& spec) { return paperQFont(spec); }

}  // namespace nappaw
