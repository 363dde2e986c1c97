// The drowsy bubble of a pet that stays asleep, and the snap of a resting pet back onto its
// furniture after the skin, the furniture or the shared skin changed.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "characters/PetMarkLog.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/PlaygroundWorldPresenceSpeech.hpp"

namespace nappaw {

namespace {

using StaySpot = PlaygroundActivity::Kind;

// Each step of the drowsy bubble goes on only while its own line is still shown.
bool sleepyLineStillShows(const PlaygroundWorld& world, const std::string& text) {
    const auto& line = world.spokenLine().value();
    return line && *line == text;
}

}  // namespace

// MARK: - The drowsy bubble

std::int64_t PlaygroundWorldPresenceSpeech::sleepyHoldMilliseconds(double holdSeconds) {
    // Written so that a hold that is not a number holds the shortest time.
    if (!(holdSeconds >= kSleepyHoldMinSeconds)) return std::llround(kSleepyHoldMinSeconds * 1000);
    if (holdSeconds >= kSleepyHoldMaxSeconds) return std::llround(kSleepyHoldMaxSeconds * 1000);
    return std::llround(holdSeconds * 1000);
}

void PlaygroundWorldPresenceSpeech::showSleepyStayBubble(std::string text, double holdSeconds) {
    PlaygroundWorld& w = world_;
    if (w.isShowingWandTutorial_.value()) return;
    w.speechDismissTask_.cancel();
    w.spokenLineIsSleepy_.set(true);
    w.spokenLineOpacity_.set(0);
    w.setSpokenLine(text);
    w.eventLog_->append("typing: sleep stay bubble shown");

    const double hold = static_cast<double>(sleepyHoldMilliseconds(holdSeconds)) / 1000;
    // One handle for every step: a later line cancels whichever step is pending.
    w.speechDismissTask_ = w.services_.runLoop.schedule(
        kSleepyFadeInDelaySeconds, w.weakly([text = std::move(text), hold](PlaygroundWorld& self) {
            if (!sleepyLineStillShows(self, text)) return;
            self.spokenLineOpacity_.set(1.0);
            self.speechDismissTask_ = self.services_.runLoop.schedule(hold, self.weakly([text](PlaygroundWorld& s) {
                if (!sleepyLineStillShows(s, text)) return;
                s.spokenLineOpacity_.set(0);
                s.speechDismissTask_ =
                    s.services_.runLoop.schedule(kSleepyFadeOutSeconds, s.weakly([text](PlaygroundWorld& last) {
                        if (!sleepyLineStillShows(last, text)) return;
                        last.setSpokenLine(std::nullopt);
                        last.spokenLineIsSleepy_.set(false);
                        last.spokenLineOpacity_.set(1.0);
                        last.eventLog_->append("typing: sleep stay bubble dismissed");
                    }));
            }));
        }));
}

// MARK: - Back onto the furniture

void PlaygroundWorldPresenceSpeech::snapPetToFurniture(bool keepContactShadow) {
    PlaygroundWorld& w = world_;
    // A pet preparing to stretch keeps that activity; only the spot it returns to moves.
    const bool preparing = w.activity_.value().kind == StaySpot::sedentaryStretchPrep;
    const StaySpot spot = preparing ? w.sedentaryPrepSpot_.kind : w.activity_.value().kind;
    const bool tree = w.furnitureKind() == MacFurnitureKind::catTree;

    std::optional<Point> seat;
    switch (spot) {
        case StaySpot::perchedTop: seat = w.homeSpotPoint(); break;
        case StaySpot::perchedMid:
            if (tree && w.treeHasDistinctMidPerch()) seat = w.treeMidPerchPoint();
            break;
        case StaySpot::scratchingPost:
            if (tree) seat = w.treePostSpotPoint();
            break;
        default: return;  // elsewhere (travelling, on a window, at play): left where it is
    }
    if (!seat) {
        // This furniture lacks that spot: the top instead.
        if (preparing) {
            w.sedentaryPrepSpot_ = PlaygroundActivity(StaySpot::perchedTop);
        } else {
            w.setActivity(StaySpot::perchedTop);
        }
        w.setPetPos(w.homeSpotPoint());
        return;
    }
    w.setPetPos(*seat);
    if (keepContactShadow) return;
    w.contactShadowFilter_.hasSample = false;
    w.smoothedContactShadow_.set(std::nullopt);
    // The shadow starts afresh under the pet's new spot rather than gliding from the old one.
    w.updateContactShadow();
}

}  // namespace nappaw
