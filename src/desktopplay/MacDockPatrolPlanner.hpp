#pragma once
// Decides the Dock patrol: which badged Dock item the pet walks under, where it stops, which
// way it faces and how it paws. Remembers which items alerted, with what count, and which
// were patrolled lately. Pure: reads no clock; every time is uptime seconds from the caller,
// every coordinate playground points (y down).
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nappaw {

// One Dock item as a patrol candidate.
struct MacDockAlertCandidate {
    std::string key;  // stable between scans: "dock:<item hash>"
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool isAlerting = false;              // the item shows a badge
    std::optional<double> alertedAt;      // when it began alerting, when the caller knows

    double centerX() const { return (left + right) / 2; }
    double width() const { return right - left > 0 ? right - left : 0; }
    double height() const { return bottom - top > 0 ? bottom - top : 0; }

    friend bool operator==(const MacDockAlertCandidate&, const MacDockAlertCandidate&) = default;
};

// What the pet does: the item, the floor point below it, the facing and the paw taps.
struct MacDockPatrolDecision {
    MacDockAlertCandidate target;
    double standX = 0;
    bool faceRight = false;
    double sniffPauseSeconds = 0;
    int pawTapCount = 0;
    double pawTapIntervalSeconds = 0;
    bool triggerIconMicroBounce = false;

    friend bool operator==(const MacDockPatrolDecision&, const MacDockPatrolDecision&) = default;
};

// One item of a Dock scan as the patrol's memory sees it.
struct MacDockBadgeSighting {
    std::string key;
    int badgeCount = 0;  // 0: no badge
};

// Shared by the world and its scans (main thread only).
class MacDockPatrolPlanner final {
public:
    static constexpr double kVisitRestSeconds = 45;
    static constexpr double kAlertFreshSeconds = 15;
    static constexpr double kDefaultPetSize = 104;
    static constexpr double kStandOffsetPetSizes = 0.25;
    static constexpr double kFloorMarginPetSizes = 0.55;
    static constexpr double kSniffPauseSeconds = 0.55;
    static constexpr int kPawTapCount = 2;
    static constexpr double kPawTapIntervalSeconds = 0.35;
    // Memory of an item no longer in the scans is kept this long after it was last seen.
    static constexpr double kForgetAfterSeconds = 45;

    // The badge count of an item at its last scan, and when that scan was.
    struct BadgeMemory {
        int count = 0;
        double seenAt = 0;
        friend bool operator==(const BadgeMemory&, const BadgeMemory&) = default;
    };

    // Records that the item alerts now (empty key or non-finite time: nothing).
    void markAlerted(std::string_view key, double at);
    // Records that the pet patrolled the item (empty key or non-finite time: nothing).
    void markVisited(std::string_view key, double at);
    // Patrolled less than the visit rest ago (a visit later than now counts as recent).
    bool wasRecentlyVisited(std::string_view key, double now) const;
    // The candidate alerts, and its alert (its own time, else the recorded one) is at most
    // the freshness old; an alert with no time anywhere is fresh.
    bool isFreshAlert(const MacDockAlertCandidate& candidate, double now) const;
    // The nearest fresh, not recently visited, usable candidate (earliest of equals), with
    // the stand point and facing; none when none qualifies. Changes no state.
    std::optional<MacDockPatrolDecision> decide(const std::vector<MacDockAlertCandidate>& candidates, double minX,
                                                double maxX, double petX, double petSize, double now) const;

    // One Dock scan at `now`. An item counts as alerting anew (markAlerted) only when it
    // shows a badge it did not show at the previous scan, or a higher count than then: a
    // badge that merely lasts is not news. The counts are remembered by key; what is known
    // of items missing from the scan (count, alert, visit) is forgotten once it is older
    // than kForgetAfterSeconds, so the memory stays as small as the Dock.
    void noteScan(const std::vector<MacDockBadgeSighting>& items, double now);

    const std::map<std::string, double, std::less<>>& visitedAt() const { return visitedAt_; }
    const std::map<std::string, double, std::less<>>& alertedAtByKey() const { return alertedAtByKey_; }
    const std::map<std::string, BadgeMemory, std::less<>>& lastBadgeByKey() const { return lastBadgeByKey_; }
    double lastAlertAt() const { return lastAlertAt_; }

private:
    std::map<std::string, double, std::less<>> visitedAt_;
    std::map<std::string, double, std::less<>> alertedAtByKey_;
    std::map<std::string, BadgeMemory, std::less<>> lastBadgeByKey_;
    double lastAlertAt_ = -std::numeric_limits<double>::infinity();
};

// The key with white space and line breaks removed from both ends.
std::string_view dockPatrolTrimmedKey(std::string_view key);

}  // namespace nappaw
