/*
 * Merges the day record, the widgets' supplemental record, the reminder settings and the presence
 * record into the one snapshot a widget draws, and writes changes back to the first two. Reading
 * goes through build, which stores nothing. Writing goes through update: it fills a draft with the
 * values in force, lets the caller's change edit it, saves both records with the same time, asks
 * for a reload when something differs, and builds the result from the store. Where records
 * disagree, their time stamps mostly decide, so stamps must move only as update moves them. The
 * entry points at the end differ in the edit they hand to update.
 */
#include "wellness/WidgetSnapshot.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/Saturating.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"

namespace nappaw {

namespace {

// The same floor waterGoalMLForCups uses. Each division by a cup size here applies it first, so a
// stored 0 cannot divide by zero.
constexpr std::int64_t kMinimumCupSizeML = 50;
constexpr std::int64_t kMinutesPerDay = 1440;
constexpr std::int64_t kNextReminderGraceMillis = 60'000;
constexpr std::string_view kDefaultName = "77";

// For positive b the result lies in 0...b-1 even when a is negative, where % keeps the sign:
// floorMod(-1, 1440) is 1439.
std::int64_t floorMod(std::int64_t a, std::int64_t b) {
    const std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// The local hour that contains t starts this many milliseconds earlier.
std::int64_t startOfHour(std::int64_t t, const Calendar& calendar) {
    const LocalDateTime local = calendar.local(t);
    // Minute and second come from the local time, so a zone with a half-hour offset gets its own
    // hour start. floorMod also drops the milliseconds correctly for times before 1970.
    return t - floorMod(t, 1000) - (static_cast<std::int64_t>(local.minute) * 60 + local.second) * 1000;
}

// When a poster or chase set at `setAt` ends. A stand one lasts until 55 minutes past its
// hour; one set after that point lasts the usual 15 minutes instead of ending at once.
std::int64_t expiryOf(std::int64_t setAt, const std::optional<std::string>& kind, const Calendar& calendar) {
    // An empty kind compares unequal to "stand" and gets the usual lifetime. A stand poster set at
    // 10:20 ends at 10:55, one set at 10:57 ends at 11:12.
    if (kind == "stand") {
        const std::int64_t hourEnd = startOfHour(setAt, calendar) + WidgetSnapshot::kStandHourEndMillis;
        if (setAt < hourEnd) return hourEnd;
    }
    return setAt + WidgetSnapshot::kPosterLifetimeMillis;
}

// Set no more than 30 s in the future (a clock that went back) and not yet over.
bool stillShowing(std::int64_t setAt, std::int64_t expiry, std::int64_t now) {
    return now - setAt >= -WidgetSnapshot::kFutureToleranceMillis && now < expiry;
}

// The day's numbers the stored records hold for now.
struct DayInForce {
    // While false, the four counts below stay 0, so an earlier day's numbers are not shown as
    // today's.
    bool countsAsToday = false;
    std::int64_t stands = 0;
    std::int64_t stretchSets = 0;
    std::int64_t cups = 0;
    std::int64_t waterML = 0;
    std::int64_t lastWrite = kDistantPastEpochMillis;
};

DayInForce dayInForce(const TodayState& today, const WidgetSupplementalState& supplemental, std::int64_t now,
                      const Calendar& calendar) {
    DayInForce day;
    // One day is settled for both records, by the later of their stamps.
    day.lastWrite = std::max(supplemental.updatedAt, today.updatedAt);
    if (day.lastWrite == kDistantPastEpochMillis) return day;
    day.countsAsToday = todayCountersApply(day.lastWrite, now, calendar);
    if (!day.countsAsToday) return day;
    day.stands = std::max<std::int64_t>(today.standDone, 0);
    day.stretchSets = std::max<std::int64_t>(today.stretchSets, 0);
    day.waterML = std::max<std::int64_t>(today.waterML, 0);
    // The stored cup count holds only while its record is at least as new as the day record.
    // Otherwise the water decides, rounded down: 700 ml with a 250 ml cup gives 2 cups.
    if (supplemental.updatedAt >= today.updatedAt && supplemental.drinkCups) {
        day.cups = std::max<std::int64_t>(*supplemental.drinkCups, 0);
    } else {
        day.cups = day.waterML / std::max(supplemental.cupSizeML, kMinimumCupSizeML);
    }
    return day;
}

// Newer settings than the widgets' own record speak for the goal and the windows.
bool settingsSupersede(const std::optional<ReminderSettings>& settings, const WidgetSupplementalState& supplemental) {
    // A tie goes to the settings. When the widgets' record was never saved, settings win whatever
    // their stamp, even the distant past of a default record.
    return settings && (!supplemental.wasEverSaved() || settings->modifiedAt >= supplemental.updatedAt);
}

// The start is inside and the end outside. For 1320 to 480, minutes 1380 and 100 are inside and
// 480 is not. Equal bounds mean no sleep window here; they are not replaced by 22:00 to 08:00 as
// in reminderSleepHours.
bool inSleepingWindow(std::int64_t minute, std::int64_t start, std::int64_t end) {
    if (start == end) return false;
    if (start < end) return start <= minute && minute < end;
    return minute >= start || minute < end;
}

// build derives the chase frame from the level instead of reading a stored one. WidgetDraft::apply
// names the same three frames when it clears a switched-off reminder's poster, so the two lists
// belong together.
std::optional<WidgetPosterFrame> chasePoster(std::int64_t level) {
    if (level <= 0) return std::nullopt;
    if (level <= 2) return WidgetPosterFrame::yawn;
    if (level <= 4) return WidgetPosterFrame::airplane;
    return WidgetPosterFrame::backturned;
}

std::string trimmedNameOr77(const std::string& name) {
    std::string trimmed = trimWhitespace(name);
    return trimmed.empty() ? std::string(kDefaultName) : trimmed;
}

// Encodes before storing, so a record that cannot be written leaves the old one in place.
void saveToday(const TodayState& today, Defaults& store) {
    try {
        (void)today.toJson().dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    today.save(store);
}

}  // namespace

// Each bound is brought into one day before subtracting, so outside values cannot overflow and a
// window past midnight comes out right: 480 to 1320 gives 14, 1320 to 480 gives 10. Part hours are
// dropped, and anything under an hour, equal bounds included, gives 1, so a goal made from it is
// never 0.
std::int64_t widgetWholeHours(const ReminderSettings::DayWindow& window) {
    const std::int64_t m =
        floorMod(floorMod(window.endMinute, kMinutesPerDay) - floorMod(window.startMinute, kMinutesPerDay),
                 kMinutesPerDay);
    return m >= 60 ? m / 60 : 1;
}

// --- Place ---

WidgetPlaceResolution WidgetSnapshot::resolvePlace(WidgetHost host, const WidgetSupplementalState& supplemental,
                                                   const Defaults& store) {
    const WidgetPetPlace own = ownPlace(host);
    const auto presence = PresenceWidgetSnapshot::load(store);
    WidgetPlaceResolution out;
    // Without a presence record the supplemental one speaks alone. A missing place means the
    // host's own, and a missing here-flag is derived from the place.
    if (!presence) {
        out.place = supplemental.petPlace.value_or(own);
        out.isHere = supplemental.isPetHere.value_or(out.place == own);
        if (!out.isHere) out.awaySince = supplemental.petPlaceUpdatedAt;
        return out;
    }

    const std::int64_t presenceUpdated = epochMilliseconds(presence->updatedAt);
    std::optional<std::string> skinOverride;
    // The presence skin replaces the stored one only when its record is at least as new. Left
    // empty, build uses the supplemental skin.
    if (!presence->activeSkinId.empty() && presenceUpdated >= supplemental.updatedAt) {
        skinOverride = presence->activeSkinId;
    }

    if (presence->version == 0) {
        // Not yet versioned: it does not say where the pet is.
        out.skinOverride = skinOverride;
        if (supplemental.petPlace == WidgetPetPlace::visiting) {
            out.place = WidgetPetPlace::visiting;
            out.isHere = false;
            out.awaySince = supplemental.petPlaceUpdatedAt;
            return out;
        }
        out.place = own;
        // An absent flag counts as here, because an empty optional compares unequal to false; only
        // a stored false sends the pet away.
        out.isHere = supplemental.isPetHere != false;
        if (!out.isHere) out.awaySince = supplemental.petPlaceUpdatedAt;
        return out;
    }

    const WidgetPetPlace presencePlace = widgetPetPlaceOf(*presence);
    // A place stored without a time counts as the oldest possible, so it loses to a presence
    // record with a later stamp.
    const std::int64_t placeTime = supplemental.petPlaceUpdatedAt.value_or(kDistantPastEpochMillis);
    // Visiting wins on a tie, while any other differing place must be more than 2 s newer. Against
    // presence at 10000 ms, visiting stamped 10000 holds, but another place stamped 12000 does not
    // and 12001 does.
    if (supplemental.petPlace == WidgetPetPlace::visiting && placeTime >= presenceUpdated) {
        out.place = WidgetPetPlace::visiting;
        out.isHere = false;
        out.awaySince = supplemental.petPlaceUpdatedAt.value_or(presenceUpdated);
        if (!presence->activeSkinId.empty()) out.skinOverride = presence->activeSkinId;
        return out;
    }
    if (supplemental.petPlace && *supplemental.petPlace != presencePlace &&
        placeTime > presenceUpdated + 2'000) {
        // Our own word on the place is clearly newer.
        out.place = *supplemental.petPlace;
        // skinOverride stays empty on this path, so the widgets' own skin goes with their own
        // place.
        out.isHere = supplemental.isPetHere.value_or(out.place == own);
        if (!out.isHere) out.awaySince = supplemental.petPlaceUpdatedAt;
        return out;
    }

    out.place = presencePlace;
    out.skinOverride = skinOverride;
    // Both must agree: the presence flag and a place that is this host's own. The same record can
    // therefore mean here on one host and away on another.
    out.isHere = presence->isHere && presencePlace == own;
    if (out.isHere) return out;
    // When both records agree the pet is away in this place, the supplemental time is preferred:
    // update leaves it alone while place and flag stay the same, so it keeps the start of the
    // absence.
    if (supplemental.petPlace == presencePlace && supplemental.isPetHere == false && supplemental.petPlaceUpdatedAt) {
        out.awaySince = supplemental.petPlaceUpdatedAt;
    } else if (presenceUpdated <= kDistantPastEpochMillis) {
        out.awaySince = supplemental.petPlaceUpdatedAt;
    } else {
        out.awaySince = presenceUpdated;
    }
    return out;
}

// --- Goals and settings ---

WidgetGoals WidgetSnapshot::goals(const TodayState& today, const WidgetSupplementalState& supplemental,
                                  const std::optional<ReminderSettings>& settings) {
    const ReminderSettings::DayWindow waking =
        settings ? settings->activeHours
                 : ReminderSettings::DayWindow{supplemental.activeStartMinute, supplemental.activeEndMinute};
    const std::int64_t settingsTime = settings ? settings->modifiedAt : kDistantPastEpochMillis;

    WidgetGoals out;
    // Without settings their time is the distant past, so a written day record keeps its goal.
    // Newer settings replace it with the length of the waking window, 14 for 480 to 1320.
    if (today.wasEverWritten() && today.updatedAt >= settingsTime) {
        out.standGoal = std::max<std::int64_t>(today.standGoal, 1);
    } else {
        out.standGoal = widgetWholeHours(waking);
    }

    // The newest record names the cup goal, and the supplemental one wins ties. The day record
    // holds only millilitres, so its goal is divided back into cups, rounded down: 1800 ml at 250
    // ml gives 7.
    if (supplemental.wasEverSaved() && supplemental.updatedAt >= settingsTime &&
        supplemental.updatedAt >= today.updatedAt) {
        out.cupGoal = std::max<std::int64_t>(supplemental.drinkGoalCups, 1);
    } else if (today.wasEverWritten() && today.updatedAt >= settingsTime) {
        out.cupGoal =
            std::max<std::int64_t>(today.waterGoalML / std::max(supplemental.cupSizeML, kMinimumCupSizeML), 1);
    } else if (settings) {
        out.cupGoal = std::max<std::int64_t>(settings->drinkGoal, 1);
    } else {
        out.cupGoal = std::max<std::int64_t>(supplemental.drinkGoalCups, 1);
    }
    return out;
}

std::optional<ReminderSettings> WidgetSnapshot::loadReminderSettings(const Defaults& suite, const Defaults& standard) {
    // The suite's copy wins just by being there; stamps are not compared as in
    // ReminderSettings::load. A copy that cannot be decoded gives the defaults and does not fall
    // through to the standard store. nullopt means neither store has a value.
    if (const auto stored = suite.value(ReminderSettings::kDefaultsKey)) {
        return ReminderSettings::decode(*stored).value_or(ReminderSettings{});
    }
    if (&standard != &suite) {
        if (const auto stored = standard.value(ReminderSettings::kDefaultsKey)) {
            return ReminderSettings::decode(*stored).value_or(ReminderSettings{});
        }
    }
    return std::nullopt;
}

bool WidgetSnapshot::isSameMinute(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    if (!a && !b) return true;
    if (!a || !b) return false;
    // Compares clock minutes, not distance: 60000 and 119999 match, while 59999 and 60000 do not.
    return *a / 60'000 == *b / 60'000;
}

// --- Build ---

WidgetSnapshot WidgetSnapshot::build(const WidgetContext& context, std::int64_t now, WidgetHost host,
                                     const Defaults& store) {
    const Calendar& calendar = context.calendar;
    const TodayState today = TodayState::load(store);
    WidgetSupplementalState supplemental = WidgetSupplementalState::load(store);
    const auto settings = loadReminderSettings(store, context.suites.standardDefaults());
    // Edits only the local copy, and must come before the goals and the sleep test that read it.
    // updatedAt stays as stored, because the day and place rules still compare the real stamp.
    if (settingsSupersede(settings, supplemental)) {
        supplemental.drinkGoalCups = std::max<std::int64_t>(settings->drinkGoal, 1);
        supplemental.activeStartMinute = settings->activeHours.startMinute;
        supplemental.activeEndMinute = settings->activeHours.endMinute;
        supplemental.sleepStartMinute = settings->sleepHours.startMinute;
        supplemental.sleepEndMinute = settings->sleepHours.endMinute;
    }
    const WidgetGoals goal = goals(today, supplemental, settings);
    const DayInForce day = dayInForce(today, supplemental, now, calendar);
    const WidgetPlaceResolution where = resolvePlace(host, supplemental, store);

    WidgetSnapshot s;
    s.date = now;
    s.host = host;
    s.petName = trimmedNameOr77(supplemental.petName);
    s.skinID = where.skinOverride.value_or(supplemental.skinID);
    s.place = where.place;
    s.isPetHere = where.isHere;
    if (!where.isHere) s.awaySince = where.awaySince;
    s.standDone = day.stands;
    s.standGoal = goal.standGoal;
    s.drinkCups = day.cups;
    s.drinkGoalCups = goal.cupGoal;
    s.waterML = day.waterML;
    s.stretchSets = day.stretchSets;

    const std::int64_t minute = minuteOfDay(now, calendar);
    // Sleep outranks everything below: no chase, mood or next reminder is filled in during the
    // window. A pet that is away gets no poster at all.
    if (inSleepingWindow(minute, supplemental.sleepStartMinute, supplemental.sleepEndMinute)) {
        if (where.isHere) s.posterFrame = WidgetPosterFrame::curlSleep;
        s.isSleepingWindow = true;
    } else {
        if (!day.countsAsToday) {
            if (where.isHere) s.posterFrame = WidgetPosterFrame::loaf;
        } else {
            bool chaseRunning = false;
            if (supplemental.chaseLevel > 0) {
                // A chase without its own time is dated from the last write, so it still runs out.
                const std::int64_t chaseTime = supplemental.chaseSetAt.value_or(day.lastWrite);
                chaseRunning = chaseTime != kDistantPastEpochMillis &&
                               stillShowing(chaseTime, expiryOf(chaseTime, supplemental.activeReminderKind, calendar),
                                            now);
            }
            if (chaseRunning) {
                // Level and kind are given even while the pet is away; only the poster needs it
                // here.
                s.chaseLevel = supplemental.chaseLevel;
                s.activeReminderKind = supplemental.activeReminderKind;
                if (where.isHere) s.posterFrame = chasePoster(supplemental.chaseLevel);
            } else if (where.isHere) {
                // A stored poster still in its lifetime comes first, then the day record's mood,
                // then loaf. The mood needs a day record strictly newer than the supplemental one,
                // so it does not compete with a poster saved at the same time.
                if (supplemental.posterFrame && supplemental.posterFrameSetAt &&
                    stillShowing(*supplemental.posterFrameSetAt,
                                 expiryOf(*supplemental.posterFrameSetAt, supplemental.posterFrameKind, calendar),
                                 now)) {
                    s.posterFrame = supplemental.posterFrame;
                } else if (const auto mood = widgetPosterFrameForPose(today.mood);
                           mood && today.updatedAt > supplemental.updatedAt && today.wasEverWritten() &&
                           stillShowing(today.updatedAt, today.updatedAt + kPosterLifetimeMillis, now)) {
                    s.posterFrame = mood;
                } else {
                    s.posterFrame = WidgetPosterFrame::loaf;
                }
            }
        }
        // A reminder less than 60 s overdue is still shown: with now at 100000 ms, one at 40001
        // stays and one at 40000 goes.
        if (today.nextReminderAt && *today.nextReminderAt > now - kNextReminderGraceMillis) {
            s.nextReminderAt = today.nextReminderAt;
        }
    }
    // Water is tested beside cups because a small amount makes no whole cup: 30 ml gives 0 cups
    // but is still data.
    s.hasDataToday = day.countsAsToday &&
                     (day.stands != 0 || day.cups != 0 || day.waterML != 0 || day.stretchSets != 0);
    return s;
}

// --- Update ---

WidgetSnapshot WidgetSnapshot::update(const WidgetContext& context, Defaults& store, std::int64_t now,
                                      bool forceReload, const Change& change) {
    const Calendar& calendar = context.calendar;
    const TodayState today = TodayState::load(store);
    const WidgetSupplementalState supplemental = WidgetSupplementalState::load(store);
    const auto settings = loadReminderSettings(store, context.suites.standardDefaults());

    const WidgetGoals goal = goals(today, supplemental, settings);
    const DayInForce day = dayInForce(today, supplemental, now, calendar);
    const std::int64_t cupSize = std::max(supplemental.cupSizeML, kMinimumCupSizeML);

    std::optional<std::int64_t> nextReminder = today.nextReminderAt;
    // On a new day only a reminder still ahead survives. Within the same day an overdue one stays
    // stored, and build decides whether to show it.
    if (!day.countsAsToday && !(nextReminder && *nextReminder > now)) nextReminder.reset();

    // Taken before the change and the saves, to be compared with placeAfter below.
    const WidgetPlaceResolution placeBefore = resolvePlace(WidgetHost::mac, supplemental, store);

    WidgetDraft draft;
    draft.standDone = day.stands;
    draft.standGoal = goal.standGoal;
    draft.stretchSets = day.stretchSets;
    draft.drinkCups = day.cups;
    draft.drinkGoalCups = goal.cupGoal;
    draft.waterML = day.waterML;
    draft.cupSizeML = cupSize;
    // Poster and chase are carried over only within the day, so the first write of a new day does
    // not revive yesterday's.
    if (day.countsAsToday) {
        draft.posterFrame = supplemental.posterFrame;
        draft.posterFrameKind = supplemental.posterFrameKind;
        draft.chaseLevel = supplemental.chaseLevel;
        draft.activeReminderKind = supplemental.activeReminderKind;
    }
    draft.nextReminderAt = nextReminder;
    draft.petName = supplemental.petName;
    draft.skinID = supplemental.skinID;
    draft.petPlace = supplemental.petPlace;
    draft.isPetHere = supplemental.isPetHere;
    if (settingsSupersede(settings, supplemental)) {
        draft.activeHours = settings->activeHours;
        draft.sleepHours = settings->sleepHours;
    } else {
        draft.activeHours = {supplemental.activeStartMinute, supplemental.activeEndMinute};
        draft.sleepHours = {supplemental.sleepStartMinute, supplemental.sleepEndMinute};
    }
    // Keeps the draft as it was before the edit. Later tests compare against this, not the stored
    // records, which may hold another day's values.
    const WidgetDraft started = draft;

    // With an empty change, both records are still saved with the new time.
    if (change) change(draft);

    // Cups and millilitres follow each other when the change set only one of them.
    const std::int64_t newCupSize = std::max(draft.cupSizeML, kMinimumCupSizeML);
    const bool cupsChanged = draft.drinkCups != started.drinkCups;
    const bool waterChanged = draft.waterML != started.waterML;
    // With a 250 ml cup, going from 2 to 3 cups sets the water to 750 ml, whatever odd amount it
    // held; setting 700 ml gives 2 cups. When both changed, both stay as given, and a new cup size
    // alone alters neither.
    if (cupsChanged && !waterChanged) {
        draft.waterML = saturatingMultiply(std::max<std::int64_t>(draft.drinkCups, 0), newCupSize);
    } else if (waterChanged && !cupsChanged) {
        draft.drinkCups = std::max<std::int64_t>(draft.waterML, 0) / newCupSize;
    }

    TodayState written = today;
    written.mood = "normal";
    written.standDone = std::max<std::int64_t>(draft.standDone, 0);
    written.standGoal = std::max<std::int64_t>(draft.standGoal, 1);
    written.stretchSets = std::max<std::int64_t>(draft.stretchSets, 0);
    written.waterML = std::max<std::int64_t>(draft.waterML, 0);
    // Uses the new cup size, which is saved too, so goals can divide back to the same count: 8
    // cups × 250 = 2000 ml, and 2000 / 250 = 8.
    written.waterGoalML = waterGoalMLForCups(draft.drinkGoalCups, newCupSize);
    written.nextReminderAt = draft.nextReminderAt;
    written.updatedAt = now;
    saveToday(written, store);

    WidgetSupplementalState next = supplemental;
    // A blank name becomes "77"; any other is stored untrimmed, since build trims when it reads.
    next.petName = trimWhitespace(draft.petName).empty() ? std::string(kDefaultName) : draft.petName;
    next.skinID = draft.skinID;
    next.petPlace = draft.petPlace;
    next.isPetHere = draft.isPetHere;
    const bool placePairChanged =
        draft.petPlace != supplemental.petPlace || draft.isPetHere != supplemental.isPetHere;
    // The time moves only when place or flag really changes, or when a place update finds no time
    // stored. Reporting the same place again therefore does not restart awaySince. With neither
    // place nor flag left, the time is cleared.
    if (placePairChanged || (draft.didUpdatePlace && !supplemental.petPlaceUpdatedAt)) {
        next.petPlaceUpdatedAt = (!draft.petPlace && !draft.isPetHere) ? std::nullopt : std::optional(now);
    }

    next.posterFrame = draft.posterFrame;
    next.posterFrameKind = draft.posterFrame ? draft.posterFrameKind : std::nullopt;
    const std::optional<std::int64_t> nowIfPoster = draft.posterFrame ? std::optional(now) : std::nullopt;
    // didUpdatePose restarts the lifetime even when the same frame is shown again, which the
    // comparison alone would miss. Removing the frame clears its time, because nowIfPoster is then
    // empty.
    if (draft.didUpdatePose || draft.posterFrame != started.posterFrame) {
        next.posterFrameSetAt = nowIfPoster;
    } else if (!day.countsAsToday) {
        next.posterFrameSetAt.reset();
    }

    next.chaseLevel = std::max<std::int64_t>(draft.chaseLevel, 0);
    next.activeReminderKind = next.chaseLevel > 0 ? draft.activeReminderKind : std::nullopt;
    // Level 0 keeps neither kind nor time. A running chase gets a new time only when touched,
    // changed, undated or from another day, so an unrelated update such as a stretch set does not
    // prolong it.
    if (next.chaseLevel == 0) {
        next.chaseSetAt.reset();
    } else if (draft.didUpdateChase || next.chaseLevel != started.chaseLevel || !supplemental.chaseSetAt ||
               !day.countsAsToday) {
        next.chaseSetAt = now;
    }

    next.drinkCups = std::max<std::int64_t>(draft.drinkCups, 0);
    next.drinkGoalCups = std::max<std::int64_t>(draft.drinkGoalCups, 1);
    next.cupSizeML = newCupSize;
    next.activeStartMinute = draft.activeHours.startMinute;
    next.activeEndMinute = draft.activeHours.endMinute;
    next.sleepStartMinute = draft.sleepHours.startMinute;
    next.sleepEndMinute = draft.sleepHours.endMinute;
    next.save(store, now);
    // Stamps the copy in memory as well, because resolvePlace below weighs next.updatedAt against
    // the presence record.
    next.updatedAt = now;

    const WidgetPlaceResolution placeAfter = resolvePlace(WidgetHost::mac, next, store);

    // The first write of a new day always counts as a change. The stand goal is compared with the
    // stored one, so a goal newly derived from settings counts too, and posterFrameSetAt makes a
    // repeated poster count.
    const bool unchanged =
        day.countsAsToday && written.standDone == day.stands && written.standGoal == today.standGoal &&
        written.stretchSets == day.stretchSets && *next.drinkCups == day.cups && written.waterML == day.waterML &&
        next.drinkGoalCups == supplemental.drinkGoalCups && next.petPlace == supplemental.petPlace &&
        next.isPetHere == supplemental.isPetHere && placeAfter.place == placeBefore.place &&
        placeAfter.isHere == placeBefore.isHere && next.skinID == supplemental.skinID &&
        placeAfter.skinOverride == placeBefore.skinOverride && next.petName == supplemental.petName &&
        next.chaseLevel == supplemental.chaseLevel && next.activeReminderKind == supplemental.activeReminderKind &&
        next.posterFrame == supplemental.posterFrame && next.posterFrameSetAt == supplemental.posterFrameSetAt;

    // forceReload only makes sure the request is made. The coordinator is still called unforced,
    // so a request within 60 s of the last reload is deferred.
    if (forceReload || !unchanged || !isSameMinute(today.nextReminderAt, written.nextReminderAt)) {
        context.reloads.reloadTimelinesIfNeeded(store, now, false);
    }
    // Built from the store again, so the caller gets what the records now hold, not what the draft
    // asked for.
    return build(context, now, WidgetHost::mac, store);
}

// --- Changes ---

void WidgetDraft::showPoster(std::string_view kind) {
    // The kind later picks the lifetime in expiryOf, where "stand" runs to 55 minutes past the
    // hour.
    posterFrame = WidgetPosterFrame::slowblink;
    posterFrameKind = std::string(kind);
    didUpdatePose = true;
}

void WidgetDraft::endChase() {
    chaseLevel = 0;
    activeReminderKind.reset();
    didUpdateChase = true;
}

void WidgetDraft::apply(const ReminderSettings& settings) {
    drinkGoalCups = std::max<std::int64_t>(settings.drinkGoal, 1);
    activeHours = settings.activeHours;
    sleepHours = settings.sleepHours;
    // Replaces any goal set before: the stand goal follows the length of the waking hours.
    standGoal = widgetWholeHours(settings.activeHours);
    if (!activeReminderKind) return;
    // A reference into activeReminderKind, which endChase empties. It must not be read after that
    // call, so switchedOff is worked out first.
    const std::string& kind = *activeReminderKind;
    const bool switchedOff = (kind == "stand" && !settings.standEnabled) ||
                             (kind == "sedentary" && !settings.sedentaryEnabled) ||
                             (kind == "drink" && !settings.drinkEnabled);
    if (!switchedOff) return;
    endChase();
    // Only the chase frames go; a slowblink shown for something already done stays.
    if (posterFrame == WidgetPosterFrame::yawn || posterFrame == WidgetPosterFrame::airplane ||
        posterFrame == WidgetPosterFrame::backturned) {
        posterFrame.reset();
        posterFrameKind.reset();
        didUpdatePose = true;
    }
}

void WidgetDraft::recordStand(std::int64_t count, std::optional<std::int64_t> goal, bool answersReminder,
                              std::optional<std::int64_t> nextReminderAtMillis) {
    const std::int64_t old = standDone;
    // The count is the new total, not an increment; update raises a negative one to 0.
    standDone = count;
    if (goal) standGoal = *goal;
    if (answersReminder) {
        // Answering a stand reminder ends a stand chase or one without a kind, but leaves a drink
        // or sedentary chase running. The poster appears even if the count did not rise.
        if (!activeReminderKind || *activeReminderKind == "stand") endChase();
        showPoster("stand");
    } else if (count > old) {
        showPoster("stand");
    }
    if (nextReminderAtMillis) nextReminderAt = nextReminderAtMillis;
}

void WidgetDraft::recordDrink(std::optional<std::int64_t> newCupSizeML, std::optional<std::int64_t> goalCups,
                              std::optional<std::int64_t> cups, std::optional<std::int64_t> newWaterML,
                              std::int64_t nowMillis) {
    // The old amounts must be read before the fields are overwritten, or isNew could never be
    // true.
    const std::int64_t oldCups = drinkCups;
    const std::int64_t oldWater = waterML;
    if (newCupSizeML) cupSizeML = *newCupSizeML;
    if (goalCups) drinkGoalCups = *goalCups;
    if (cups) drinkCups = *cups;
    if (newWaterML) waterML = *newWaterML;
    const bool isNew = (cups && *cups > oldCups) || (newWaterML && *newWaterML > oldWater);
    // Any drink record ends a drink chase, even one that adds nothing. A reminder already due is
    // dropped with it, while a later one is kept.
    if (activeReminderKind == "drink") {
        endChase();
        if (nextReminderAt && *nextReminderAt <= nowMillis) nextReminderAt.reset();
    }
    if (isNew) showPoster("drink");
}

// --- Entry points ---

WidgetSnapshot WidgetSnapshot::updatePresence(const WidgetContext& context, Defaults& store, std::int64_t now,
                                              bool forceReload, std::optional<WidgetPetPlace> place,
                                              std::optional<bool> isHere, std::optional<std::string> petName,
                                              std::optional<std::string> skinID,
                                              std::optional<WidgetPosterFrame> posterFrame) {
    return update(context, store, now, forceReload, [&](WidgetDraft& draft) {
        // Without a new here-flag the stored one still holds for the same place; for a
        // new place it is cleared, so the snapshot derives it from the place.
        if (!place || !draft.petPlace) {
            draft.isPetHere = isHere;
        } else if (isHere || *place != *draft.petPlace) {
            draft.isPetHere = isHere;
        }
        // Assigned only after the tests above, which need the old place. An absent place clears
        // the stored one.
        draft.petPlace = place;
        draft.didUpdatePlace = true;
        if (petName) draft.petName = *petName;
        if (skinID) draft.skinID = *skinID;
        if (posterFrame) {
            draft.posterFrame = posterFrame;
            // Without a kind the caller's frame gets the usual 15 minutes, not a stand poster's
            // longer life.
            draft.posterFrameKind.reset();
            draft.didUpdatePose = true;
        }
    });
}

WidgetSnapshot WidgetSnapshot::resetToday(const WidgetContext& context, Defaults& store, std::int64_t now,
                                          bool forceReload) {
    return update(context, store, now, forceReload, [](WidgetDraft& draft) {
        // Only the counts go to 0; goals, poster, chase and next reminder stay as the draft holds
        // them.
        draft.standDone = 0;
        draft.stretchSets = 0;
        draft.drinkCups = 0;
        draft.waterML = 0;
    });
}

WidgetSnapshot WidgetSnapshot::recordStretchSet(const WidgetContext& context, Defaults& store, std::int64_t now,
                                                bool forceReload, std::optional<std::int64_t> count) {
    return update(context, store, now, forceReload, [count](WidgetDraft& draft) {
        const std::int64_t old = draft.stretchSets;
        // At the 64-bit limit the count stays there (and shows no new poster).
        draft.stretchSets = count ? *count : saturatingAdd(old, 1);
        // A given count is a total and may be lower than the old one; it is then saved without a
        // poster.
        if (draft.stretchSets > old) draft.showPoster("stretch");
    });
}

}  // namespace nappaw
