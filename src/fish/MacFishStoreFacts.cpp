// The fish store's activity facts and the earned hint.
#include <cstdio>
#include <utility>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "fish/MacFishStore.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw {

// Each call takes a new ID, so two calls with the same values are two separate facts. The offset
// is looked up for the fact's own time, not for now, so a fact recorded late still carries the
// offset of its moment.
FishFact MacFishStore::makeFact(FishFactKind kind, FishFactSource source, std::optional<std::int64_t> reps,
                                double atSeconds) const {
    FishFact fact;
    fact.id = newUUID();
    fact.k = kind;
    fact.src = source;
    fact.dev = FishFactDevice::mac;
    fact.at = FishFact::atFromSeconds(atSeconds);
    fact.tz = FishFact::normalizedOffset(offsetAt(fact.at));
    fact.reps = reps;
    return fact;
}

// When the outbox refuses the fact, this returns false before the session IDs, the shown values or
// a flush are touched.
bool MacFishStore::queueFact(const FishFact& fact) {
    start();
    const std::int64_t now = nowMillis();
    const ReminderSettings settings = ReminderSettings::load(appGroupDefaults(), services_.suites, now);
    if (!outbox_.enqueue(fact, settings, now, services_.calendar)) return false;
    // applyReport counts a fact towards the earned hint only if its ID is in this set, so it has
    // to be there before the report is answered.
    localSessionFactIDs_.insert(fact.id);
    applySnapshot();
    flushIfDue();
    return true;
}

void MacFishStore::recordIdleBreak(double atSeconds) {
    start();
    // Tracked before queueing, so it is called even when the outbox refuses the fact.
    if (services_.trackAhaReached) services_.trackAhaReached("idle_break");
    queueFact(makeFact(FishFactKind::stand, FishFactSource::idleBreak, std::nullopt, atSeconds));
}

void MacFishStore::recordStretchTogether(FishFactSource source, std::int64_t reps, double atSeconds,
                                         double durationSeconds) {
    start();
    if (source != FishFactSource::airpods && source != FishFactSource::together) return;
    // Written as a negated comparison so that NaN is turned away too; a plain "less than" would
    // let it through.
    if (!(durationSeconds >= kMinimumStretchSeconds)) return;
    if (services_.trackAhaReached) {
        services_.trackAhaReached(source == FishFactSource::airpods ? "head_follow" : "together");
    }
    queueFact(makeFact(FishFactKind::stretch, source, reps, atSeconds));
}

void MacFishStore::reportDrinkGoalReached(double atSeconds, const Calendar& calendar) {
    start();
    // The day is taken in the caller's calendar at the goal's own time, and zero padding gives
    // each day one spelling to compare.
    const LocalDateTime local = calendar.local(FishFact::atFromSeconds(atSeconds));
    char day[32];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", local.year, local.month, local.day);
    if (standardDefaults().string(kDrinkGoalReportedDayKey) == std::string(day)) return;
    // Queued by hand so the day is written before the values and the flush follow.
    const FishFact fact = makeFact(FishFactKind::drinkGoal, FishFactSource::daily, std::nullopt, atSeconds);
    const std::int64_t now = nowMillis();
    const ReminderSettings settings = ReminderSettings::load(appGroupDefaults(), services_.suites, now);
    // A refused fact leaves the day unwritten, so a later call on the same day can try again.
    if (!outbox_.enqueue(fact, settings, now, services_.calendar)) return;
    standardDefaults().setString(kDrinkGoalReportedDayKey, day);
    localSessionFactIDs_.insert(fact.id);
    applySnapshot();
    flushIfDue();
}

void MacFishStore::flushIfDue() {
    if (pathOffline_.value()) return;
    // Only an answered report moves lastReportAt, so a failed one does not start a new waiting
    // interval.
    if (static_cast<double>(nowMillis()) - snapshot_.lastReportAt < static_cast<double>(kReportIntervalMillis)) {
        return;
    }
    // Posted instead of called, so the method that queued the fact finishes first.
    services_.runLoop.post(guarded([this] { flushOutbox(); }));
}

void MacFishStore::showEarnedHint(std::int64_t amount) {
    // Without this an earlier hint's timer could still be running beside the new one.
    earnedHintDismissTask_.cancel();
    const std::int64_t shownAt = nowMillis();
    const std::string count = std::to_string(amount);
    assign(lastEarnedHint_, std::optional<std::string>(fillFormat(localized("+%lld 颗", "刚获得小鱼干的提示"), {count})));
    assign(lastEarnedHintAt_, std::optional<std::int64_t>(shownAt));
    earnedHintDismissTask_ = services_.runLoop.schedule(kEarnedHintSeconds, guarded([this, shownAt] {
        // shownAt tells hints apart: the timer clears only the hint it was started for, not one
        // shown since.
        if (lastEarnedHintAt_.value() != std::optional<std::int64_t>(shownAt)) return;
        assign(lastEarnedHint_, std::optional<std::string>());
        assign(lastEarnedHintAt_, std::optional<std::int64_t>());
    }));
}

void MacFishStore::clearEarnedHint() {
    earnedHintDismissTask_.cancel();
    assign(lastEarnedHint_, std::optional<std::string>());
    assign(lastEarnedHintAt_, std::optional<std::int64_t>());
}

std::optional<std::string> MacFishStore::visibleEarnedHint() const {
    if (!lastEarnedHint_.value() || !lastEarnedHintAt_.value()) return std::nullopt;
    // Checks the age itself, so a timer that runs late cannot keep an old hint visible. At exactly
    // kEarnedHintSeconds the hint is already gone.
    if (nowMillis() - *lastEarnedHintAt_.value() >= static_cast<std::int64_t>(kEarnedHintSeconds * 1000)) {
        return std::nullopt;
    }
    return lastEarnedHint_.value();
}

}  // namespace nappaw
