// The drowsy bubble of a pet that stays asleep, and the snap of a resting pet back onto its
// furniture after the skin, the furniture or the shared skin changed.
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/Published.hpp"
#include "characters/PetMarkLog.hpp"
#include "world/WorldHub.hpp"
#include "world/shadow/ContactShadow.hpp"
#include "world/tutorial/WandTutorial.hpp"
#include "world/presence/Presence.hpp"

namespace nappaw {

namespace {

using StaySpot = PlaygroundActivity::Kind;

// Each step of the drowsy bubble goes on only while its own line is still shown.
bool sleepyLineStillShows(const WorldHub& hub, const std::string& text) {
    const auto& line = hub.spokenLine().value();
    return line && *line == text;
}

}  // namespace

// MARK: - The drowsy bubble

std::int64_t Presence::sleepyHoldMilliseconds(double holdSeconds) {
    // Written so that a hold that is not a number holds the shortest time.
    if (!(holdSeconds >= kSleepyHoldMinSeconds)) return std::llround(kSleepyHoldMinSeconds * 1000);
    if (holdSeconds >= kSleepyHoldMaxSeconds) return std::llround(kSleepyHoldMaxSeconds * 1000);
    return std::llround(holdSeconds * 1000);
}

void Presence::showSleepyStayBubble(std::string text, double holdSeconds) {
    if (hub_.tutorialFamily().isShowingWandTutorial().value()) return;
    speechDismissTask_.cancel();
    hub_.setSpokenLineIsSleepy(true);
    hub_.setSpokenLineOpacity(0);
    hub_.setSpokenLine(text);
    hub_.eventLog().append("typing: sleep stay bubble shown");

    const double hold = static_cast<double>(sleepyHoldMilliseconds(holdSeconds)) / 1000;
    // One handle for every step: a later line cancels whichever step is pending.
    RunLoop& loop = hub_.services().runLoop;
    speechDismissTask_ = loop.schedule(kSleepyFadeInDelaySeconds, [this, &loop, life = hub_.lifetime(),
                                                                    text = std::move(text), hold] {
        if (!life.lock() || !sleepyLineStillShows(hub_, text)) return;
        hub_.setSpokenLineOpacity(1.0);
        speechDismissTask_ = loop.schedule(hold, [this, &loop, life, text] {
            if (!life.lock() || !sleepyLineStillShows(hub_, text)) return;
            hub_.setSpokenLineOpacity(0);
            speechDismissTask_ = loop.schedule(kSleepyFadeOutSeconds, [this, life, text] {
                if (!life.lock() || !sleepyLineStillShows(hub_, text)) return;
                dropSpokenLine();
                hub_.eventLog().append("typing: sleep stay bubble dismissed");
            });
        });
    });
}

// MARK: - Back onto the furniture

void Presence::snapPetToFurniture(bool keepContactShadow) {
    // A pet preparing to stretch keeps that activity; only the spot it returns to moves.
    const bool preparing = hub_.activity().value().kind == StaySpot::sedentaryStretchPrep;
    const StaySpot spot = preparing ? hub_.sedentaryPrepSpot().kind : hub_.activity().value().kind;
    const bool tree = hub_.furnitureKind() == MacFurnitureKind::catTree;

    std::optional<Point> seat;
    switch (spot) {
        case StaySpot::perchedTop: seat = hub_.homeSpotPoint(); break;
        case StaySpot::perchedMid:
            if (tree && hub_.treeHasDistinctMidPerch()) seat = hub_.treeMidPerchPoint();
            break;
        case StaySpot::scratchingPost:
            if (tree) seat = hub_.treePostSpotPoint();
            break;
        default: return;  // elsewhere (travelling, on a window, at play): left where it is
    }
    if (!seat) {
        // This furniture lacks that spot: the top instead.
        if (preparing) {
            hub_.setSedentaryPrepSpot(PlaygroundActivity(StaySpot::perchedTop));
        } else {
            hub_.setActivity(StaySpot::perchedTop);
        }
        hub_.setPetPos(hub_.homeSpotPoint());
        return;
    }
    hub_.setPetPos(*seat);
    if (keepContactShadow) return;
    // The shadow starts afresh under the pet's new spot rather than gliding from the old one.
    hub_.contactShadowFamily().restartContactShadow();
}

}  // namespace nappaw
