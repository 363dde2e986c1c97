// Sleeping through typing. When the user types while the pet dozes, the input poll rolls
// whether the pet wakes to keep them company: on a miss it stays asleep with a short
// closed-eye stir and, a moment later, a sleepy line; on a hit it wakes with a transition
// clip and comes over to type. A safety timer ends a wake whose clip never reports its end.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/Log.hpp"
#include "base/Text.hpp"
#include "characters/CharacterDirector.hpp"
#include "characters/PetMarkLog.hpp"
#include "stage/Diz77ClipStage.hpp"
#include "world/WorldHub.hpp"
#include "world/typing/TypingCompanion.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

constexpr std::string_view kCurlClipID = "idle.curl";
// The stir of the curl clip (frames, held within the clip).
constexpr std::int64_t kStirFromFrame = 113;
constexpr std::int64_t kStirToFrame = 166;
constexpr std::string_view kWakeClipID = "tr.curlToSit";
constexpr std::string_view kYawnClipID = "act.yawn";
constexpr double kWakeRateMin = 0.8;
constexpr double kWakeRateMax = 2.5;

}  // namespace

// MARK: - Staying asleep

TypingCompanion::TypingStirRange TypingCompanion::typingSleepStirRange(std::int64_t frameCount) {
    const std::int64_t last = std::max<std::int64_t>(0, frameCount - 1);
    return {std::min(last, kStirFromFrame), std::min(last, kStirToFrame)};
}

void TypingCompanion::typingSleepStay() {
    typingSleepStayBubbleTask_.cancel();
    hub_.eventLog().append("typing: sleep stay roll=miss -> closed-eye reaction");

    const auto& catalog = hub_.clipStage().catalog();
    const Diz77ClipInfo* curl = catalog ? catalog->clip(kCurlClipID) : nullptr;
    if (hub_.canPlayCatalogClips() && !hub_.isReduceMotion() && curl) {
        const TypingStirRange range = typingSleepStirRange(curl->frames);
        const Diz77ClipStep step{.clip = std::string(kCurlClipID),
                                 .startFrame = range.from,
                                 .endFrame = range.to,
                                 .loops = false,
                                 .rate = 1.0f,
                                 .reverse = false};
        typingSleepStayReacting_ = true;
        const bool started = hub_.requestClip(Diz77ClipPlan::Kind::doze, {step},
                                         {.underlay = CharacterState::dozing,
                                          .holdState = CharacterState::dozing,
                                          .endsInSit = false,
                                          .holdsLastFrame = true},
                                         ClipRequestStart::play(SeamlessInterruptPriority::system));
        if (!started) typingSleepStayReacting_ = false;
    }

    typingSleepStayBubbleTask_ = hub_.services().runLoop.schedule(0.25, weakly([this] {
        if (hub_.director().presence().value() != PelkoPresence::dozing) return;
        hub_.presenceFamily().showSleepyStayBubble(
            localized("我继续睡了，你先自己打吧", "睡着时用户打字且 77 选择继续睡的困倦气泡台词"), 2.8);
    }));
}

// MARK: - Waking into typing

std::optional<Diz77ClipStep> TypingCompanion::typingWakeStep() const {
    const Diz77ClipInfo* clip = hub_.catalogClipInfo(kWakeClipID, kWakeClipID);
    if (!clip) clip = hub_.catalogClipInfo(kYawnClipID, kYawnClipID);
    if (!clip) return std::nullopt;
    Diz77ClipStep step;
    step.clip = clip->id;
    if (clip->id == kWakeClipID) {
        step.startFrame = 0;
    } else {
        // A substitute plays its active range.
        step.startFrame = clip->activeStart.value_or(0);
        if (clip->activeEnd) step.endFrame = std::min(*clip->activeEnd + 1, clip->frames);
    }
    step.rate = clip->isV5 ? static_cast<float>(std::clamp(clip->targetRate.value_or(1.0), kWakeRateMin, kWakeRateMax))
                           : 1.0f;
    return step;
}

void TypingCompanion::typingSleepWake() {
    typingSleepStayBubbleTask_.cancel();
    typingSleepStayReacting_ = false;
    typingSleepWaking_ = true;
    const std::uint64_t generation = ++typingSleepWakeGeneration_;
    hub_.director().setPresence(PelkoPresence::waking);
    hub_.eventLog().append("typing: sleep wake roll=hit -> zero-flash wake transition");

    if (!hub_.canPlayCatalogClips() || hub_.isReduceMotion()) {
        finishTypingSleepWake();
        return;
    }
    const std::optional<Diz77ClipStep> step = typingWakeStep();
    if (!step) {
        finishTypingSleepWake();
        return;
    }
    const bool started = hub_.requestClip(Diz77ClipPlan::Kind::wake, {*step},
                                     {.underlay = CharacterState::dozing,
                                      .holdState = std::nullopt,
                                      .endsInSit = true,
                                      .holdsLastFrame = true},
                                     ClipRequestStart{ClipRequestStart::Kind::start,
                                                      SeamlessInterruptPriority::ambient});
    if (!started) {
        finishTypingSleepWake();
        return;
    }
    hub_.eventLog().append("typing: wake clip started (" + step->clip + ")");
    // The plan's end normally finishes the wake; this ends it when the end never comes.
    typingSleepWakeSafetyTask_ =
        hub_.services().runLoop.schedule(kTypingWakeSafetySeconds, weakly([this, generation] {
            if (typingSleepWakeGeneration_ == generation && typingSleepWaking_) finishTypingSleepWake();
        }));
}

// MARK: - Plan ends

bool TypingCompanion::typingPlanDidEnd(Diz77ClipPlan::Kind kind) {
    if (kind == Diz77ClipPlan::Kind::typing) {
        finishTypingPlan();
        return true;
    }
    if (kind == Diz77ClipPlan::Kind::wake && typingSleepWaking_) {
        finishTypingSleepWake();
        return true;
    }
    if (kind != Diz77ClipPlan::Kind::doze || !typingSleepStayReacting_) return false;
    typingSleepStayReacting_ = false;
    // Back to the curled sleep.
    const auto& catalog = hub_.clipStage().catalog();
    if (hub_.director().presence().value() == PelkoPresence::dozing && hub_.canPlayCatalogClips() && catalog &&
        catalog->clip(kCurlClipID)) {
        const Diz77ClipStep step{.clip = std::string(kCurlClipID), .startFrame = 0, .endFrame = std::nullopt,
                                 .loops = true, .rate = 1.0f, .reverse = false};
        (void)hub_.requestClip(Diz77ClipPlan::Kind::doze, {step},
                          {.underlay = CharacterState::dozing, .holdState = CharacterState::dozing},
                          ClipRequestStart::play(SeamlessInterruptPriority::system));
    }
    return true;
}

}  // namespace nappaw
