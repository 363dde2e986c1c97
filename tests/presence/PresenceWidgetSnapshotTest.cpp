/*
 * Checks the record a widget shows of the pet: how it is built from a presence, how its JSON is
 * read and written, and when publishing it calls back. The first two tests work on values alone.
 * The last one publishes into an in-memory defaults store, where the stored record is what the
 * next publish is compared with, so its steps depend on their order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PresenceFixtures.hpp"
#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "presence/PresenceJson.hpp"
#include "presence/PresenceTexts.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"

namespace nappaw {
namespace {

using namespace nappaw::testing;
using K = PetDeviceKind;
using L = PetLocation;
using nlohmann::json;

// Pinned to UTC so that the clock time inside the away note does not depend on the zone of the
// machine running the test.
const Calendar kSnapshotCalendar = Calendar::fixed("UTC");

PetPresence onMac(PetState state, std::vector<RegisteredDevice> others = {}) {
    return presenceOn(device("mac-1", K::mac), std::move(state), std::move(others));
}

TEST(PresenceModelWidgetSnapshot, BuiltFromTheLocalView) {
    // The holder is another Mac, so the location alone matches this device's kind but isHere must
    // still come out false.
    PetState away = settledState(L::mac, "mac-2");
    away.note = PetAwayNote{K::mac, L::mac, std::nullopt, at(0), PetTravelReason::call};
    auto studio = device("mac-2", K::mac);
    studio.name = "Studio";
    PetPresence p = onMac(away, {studio});
    p.eventLog.events = {PetEvent{std::nullopt, "e", PetEventType::fed, "mac-1", at(-60), {}}};
    const auto snapshot = p.widgetSnapshot(at(0), kSnapshotCalendar, PresenceTextLanguage::chinese);
    // kT0 is 22:13 UTC, still within the waking hours, so the day's events set the mood.
    EXPECT_EQ(snapshot, (PresenceWidgetSnapshot{false, "电脑", L::mac, "builtin.77art",
                                                "在 Studio 上玩。22:13 过去的。", PetDerivedMood::content, 5, at(0)}));

    // With follow-you off, this Mac shows its own pet although the state places it on the phone.
    // The note is copied in to prove that it is then left out.
    PetState phoneOff = settledState(L::iphone, "phone-1");
    phoneOff.followYouEnabled = false;
    phoneOff.note = away.note;
    const auto offSnapshot = onMac(phoneOff).widgetSnapshot(at(0), kSnapshotCalendar, PresenceTextLanguage::chinese);
    EXPECT_TRUE(offSnapshot.isHere);
    EXPECT_EQ(offSnapshot.location, L::mac);
    EXPECT_EQ(offSnapshot.awayNoteText, std::nullopt);
    // Visiting is kept even with follow-you off, unlike the phone case above.
    PetState visitingOff = settledState(L::visiting, std::nullopt);
    visitingOff.followYouEnabled = false;
    EXPECT_EQ(onMac(visitingOff).widgetSnapshot(at(0), kSnapshotCalendar, PresenceTextLanguage::chinese).location,
              L::visiting);
}

TEST(PresenceModelWidgetSnapshot, JsonFormReadsMissingNullAndFractionalValues) {
    const json base = json::parse(R"({"isHere":true,"placeMarkLabel":"电脑","location":"mac","activeSkinId":"",
                                      "mood":"calm","version":0,"updatedAt":1700000000123})");
    const auto plain = decodePresenceValue<PresenceWidgetSnapshot>(base);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->updatedAt, PresenceDate::fromMillis(1700000000123));
    // An absent note is written by omitting the key, not as null.
    EXPECT_FALSE(encodePresenceValue(*plain)->contains("awayNoteText"));
    json withNull = base;
    // An explicit null must read like the missing key, and a number with a decimal point like the
    // whole one.
    withNull["awayNoteText"] = nullptr;
    withNull["updatedAt"] = 1700000000123.0;
    EXPECT_EQ(decodePresenceValue<PresenceWidgetSnapshot>(withNull), plain);
    EXPECT_EQ((*encodePresenceValue(*plain))["updatedAt"], json(1700000000123));
}

TEST(PresenceModelWidgetSnapshot, PublishCallsBackOnlyWhenThePlaceChanges) {
    MemoryDefaults defaults;
    int changes = 0;
    const auto publish = [&](const PetPresence& p, double now) {
        publishPresenceWidgetSnapshot(defaults, p, at(now), kSnapshotCalendar, PresenceTextLanguage::chinese,
                                      [&] { ++changes; });
    };
    // A stored value that does not decode loads as nothing, so the first publish has no earlier
    // place to compare with.
    defaults.set(PresenceWidgetSnapshot::kDefaultsKey, json("not a record"));
    EXPECT_EQ(PresenceWidgetSnapshot::load(defaults), std::nullopt);

    PetPresence p = onMac(settledState(L::mac, "mac-1"));
    publish(p, 0);  // replaces the unreadable record without a callback
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(PresenceWidgetSnapshot::load(defaults).has_value());
    EXPECT_TRUE(PresenceWidgetSnapshot::load(defaults)->isHere);

    p.state.version = 9;  // version and mood only
    p.eventLog.events = {PetEvent{std::nullopt, "e", PetEventType::fed, "mac-1", at(-1), {}}};
    publish(p, 1);
    EXPECT_EQ(changes, 0);
    // The record is rewritten even though no callback ran.
    EXPECT_EQ(PresenceWidgetSnapshot::load(defaults)->version, 9);

    // Going from the Mac to the watch changes the place, which is what raises the count to 1.
    p.state = settledState(L::watch, "watch-1");
    publish(p, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(PresenceWidgetSnapshot::load(defaults)->placeMarkLabel, "手腕");
}

}  // namespace
}  // namespace nappaw
