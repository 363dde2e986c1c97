/*
 * Drives PetEventLog by assigning events, pendingUploadIDs and lastSyncedSeq directly, calling
 * merging, and then checking both the returned additions and the stored state. The builders event
 * and idsOf keep the tables short, because order and membership are compared by id alone. The mood
 * table needs no log: it passes plain event vectors to derivePetMood together with a fixed time
 * and a UTC calendar, so its results do not depend on the clock or zone of the machine.
 */
#include <limits>

#include <gtest/gtest.h>

#include "base/Calendar.hpp"
#include "presence/PetEventLog.hpp"

namespace nappaw {
namespace {

using Marking = PetEventLog::PendingMarking;

PetEvent event(std::string id, std::int64_t atMillis, std::optional<std::int64_t> seq = std::nullopt,
               PetEventType type = PetEventType::fed) {
    PetEvent e;
    e.id = std::move(id);
    e.at = PresenceDate::fromMillis(atMillis);
    e.seq = seq;
    e.type = type;
    e.deviceId = "m-1";
    return e;
}

std::vector<std::string> idsOf(const std::vector<PetEvent>& events) {
    std::vector<std::string> ids;
    for (const auto& e : events) ids.push_back(e.id);
    return ids;
}

TEST(PresenceModelEventLog, TrimKeepsTheLatestFiveHundredAndForgetsTheirUploads) {
    PetEventLog log;
    // Inserted newest first so the test also proves that merging sorts. With 600 events at 0 to
    // 599 ms, dropping the 100 earliest leaves e100 to e599 in ascending order.
    for (int i = 599; i >= 0; --i) {
        log.events.push_back(event("e" + std::to_string(i), i));
        log.pendingUploadIDs.insert("e" + std::to_string(i));
    }
    // An empty batch still sorts and trims the stored events; it adds nothing, so the returned
    // list is empty.
    EXPECT_TRUE(log.merging({}, Marking::leaveUnmarked).empty());
    ASSERT_EQ(log.events.size(), PetEventLog::kMaxEvents);
    EXPECT_EQ(log.events.front().id, "e100");
    EXPECT_EQ(log.events.back().id, "e599");
    EXPECT_EQ(log.pendingUploadIDs.size(), 500u);
    // The pending id must go with its trimmed event, or the set would name uploads that have no
    // event behind them.
    EXPECT_FALSE(log.pendingUploadIDs.contains("e99"));
}

TEST(PresenceModelEventLog, MergeCases) {
    struct Case {
        const char* name;
        std::vector<PetEvent> incoming;
        Marking marking;
        std::vector<std::string> added;
        std::vector<std::string> pending;
        std::int64_t lastSyncedSeq;
        std::optional<std::int64_t> storedSeq;  // of the stored event "abc"
    };
    // Ids match regardless of case. A known copy with seq 42 numbers the stored event, takes it
    // off the pending set and raises lastSyncedSeq from 10 to 42. A copy with seq 7 does the first
    // two but leaves 10 in place, because that mark only moves up.
    const Case cases[] = {
        {"upper-case copy without seq is dropped", {event("ABC", 5)}, Marking::markPending, {}, {"abc"}, 10,
         std::nullopt},
        {"upper-case copy with seq numbers the stored event", {event("ABC", 5, 42)}, Marking::markPending,
         {}, {}, 42, 42},
        {"relay copy with a lower seq keeps the higher synced seq", {event("abc", 5, 7)},
         Marking::markPending, {}, {}, 10, 7},
        {"new numbered event is never pending", {event("new", 6, 7)}, Marking::markPending, {"new"},
         {"abc"}, 10, std::nullopt},
        {"new local event is pending", {event("new", 6)}, Marking::markPending, {"new"}, {"abc", "new"}, 10,
         std::nullopt},
        {"new peer event is not pending", {event("new", 6)}, Marking::leaveUnmarked, {"new"}, {"abc"}, 10,
         std::nullopt},
        {"repeat within one batch counts as known", {event("new", 6), event("NEW", 6, 11)},
         Marking::markPending, {"new"}, {"abc"}, 11, std::nullopt},
    };
    for (const auto& c : cases) {
        PetEventLog log;
        log.events = {event("abc", 5)};
        log.pendingUploadIDs = {"abc"};
        log.lastSyncedSeq = 10;
        const auto added = log.merging(c.incoming, c.marking);
        EXPECT_EQ(idsOf(added), c.added) << c.name;
        EXPECT_EQ(log.pendingUploadIDs, (std::set<std::string>(c.pending.begin(), c.pending.end()))) << c.name;
        EXPECT_EQ(log.lastSyncedSeq, c.lastSyncedSeq) << c.name;
        // The front event is "abc" in each case, since it sits at 5 ms and the new events at 6 ms.
        EXPECT_EQ(log.events.front().seq, c.storedSeq) << c.name;
    }
}

TEST(PresenceModelEventLog, OrderByMillisecondThenIdWithUnknownTimesAtZero) {
    PetEventLog log;
    PetEvent odd = event("Zed", 0);
    odd.at = PresenceDate::fromSeconds(0.0004999);  // rounds to 0 ms; re-stamped when lower-cased
    PetEvent nan = event("nan", 0);
    nan.at = PresenceDate::fromSeconds(std::numeric_limits<double>::quiet_NaN());
    // "c" at -1 ms sorts first. The NaN time counts as 0 and ties with "zed", and "a" ties with
    // "b" at 1000 ms, so the id decides within both pairs.
    const auto added = log.merging({event("b", 1000), event("a", 1000), odd, nan, event("c", -1)},
                                   Marking::leaveUnmarked);
    // The additions keep the order of the batch, so index 2 is still the odd event. Comparing the
    // exact date shows that the fraction is gone from the value itself, not merely ignored by the
    // sort.
    EXPECT_EQ(added[2].at, PresenceDate::fromMillis(0));
    EXPECT_EQ(idsOf(log.events), (std::vector<std::string>{"c", "nan", "zed", "a", "b"}));
}

TEST(PresenceModelEventLog, PendingEventsAndDuplicatedStoredIds) {
    PetEventLog log;
    log.events = {event("a", 1), event("b", 2), event("a", 3)};
    log.pendingUploadIDs = {"b", "gone"};
    // "gone" is pending but has no stored event, so it yields nothing.
    EXPECT_EQ(idsOf(log.pendingEvents()), (std::vector<std::string>{"b"}));
    // The two stored copies of "a" collapse into one, which takes seq 4. That "a" ends up before
    // "b" at 2 ms shows that the time kept is 1, not 3 or 9.
    log.merging({event("a", 9, 4)}, Marking::leaveUnmarked);
    EXPECT_EQ(idsOf(log.events), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(log.events[0].seq, 4);
}

TEST(PresenceModelEventLog, MoodOfTheDay) {
    const Calendar utc = Calendar::fixed("UTC");
    const std::int64_t tenAm = 1'700'042'400'000;  // 2023-11-15 10:00 UTC
    const PresenceDate now = PresenceDate::fromMillis(tenAm);
    const auto events = [&](std::initializer_list<std::pair<PetEventType, std::int64_t>> list) {
        std::vector<PetEvent> out;
        int n = 0;
        for (auto [type, offsetSeconds] : list) {
            out.push_back(event("e" + std::to_string(n++), tenAm + offsetSeconds * 1000, std::nullopt, type));
        }
        return out;
    };
    using T = PetEventType;
    // Only events of the current calendar day count: 11 hours before 10:00 is 23:00 of the day
    // before, which is out although it is less than 24 hours ago. Stamps slightly ahead of now are
    // tolerated, 30 s but not 120 s.
    const struct {
        const char* name;
        std::vector<PetEvent> events;
        PetDerivedMood mood;
    } cases[] = {
        {"stretched, fed, drank", events({{T::stretched, -60}, {T::fed, -50}, {T::drank, -40}}),
         PetDerivedMood::energetic},
        {"stood, played", events({{T::stood, -60}, {T::played, -50}}), PetDerivedMood::content},
        {"nothing", {}, PetDerivedMood::calm},
        {"slept, woke, slept", events({{T::slept, -60}, {T::woke, -50}, {T::slept, -40}}),
         PetDerivedMood::sleepy},
        {"slept then woke", events({{T::slept, -60}, {T::woke, -50}}), PetDerivedMood::calm},
        {"30 s ahead counts", events({{T::fed, 30}}), PetDerivedMood::content},
        {"2 min ahead does not", events({{T::fed, 120}}), PetDerivedMood::calm},
        {"yesterday does not", events({{T::fed, -11 * 3600}}), PetDerivedMood::calm},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(derivePetMood(now, utc, c.events), c.mood) << c.name;
    }
    // The same three events give energetic at 10:00, so here the late hour outweighs the activity.
    const auto busy = events({{T::stretched, -60}, {T::fed, -50}, {T::drank, -40}});
    EXPECT_EQ(derivePetMood(PresenceDate::fromMillis(tenAm + 13 * 3600 * 1000), utc, busy),
              PetDerivedMood::sleepy);  // 23:00
}

TEST(PresenceModelEventLog, EventIdsAreLowerCaseUuids) {
    const std::string a = makePetEventId();
    EXPECT_EQ(a.size(), 36u);
    // In the 8-4-4-4-12 layout index 14 is the first digit of the third group (8 + 1 + 4 + 1),
    // which holds the UUID version.
    EXPECT_EQ(a[14], '4');
    EXPECT_EQ(a.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_NE(a, makePetEventId());
}

}  // namespace
}  // namespace nappaw
