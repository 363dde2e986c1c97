#include "desktopplay/MacProgressBarTracker.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace nappaw {

std::string_view caseName(MacProgressBarAction action) {
    switch (action) {
        case MacProgressBarAction::none: return "none";
        case MacProgressBarAction::approach: return "approach";
        case MacProgressBarAction::trackLeadingEdge: return "trackLeadingEdge";
        case MacProgressBarAction::pawLeadingEdge: return "pawLeadingEdge";
        case MacProgressBarAction::celebrateComplete: return "celebrateComplete";
        case MacProgressBarAction::giveUp: return "giveUp";
    }
    return "none";
}

void MacProgressBarTracker::reset() { *this = MacProgressBarTracker{}; }

bool MacProgressBarTracker::observe(std::int64_t key, double value, double now) {
    if (!std::isfinite(now) || !std::isfinite(value) || key == 0) return false;
    const double v = std::clamp(value, 0.0, 1.0);
    if (observed_.size() > kPruneAboveEntries) {
        std::erase_if(observed_, [now](const auto& entry) { return entry.second.lastSeenAt < now - kPruneKeepSeconds; });
    }
    if (v >= kCompleteForObservation) {
        observed_.erase(key);
        return false;
    }
    if (const auto it = observed_.find(key); it != observed_.end() && v >= it->second.lastValue - kAllowedDip) {
        ObservedBar& bar = it->second;
        bar.lastValue = std::max(v, bar.lastValue);
        bar.lastSeenAt = now;
        bar.confirmedLive = bar.confirmedLive || v - bar.firstValue >= kLiveRise;
        return bar.confirmedLive;
    }
    // New, or fallen back by more than the dip (a new task restarted the bar).
    observed_[key] = ObservedBar{.firstValue = v, .lastValue = v, .lastSeenAt = now, .confirmedLive = false};
    return false;
}

MacProgressBarDecision MacProgressBarTracker::decide(const std::optional<MacProgressBarSample>& sample, double petX,
                                                     double petSize, double now) {
    if (!std::isfinite(petX)) petX = 0;
    if (!std::isfinite(now)) now = 0;
    if (!sample || !std::isfinite(sample->left) || !std::isfinite(sample->width) || !(sample->width > 1)) {
        if (!activeWindowID_) return {MacProgressBarAction::none, petX, false};
        activeWindowID_.reset();
        return {MacProgressBarAction::giveUp, petX, false};
    }
    const double v = std::isfinite(sample->normalizedValue) ? std::clamp(sample->normalizedValue, 0.0, 1.0) : 0.0;
    const double edge = sample->left + sample->width * v;
    const double size = std::isfinite(petSize) && petSize > 1 ? petSize : kDefaultPetSize;
    const double target = std::max(std::min(edge + kTargetLeadPetSizes * size, sample->left + sample->width),
                                   sample->left);
    if (!activeWindowID_ || *activeWindowID_ != sample->windowID) {
        activeWindowID_ = sample->windowID;
        lastValue_ = v;
        lastProgressAt_ = now;
        lastPawAt_ = now;
        pawCount_ = 0;
        nextPawInterval_ = kPawIntervalBase;
        hasApproached_ = false;
        celebrated_ = false;
    }

    MacProgressBarAction action = MacProgressBarAction::none;
    if (v >= kCompleteForCelebration) {
        lastValue_ = v;
        lastProgressAt_ = now;
        if (!celebrated_) {
            celebrated_ = true;
            action = MacProgressBarAction::celebrateComplete;
        }
    } else {
        if (v > lastValue_ + kRiseNoise) {
            lastValue_ = v;
            lastProgressAt_ = now;
        }
        if (now - lastProgressAt_ > kStallGiveUpSeconds) {
            action = MacProgressBarAction::giveUp;
        } else {
            action = hasApproached_ ? MacProgressBarAction::trackLeadingEdge : MacProgressBarAction::approach;
            hasApproached_ = true;
            if (std::abs(petX - target) <= kPawReachPetSizes * size) {
                action = MacProgressBarAction::none;
                if (now - lastProgressAt_ <= kPawNeedsRiseWithinSeconds && now - lastPawAt_ >= nextPawInterval_) {
                    action = MacProgressBarAction::pawLeadingEdge;
                    lastPawAt_ = now;
                    pawCount_ += 1;
                    nextPawInterval_ =
                        std::min(kPawIntervalBase + kPawIntervalStep * ((5 * pawCount_) % 9), kPawIntervalMax);
                }
            }
        }
    }
    const bool faceRight = std::abs(edge - target) > 1 ? edge > target : petX <= edge;
    return {action, target, faceRight};
}

}  // namespace nappaw
