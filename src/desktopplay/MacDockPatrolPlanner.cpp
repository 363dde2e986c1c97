/*
 * Turns successive Dock scans into alert times and picks the item the pet should walk to. noteScan
 * compares each badge count with the last one and records rises through markAlerted; decide then
 * filters candidates by alert age and recent visits and takes the nearest. decide leaves the
 * memory alone, so the caller has to report a patrol through markVisited, or the same item can be
 * chosen again while its alert is fresh.
 */
#include "desktopplay/MacDockPatrolPlanner.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace nappaw {

namespace {

bool dockPlannerIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Drops the entries whose key is not in `seen` and whose time is more than `seconds` before now.
template <class Map, class TimeOf>
void dockPlannerForget(Map& map, const std::set<std::string, std::less<>>& seen, double now, double seconds,
                       TimeOf timeOf) {
    for (auto it = map.begin(); it != map.end();) {
        const double at = timeOf(it->second);
        // An entry exactly `seconds` old stays. One with a non-finite time goes, since its age
        // could not be compared.
        const bool stale = !seen.contains(it->first) && (!std::isfinite(at) || now - at > seconds);
        it = stale ? map.erase(it) : std::next(it);
    }
}

}  // namespace

// The result views the caller's characters and must not outlive them. A key of white space alone
// becomes empty, which the planner treats as no key.
std::string_view dockPatrolTrimmedKey(std::string_view key) {
    while (!key.empty() && dockPlannerIsSpace(key.front())) key.remove_prefix(1);
    while (!key.empty() && dockPlannerIsSpace(key.back())) key.remove_suffix(1);
    return key;
}

void MacDockPatrolPlanner::markAlerted(std::string_view key, double at) {
    const std::string_view trimmed = dockPatrolTrimmedKey(key);
    if (trimmed.empty() || !std::isfinite(at)) return;
    alertedAtByKey_.insert_or_assign(std::string(trimmed), at);
    // Holds the latest time over all items: an earlier `at` replaces the item's own record but
    // does not move this one back.
    lastAlertAt_ = std::max(lastAlertAt_, at);
}

void MacDockPatrolPlanner::markVisited(std::string_view key, double at) {
    const std::string_view trimmed = dockPatrolTrimmedKey(key);
    if (trimmed.empty() || !std::isfinite(at)) return;
    visitedAt_.insert_or_assign(std::string(trimmed), at);
}

bool MacDockPatrolPlanner::wasRecentlyVisited(std::string_view key, double now) const {
    const std::string_view trimmed = dockPatrolTrimmedKey(key);
    if (trimmed.empty() || !std::isfinite(now)) return false;
    const auto it = visitedAt_.find(trimmed);
    if (it == visitedAt_.end()) return false;
    // Exactly 45 s after the visit the item is free again.
    return now - it->second < kVisitRestSeconds;
}

bool MacDockPatrolPlanner::isFreshAlert(const MacDockAlertCandidate& candidate, double now) const {
    if (!std::isfinite(now) || !candidate.isAlerting) return false;
    std::optional<double> at = candidate.alertedAt;
    if (!at) {
        // Looked up under the key as the candidate carries it.
        const auto it = alertedAtByKey_.find(candidate.key);
        if (it == alertedAtByKey_.end()) return true;
        at = it->second;
    }
    if (!std::isfinite(*at)) return false;
    const double age = now - *at;
    // An alert dated later than now has a negative age and is not fresh; one exactly 15 s old
    // still is.
    return age >= 0 && age <= kAlertFreshSeconds;
}

std::optional<MacDockPatrolDecision> MacDockPatrolPlanner::decide(const std::vector<MacDockAlertCandidate>& candidates,
                                                                  double minX, double maxX, double petX,
                                                                  double petSize, double now) const {
    if (candidates.empty()) return std::nullopt;
    if (!std::isfinite(petX)) petX = (minX + maxX) / 2;
    // With the clock at 0, alerts dated later than that fail as not fresh, while one with no time
    // anywhere still passes.
    if (!std::isfinite(now)) now = 0;
    const double s = std::isfinite(petSize) && petSize > 1 ? petSize : kDefaultPetSize;

    const MacDockAlertCandidate* best = nullptr;
    double bestDistance = 0;
    for (const MacDockAlertCandidate& c : candidates) {
        const bool usable = !dockPatrolTrimmedKey(c.key).empty() && std::isfinite(c.left) && std::isfinite(c.top) &&
                            std::isfinite(c.right) && std::isfinite(c.bottom) && c.left < c.right &&
                            c.top < c.bottom;
        if (!usable || !isFreshAlert(c, now) || wasRecentlyVisited(c.key, now)) continue;
        const double distance = std::abs(c.centerX() - petX);
        if (!best || distance < bestDistance) {
            best = &c;
            bestDistance = distance;
        }
    }
    if (!best) return std::nullopt;

    const double c = best->centerX();
    // For a 104-point pet the margin is 57.2, so a floor narrower than 114.4 leaves no range and
    // the middle is used instead.
    const double lo = minX + kFloorMarginPetSizes * s;
    const double hi = maxX - kFloorMarginPetSizes * s;
    double standX = 0;
    if (hi >= lo) {
        // The pet stops on the side it comes from.
        standX = petX <= c ? c - kStandOffsetPetSizes * s : c + kStandOffsetPetSizes * s;
        if (standX > hi) standX = hi;
        if (standX < lo) standX = lo;
    } else {
        standX = (minX + maxX) / 2;
    }
    // Facing follows the clamped stand point, so the pet looks toward the icon even when the
    // margin pushed it past. With size 104, minX 0, maxX 1000, petX 10 and an icon centred at 30,
    // the wanted 4 becomes 57.2 and the pet faces left.
    return MacDockPatrolDecision{.target = *best,
                                 .standX = standX,
                                 .faceRight = c >= standX,
                                 .sniffPauseSeconds = kSniffPauseSeconds,
                                 .pawTapCount = kPawTapCount,
                                 .pawTapIntervalSeconds = kPawTapIntervalSeconds,
                                 .triggerIconMicroBounce = true};
}

// Scans a few seconds apart counting 2, 2, 3, 1, 2 for a new item raise alerts at the first, third
// and last: a fall is remembered too, so a rise after it is news.
void MacDockPatrolPlanner::noteScan(const std::vector<MacDockBadgeSighting>& items, double now) {
    if (!std::isfinite(now)) return;
    // A key listed twice in one scan: the later item stands, as it does for the patrol.
    std::map<std::string, int, std::less<>> counts;
    for (const MacDockBadgeSighting& item : items) {
        const std::string_view trimmed = dockPatrolTrimmedKey(item.key);
        if (!trimmed.empty()) counts.insert_or_assign(std::string(trimmed), std::max(item.badgeCount, 0));
    }
    std::set<std::string, std::less<>> seen;
    for (const auto& [key, count] : counts) {
        seen.insert(key);
        const auto it = lastBadgeByKey_.find(key);
        // A count remembered from more than kForgetAfterSeconds ago (the item was away
        // meanwhile, with no scan to forget it) is forgotten already.
        const bool remembered = it != lastBadgeByKey_.end() && now - it->second.seenAt <= kForgetAfterSeconds;
        const int before = remembered ? it->second.count : 0;
        if (count > before) markAlerted(key, now);
        lastBadgeByKey_.insert_or_assign(key, BadgeMemory{.count = count, .seenAt = now});
    }
    dockPlannerForget(lastBadgeByKey_, seen, now, kForgetAfterSeconds, [](const BadgeMemory& m) { return m.seenAt; });
    // Items still in the scan keep their alert time however old it is. isFreshAlert takes a
    // missing record as fresh, so dropping it would make a lasting badge look new.
    dockPlannerForget(alertedAtByKey_, seen, now, kForgetAfterSeconds, [](double at) { return at; });
    dockPlannerForget(visitedAt_, seen, now, kForgetAfterSeconds, [](double at) { return at; });
}

}  // namespace nappaw
