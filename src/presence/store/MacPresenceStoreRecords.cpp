// Location labels, travel requests, day records and recordings of the presence store.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/JsonFields.hpp"
#include "base/Text.hpp"
#include "presence/store/MacPresenceDayRecords.hpp"
#include "presence/store/MacPresenceStore.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/Saturating.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"

namespace nappaw {

namespace {

// One cup of the widget's drink count.
constexpr std::int64_t kRecordCupML = 250;
// The largest amount a drink event carries.
constexpr std::int64_t kRecordMaxEventDrinkML = 5000;
// The fish wallet's drink goal is never below this.
constexpr std::int64_t kRecordFishGoalFloorML = 1000;
// The smallest drinkGoalML the settings count; below it the cup goal speaks.
constexpr std::int64_t kRecordMinDrinkGoalML = 500;
// From this many events waiting for upload, the upload goes at once.
constexpr std::size_t kRecordImmediateFlushEvents = 50;

// A whole number that fits in 64 bits (250.0 reads as 250); none for anything else.
std::optional<std::int64_t> recordWholeNumber(const nlohmann::json& value) {
    // Tested before is_number_integer, which is also true for unsigned values: a number above the
    // signed maximum has to be refused here, or it would wrap to a negative one below.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The limits lie just inside the 64-bit range, about 9.22e18, so the cast below can't
        // overflow. 250.5 fails because its truncated value, 250, differs.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::string recordLowercased(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of UTF-8 text can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::int64_t recordWallMillis(PresenceDate date) { return calendarMillis(date); }

}  // namespace

// ------------------------------------------------------------------ day record codecs

std::optional<StandHoursRecord> StandHoursRecord::decode(const nlohmann::json& stored) {
    // All or nothing: one entry that isn't a whole hour from 0 to 23 discards the whole record.
    // Duplicates merge in the set, so 9, 9.0 and 10 give two hours.
    JsonFields fields(stored, "stand hours");
    StandHoursRecord record;
    record.day = fields.string("day");
    const nlohmann::json* hours = fields.array("hours");
    if (!fields.ok() || hours == nullptr) return std::nullopt;
    for (const auto& entry : *hours) {
        const auto hour = recordWholeNumber(entry);
        if (!hour || *hour < 0 || *hour > 23) return std::nullopt;
        record.hours.insert(static_cast<int>(*hour));
    }
    return record;
}

nlohmann::json StandHoursRecord::toJson() const {
    // Started as an array explicitly, so an empty set is written as an empty list and not as null,
    // which decode would refuse.
    nlohmann::json hoursJson = nlohmann::json::array();
    for (const int hour : hours) hoursJson.push_back(hour);  // the set is ascending
    return nlohmann::json{{"day", day}, {"hours", std::move(hoursJson)}};
}

std::optional<LocalDrinkMLRecord> LocalDrinkMLRecord::decode(const nlohmann::json& stored) {
    JsonFields fields(stored, "local drink ml");
    LocalDrinkMLRecord record;
    record.day = fields.string("day");
    const nlohmann::json* map = fields.object("mlByEventID");
    if (!fields.ok() || map == nullptr) return std::nullopt;
    // A single value that isn't a whole number drops the whole record. The ids are taken as
    // stored, and todayTally looks them up in lower case, so they have to be written that way.
    for (const auto& [id, ml] : map->items()) {
        const auto value = recordWholeNumber(ml);
        if (!value) return std::nullopt;
        record.mlByEventID[id] = *value;
    }
    return record;
}

nlohmann::json LocalDrinkMLRecord::toJson() const {
    // An explicit object, so that a day without drinks is stored as an empty map and can be
    // decoded again.
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [id, ml] : mlByEventID) map[id] = ml;
    return nlohmann::json{{"day", day}, {"mlByEventID", std::move(map)}};
}

void MacPresenceStore::constructRecordsParts() {}

// ------------------------------------------------------------------ labels

std::string MacPresenceStore::locationLabel() const {
    // A visit to a friend is picked out first because it needs its own wording; the view supplies
    // the label for the rest, as seen from a Mac.
    const LocalPetView& view = coordinator_->localView().value();
    if (view.is<LocalPetView::VisitingFriend>()) return localized("串门", "宠物位置标签：正在朋友家串门");
    return view.placeMarkLabel(PetDeviceKind::mac);
}

bool MacPresenceStore::isPetInTransit() const {
    // Both sources are asked: location_ is set to traveling as soon as a call is made, while a pet
    // walking out shows in the coordinator's view.
    return location_.value() == MacPetLocation::traveling ||
           coordinator_->localView().value().is<LocalPetView::Leaving>();
}

std::optional<std::string> MacPresenceStore::otherDeviceLabel() const {
    // Which device counts as the other one depends on the view: the target when the pet leaves or
    // travels elsewhere, the origin when it comes here, the holder when it is seen through a
    // window. Any other view leaves the id empty and gives no label.
    const LocalPetView& view = coordinator_->localView().value();
    std::optional<std::string> deviceId;
    if (const auto* leaving = view.as<LocalPetView::Leaving>()) deviceId = leaving->toDeviceId;
    if (const auto* incoming = view.as<LocalPetView::Incoming>()) deviceId = incoming->fromDeviceId;
    if (const auto* window = view.as<LocalPetView::Window>()) deviceId = window->holderDeviceId;
    if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) deviceId = transit->toDeviceId;
    if (!deviceId) return std::nullopt;
    return presenceDestinationName(*deviceId, coordinator_->presence().value().registry.devices);
}

// Text for the empty cat tree, chosen by precedence: a pet on its way back, then the note stored
// in the presence state, then a sentence worked out from the view. The last return covers what is
// left over.
std::string MacPresenceStore::awayNoteText() const {
    const std::optional<std::string> label = otherDeviceLabel();
    const LocalPetView& view = coordinator_->localView().value();
    const auto onTheWayBack = [] {
        return localized("马上到猫爬架。", "离开纸条：宠物正在回电脑猫爬架的路上");
    };
    // Checked before the note, so a note from the earlier departure isn't shown while the pet is
    // already returning.
    if (view.is<LocalPetView::Incoming>()) return onTheWayBack();
    if (const auto& note = coordinator_->presence().value().state.note) {
        return presenceAwayNoteText(*note, services_.calendar, label, services_.language);
    }

    const auto byKind = [&](PetDeviceKind kind) -> std::string {
        // Both kinds of computer share one branch, which names the computer if the registry gave a
        // label and otherwise speaks of another computer.
        switch (kind) {
            case PetDeviceKind::watch: return localized("去手腕上了。", "离开纸条：宠物去了手表上");
            case PetDeviceKind::iphone: return localized("回小窝了。", "离开纸条：宠物回了手机小窝");
            case PetDeviceKind::mac:
            case PetDeviceKind::windows:
                if (label) {
                    const std::string name =
                        services_.language == PresenceTextLanguage::chinese ? presencePadLatinName(*label) : *label;
                    return fillFormat(localized("去%@上了。", "离开纸条：宠物去了另一台指定名称的电脑"), {name});
                }
                return localized("去另一台电脑了。", "离开纸条：宠物去了另一台电脑");
        }
        // Reached only for a value outside the listed kinds; the switch has no default.
        return {};
    };
    if (const auto* leaving = view.as<LocalPetView::Leaving>()) return byKind(leaving->to);
    if (const auto* window = view.as<LocalPetView::Window>()) return byKind(window->at);
    if (const auto* transit = view.as<LocalPetView::InTransitElsewhere>()) return byKind(transit->to);
    if (const auto* visiting = view.as<LocalPetView::VisitingFriend>()) {
        return fillFormat(localized("去%@家了。", "离开纸条：宠物去了某位好友家串门"), {visiting->friendName});
    }
    return onTheWayBack();  // here
}

// ------------------------------------------------------------------ travel requests

MacPresenceStore::Done MacPresenceStore::mirrorAfter(Done then) {
    // Mirrors first and calls then afterwards, so the caller's callback already sees the store in
    // step with the coordinator. An empty then is allowed.
    return guarded([this, then = std::move(then)] {
        mirrorCoordinator();
        if (then) then();
    });
}

void MacPresenceStore::callPetOver() {
    if (location_.value() == MacPetLocation::mac) return;
    // Already on its way here, or walking out (a call then would only turn it round).
    if (location_.value() == MacPetLocation::traveling ||
        coordinator_->localView().value().is<LocalPetView::Leaving>()) {
        return;
    }
    // Set before the posted call runs, so a second call in the same turn stops at the check above
    // and doesn't start another trip.
    location_.set(MacPetLocation::traveling);
    services_.runLoop.post(guarded([this] {
        coordinator_->call(false, false, std::nullopt,
                           [mirror = mirrorAfter()](const TravelStartResult&) { mirror(); });
    }));
}

// Unlike callPetOver, this goes through even if the pet is already traveling or just leaving; only
// a pet that is here stops it.
void MacPresenceStore::summonForStretch() {
    if (location_.value() == MacPetLocation::mac) return;
    location_.set(MacPetLocation::traveling);
    services_.runLoop.post(guarded([this] {
        coordinator_->call(true, true, std::nullopt, [mirror = mirrorAfter()](const TravelStartResult&) { mirror(); });
    }));
}

void MacPresenceStore::completeArrival() {
    // The state is read inside the posted task, so the choice rests on where the pet is when the
    // task runs. An incoming pet is confirmed, one that isn't here is called first and confirmed
    // once that call has answered, and one already here only needs the mirroring.
    services_.runLoop.post(guarded([this] {
        auto arrive = guarded([this] {
            coordinator_->confirmArrival(std::nullopt, true,
                                         [mirror = mirrorAfter()](const std::optional<PresenceNotice>&) { mirror(); });
        });
        if (coordinator_->localView().value().is<LocalPetView::Incoming>()) return arrive();
        if (location_.value() != MacPetLocation::mac) {
            coordinator_->call(false, true, std::nullopt,
                               [arrive](const TravelStartResult&) mutable { arrive(); });
            return;
        }
        mirrorCoordinator();
    }));
}

void MacPresenceStore::confirmArrivalNow(Done done) {
    // Asks the coordinator straight away instead of posting, and confirms whatever the current
    // view is; done runs after the mirroring.
    coordinator_->confirmArrival(std::nullopt, true,
                                 [mirror = mirrorAfter(std::move(done))](const std::optional<PresenceNotice>&) {
                                     mirror();
                                 });
}

// Takes the given destination as a first answer for the display, then lets the coordinator start
// the trip. Only a reminder bound for the watch uses remind; a reminder to any other place goes
// through handOff like the rest.
void MacPresenceStore::markDepartedNow(MacPetLocation destination, PetTravelReason reason) {
    destinationWhenAway_.set(destination);
    lastDepartedMacAt_.set(now());
    if (reason == PetTravelReason::remind && destination == MacPetLocation::watch) {
        // Shown as traveling at once, before the coordinator has been asked; the handOff path
        // leaves location_ to the mirroring.
        location_.set(MacPetLocation::traveling);
        services_.runLoop.post(guarded([this] {
            coordinator_->remind(std::nullopt, std::nullopt,
                                 [mirror = mirrorAfter()](const TravelStartResult&) { mirror(); });
        }));
        return;
    }
    // Bedtime and every other departure: the presence rules pick the device.
    services_.runLoop.post(guarded([this] {
        coordinator_->handOff(std::nullopt,
                              [mirror = mirrorAfter()](const std::optional<TravelStartResult>&) { mirror(); });
    }));
}

void MacPresenceStore::leaveForDeviceAway() {
    // Provisional: the phone; the mirroring afterwards names the device the rules chose.
    destinationWhenAway_.set(MacPetLocation::iphone);
    // Stamped when the departure is asked for, not when the coordinator answers.
    lastDepartedMacAt_.set(now());
    services_.runLoop.post(guarded([this] {
        coordinator_->deviceAway(std::nullopt, [mirror = mirrorAfter()](const TravelStartResult&) { mirror(); });
    }));
}

void MacPresenceStore::holdDeparture(Done done) {
    // hold, depart and cancel share this form: the intent goes out directly, and the mirroring
    // follows the answer, applied or not.
    coordinator_->sendIntent(PresenceTravelIntent::hold, std::nullopt,
                             [mirror = mirrorAfter(std::move(done))](bool) { mirror(); });
}

void MacPresenceStore::confirmDeparture(Done done) {
    coordinator_->sendIntent(PresenceTravelIntent::depart, std::nullopt,
                             [mirror = mirrorAfter(std::move(done))](bool) { mirror(); });
}

void MacPresenceStore::cancelDeparture(Completion<bool> completion) {
    // Written out rather than built with mirrorAfter because the completion wants to know whether
    // the intent was applied, and mirrorAfter passes no value on.
    coordinator_->sendIntent(PresenceTravelIntent::cancel, std::nullopt,
                             guarded([this, completion = std::move(completion)](bool applied) {
                                 mirrorCoordinator();
                                 if (completion) completion(applied);
                             }));
}

// ------------------------------------------------------------------ day records

std::string MacPresenceStore::dayKey(PresenceDate date, const Calendar& calendar) {
    // The day is the local one of the given calendar, so one instant can fall on different days in
    // two calendars. Zero padding keeps the keys equal in form, with month 3 and day 7 ending in
    // "-03-07", and the records are matched by comparing this text.
    const LocalDateTime local = calendar.local(recordWallMillis(date));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.year, local.month, local.day);
    return buffer;
}

// The store holds one record under one key, for one day. A missing, unreadable or other day's
// record reads as no hours, which is how a new day begins empty.
std::set<int> MacPresenceStore::loadStandHours(std::string_view day) const {
    const auto stored = appGroupDefaults().value(kStandHoursKey);
    if (!stored) return {};
    auto record = StandHoursRecord::decode(*stored);
    if (!record || record->day != day) return {};
    return std::move(record->hours);
}

void MacPresenceStore::saveStandHours(const std::set<int>& hours, std::string_view day) {
    // Replaces the stored record whole, so pass the complete set for the day and not just the new
    // hour.
    appGroupDefaults().setRecord(kStandHoursKey, StandHoursRecord{std::string(day), hours}.toJson());
}

// Water equivalents of the drinks logged here, by event id, for the one day on record. As with the
// stand hours, a record of another day counts as empty and is overwritten by the next save.
std::map<std::string, std::int64_t> MacPresenceStore::loadLocalDrinkML(std::string_view day) const {
    const auto stored = appGroupDefaults().value(kLocalDrinkMLKey);
    if (!stored) return {};
    auto record = LocalDrinkMLRecord::decode(*stored);
    if (!record || record->day != day) return {};
    return std::move(record->mlByEventID);
}

void MacPresenceStore::saveLocalDrinkML(const std::map<std::string, std::int64_t>& mlByEventID,
                                        std::string_view day) {
    appGroupDefaults().setRecord(kLocalDrinkMLKey, LocalDrinkMLRecord{std::string(day), mlByEventID}.toJson());
}

// Builds the day's counts from the event log, then raises each to what the widget state knows. The
// record methods start from this tally, so it has to be read before they write their own addition.
MacTodayTally MacPresenceStore::todayTally(PresenceDate date, const Calendar& calendar) const {
    const auto localML = loadLocalDrinkML(dayKey(date, calendar));
    std::vector<MacTallyEntry> entries;
    // Events are not filtered by day here; the tally below gets them all together with the day and
    // the calendar.
    for (const PetEvent& event : coordinator_->presence().value().eventLog.events) {
        MacTallyEntry entry;
        entry.id = event.id;
        entry.at = recordWallMillis(event.at);
        switch (event.type) {
            case PetEventType::stretched: entry.kind = MacTallyKind::stretch; break;
            case PetEventType::stood: entry.kind = MacTallyKind::stand; break;
            case PetEventType::drank: {
                entry.kind = MacTallyKind::drink;
                // An own drink is counted with the equivalent saved when it was recorded, found by
                // its id in lower case. Without an entry the amount in the event is converted
                // instead.
                if (const auto own = localML.find(recordLowercased(event.id)); own != localML.end()) {
                    entry.ml = own->second;
                } else if (const auto& ml = event.payload.ml) {
                    // Another device's drink counts by its water-equivalent (unknown kinds as water).
                    const DrinkSource source =
                        drinkSourceFromRaw(event.payload.drinkSource.value_or("")).value_or(DrinkSource::water);
                    // Amounts below 1 count as nothing and aren't converted. A drink with neither
                    // a stored equivalent nor an amount keeps the entry's default.
                    entry.ml = *ml < 1 ? 0 : drinkHydrationML(source, *ml);
                }
                break;
            }
            case PetEventType::moved:
            case PetEventType::fed:
            case PetEventType::played:
            case PetEventType::skinChanged:
            case PetEventType::slept:
            case PetEventType::woke:
            case PetEventType::visitStarted:
            case PetEventType::visitEnded:
            case PetEventType::travelFailed:
            // These kinds aren't part of the tally; continue goes on with the next event, so
            // nothing is added for them.
            case PetEventType::called: continue;
        }
        entries.push_back(std::move(entry));
    }
    const std::int64_t dayMillis = recordWallMillis(date);
    MacTodayTally tally(entries, dayMillis, calendar);

    // The widget state may know more (a trimmed log, a record written before the event).
    const WidgetSnapshot stored =
        WidgetSnapshot::build(services_.widgets, dayMillis, WidgetHost::mac, appGroupDefaults());
    // The larger value, not the sum, because both sources count the same acts: 2 stands in the log
    // and 3 in the widget give 3, not 5.
    tally.stand = std::max(tally.stand, stored.standDone);
    tally.stretch = std::max(tally.stretch, stored.stretchSets);
    tally.drink = std::max(tally.drink, stored.drinkCups);
    tally.waterML = std::max(tally.waterML, stored.waterML);
    return tally;
}

std::int64_t MacPresenceStore::dailyWaterGoalML() const {
    // Loaded anew on each call, so a changed setting applies from the next one without any notice.
    const ReminderSettings settings =
        ReminderSettings::load(appGroupDefaults(), services_.widgets.suites, recordWallMillis(now()));
    return settings.drinkGoalMLForReminders();
}

std::int64_t MacPresenceStore::standGoalHours() const {
    const ReminderSettings settings =
        ReminderSettings::load(appGroupDefaults(), services_.widgets.suites, recordWallMillis(now()));
    // The stand goal is derived from the active hours in the settings, turned into whole hours.
    return widgetWholeHours(settings.activeHours);
}

// ------------------------------------------------------------------ recordings

MacTodayTally MacPresenceStore::recordStandUp(PresenceDate date, const Calendar& calendar) {
    // Read first, as it is also the answer when this hour already has a stand: the early returns
    // hand it back unchanged.
    MacTodayTally tallies = todayTally(date, services_.calendar);
    const std::string day = dayKey(date, calendar);
    const std::int64_t dateMillis = recordWallMillis(date);
    const int hour = calendar.hour(dateMillis);

    // One stand per clock hour, whichever device logged it.
    for (const PetEvent& event : coordinator_->presence().value().eventLog.events) {
        if (event.type != PetEventType::stood) continue;
        // Day and hour are both compared, in the same calendar, so a stand at 9 yesterday doesn't
        // block one at 9 today.
        if (dayKey(event.at, calendar) == day && calendar.hour(recordWallMillis(event.at)) == hour) return tallies;
    }
    std::set<int> hours = loadStandHours(day);
    // The stored hours are needed beside the log because the event is appended by a posted task: a
    // second stand in the same hour could come before the log has the first. Standing at 9:10 and
    // 9:50 therefore counts once.
    if (!hours.insert(hour).second) return tallies;
    saveStandHours(hours, day);

    // Takes whichever is further on, the tally plus one or the number of hours stored. A tally of
    // 2 with four stored hours gives 4, since 2 + 1 is less.
    const std::int64_t stands = std::max(saturatingAdd(tallies.stand, 1), static_cast<std::int64_t>(hours.size()));
    const std::int64_t goal = standGoalHours();
    Defaults& store = appGroupDefaults();
    WidgetSnapshot::update(services_.widgets, store, dateMillis, false,
                           [&](WidgetDraft& draft) { draft.recordStand(stands, goal, true, std::nullopt); });
    // Comes after the snapshot update, so a reload finds the new count.
    services_.widgets.reloads.reloadTimelinesIfNeeded(store, recordWallMillis(now()), true);

    // The event keeps the given date although the task runs later. The result below is worked out
    // from the local values and doesn't wait for it.
    services_.runLoop.post(
        guarded([this, date] { appendLocalEvent(PetEventType::stood, {}, date, std::nullopt); }));
    recordsChanged_.set(recordsChanged_.value() + 1);
    tallies.stand = stands;
    return tallies;
}

MacTodayTally MacPresenceStore::recordStretch(int reps, PresenceDate date) {
    MacTodayTally tallies = todayTally(date, services_.calendar);
    // Each call is one more set, with no limit per hour; the sum stops at the largest value
    // instead of wrapping.
    const std::int64_t sets = saturatingAdd(tallies.stretch, 1);
    Defaults& store = appGroupDefaults();
    WidgetSnapshot::recordStretchSet(services_.widgets, store, recordWallMillis(date), false, sets);
    services_.widgets.reloads.reloadTimelinesIfNeeded(store, recordWallMillis(now()), true);

    // No time is passed on, so the event is stamped by the coordinator's clock when the task runs;
    // date serves the tally and the widget.
    services_.runLoop.post(guarded([this, reps] {
        PetEventPayload payload;
        payload.reps = reps;
        appendLocalEvent(PetEventType::stretched, std::move(payload), std::nullopt, std::nullopt);
    }));
    recordsChanged_.set(recordsChanged_.value() + 1);
    tallies.stretch = sets;
    return tallies;
}

MacTodayTally MacPresenceStore::recordDrink(DrinkSource source, std::optional<std::int64_t> amountML,
                                            PresenceDate date, const Calendar& calendar) {
    MacTodayTally tallies = todayTally(date, calendar);
    // Without an amount the default for this drink applies, and a negative one becomes 0. Such a
    // drink is still logged, but it adds no water.
    const std::int64_t raw = std::max<std::int64_t>(amountML.value_or(drinkDefaultAmountML(source)), 0);
    const std::int64_t equivalent = drinkHydrationML(source, raw);
    const std::int64_t total = saturatingAdd(tallies.waterML, equivalent);
    // Cups come from the day's total and only whole ones count: 740 ml gives 2 cups and 750 ml
    // gives 3. Parts of a cup therefore add up over several drinks.
    const std::int64_t cups = total > 0 ? total / kRecordCupML : 0;
    const std::int64_t dateMillis = recordWallMillis(date);
    const ReminderSettings settings = ReminderSettings::load(appGroupDefaults(), services_.widgets.suites, dateMillis);
    // Kept at 1 or more for the widget, so a goal of zero doesn't reach it.
    const std::int64_t goalCups = std::max<std::int64_t>(settings.drinkGoal, 1);

    // The water-equivalent stays here, under the event's id; the event carries the amount.
    const std::string id = recordLowercased(makePetEventId());
    const std::string day = dayKey(date, calendar);
    auto mlByEventID = loadLocalDrinkML(day);
    mlByEventID[id] = equivalent;
    // Saved before the event is posted, so that once the event is in the log its equivalent can
    // already be found.
    saveLocalDrinkML(mlByEventID, day);

    Defaults& store = appGroupDefaults();
    WidgetSnapshot::update(services_.widgets, store, dateMillis, false, [&](WidgetDraft& draft) {
        draft.recordDrink(std::nullopt, goalCups, cups, total, dateMillis);
    });
    services_.widgets.reloads.reloadTimelinesIfNeeded(store, recordWallMillis(now()), true);

    // The fish wallet hears of the goal only from a computer that is the account's one device.
    const PetPresence& presence = coordinator_->presence().value();
    // Another registered device only counts while the account is paired; unpaired, leftover
    // entries in the registry don't stop the report.
    const bool otherDevice =
        isCloudPaired_.value() &&
        std::any_of(presence.registry.devices.begin(), presence.registry.devices.end(),
                    [&](const RegisteredDevice& d) { return d.deviceId != presence.localDevice.deviceId; });
    if (!otherDevice) {
        // A millilitre goal of at least 500 is used, capped at 5000; otherwise the cup goal times
        // 250 applies. The result is then raised to at least 1000. A setting of 400 ml with 8 cups
        // gives 2000, and 700 ml gives 1000.
        const std::int64_t goalML = settings.drinkGoalML && *settings.drinkGoalML >= kRecordMinDrinkGoalML
                                        ? std::min(*settings.drinkGoalML, kRecordMaxEventDrinkML)
                                        : saturatingMultiply(settings.drinkGoal, kRecordCupML);
        const std::int64_t threshold = std::max(goalML, kRecordFishGoalFloorML);
        // Tested against the new total on each drink, so later drinks of the day call the callback
        // again.
        if (total >= threshold && services_.reportDrinkGoalReached) {
            services_.reportDrinkGoalReached(date, services_.calendar);
        }
    }

    PetEventPayload payload;
    // A zero amount is left out of the event. The cap concerns only the event: for 6000 ml it
    // carries 5000, while the equivalent stored here was worked out from the full 6000.
    if (raw != 0) payload.ml = std::min(raw, kRecordMaxEventDrinkML);
    payload.drinkSource = std::string(rawValue(source));
    // The lambda is mutable so that the payload can be moved out of it. The id goes along, which
    // ties the event to the amount saved above.
    services_.runLoop.post(guarded([this, id, date, payload = std::move(payload)]() mutable {
        appendLocalEvent(PetEventType::drank, std::move(payload), date, id);
    }));
    recordsChanged_.set(recordsChanged_.value() + 1);
    // Set from the new total and not by adding one, since a small drink may complete no cup and a
    // large one several.
    tallies.drink = cups;
    tallies.waterML = total;
    return tallies;
}

void MacPresenceStore::recordFishSnackFed(Done done) {
    PetEventPayload payload;
    payload.snack = "fish";
    // Appended at once instead of being posted, unlike the other recordings. done is passed on and
    // may have to wait for an upload.
    appendLocalEvent(PetEventType::fed, std::move(payload), std::nullopt, std::nullopt, std::move(done));
}

// The common end of the recordings: completes the event, merges it into the log, applies it to the
// presence and sees to the upload.
void MacPresenceStore::appendLocalEvent(PetEventType type, PetEventPayload payload, std::optional<PresenceDate> at,
                                        std::optional<std::string> id, Done done) {
    const PresenceDate when = at ? *at : coordinator_->now();
    PetEvent event;
    // Lower case even for an id handed in, to match the keys of the stored drink amounts.
    event.id = recordLowercased(id ? *id : makePetEventId());
    event.type = type;
    event.deviceId = coordinator_->presence().value().localDevice.deviceId;
    // Only the event's own time is rounded; the presence rules below get the exact moment.
    event.at = roundedToWholeMilliseconds(when);
    event.payload = std::move(payload);

    // Merged first, so the event is in the log when the presence is applied and when the pending
    // events are counted.
    coordinator_->mergeLocalEvents({event});
    coordinator_->applyPresence(when, true, false, true, {event});

    // The new event is included in this count, so the fiftieth waiting event sets off the upload.
    // done then waits for the flush; in the other case it runs right after the flush was
    // scheduled, before anything is uploaded.
    if (coordinator_->presence().value().eventLog.pendingEvents().size() >= kRecordImmediateFlushEvents) {
        coordinator_->flushEvents(std::move(done));
        return;
    }
    coordinator_->scheduleEventFlush();
    if (done) done();
}

}  // namespace nappaw
