/*
 * Checks how the widget's supplemental record is decoded from JSON, saved to and loaded from a
 * defaults store, and how poses and presence locations are turned into its poster frames and
 * places. Decoding and loading are tested apart: decoding gives a result that can fail, while
 * loading hands back the default record when the stored value can't be read. The tests that need a
 * store build their own in memory, so their order doesn't matter. The unreadable records and the
 * two mappings run as tables, one case per row.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "presence/PresenceWidgetSnapshot.hpp"
#include "wellness/WidgetSupplementalState.hpp"

namespace nappaw {
namespace {

using nlohmann::json;

TEST(WidgetSupplementalState, EmptyObjectAndNothingStoredGiveTheDefaultRecord) {
    const auto decoded = WidgetSupplementalState::decode(json::object());
    ASSERT_TRUE(decoded);
    // The comparison with a fresh record covers fields not named here, but would pass whatever the
    // defaults were, so the lines after it pin the values. The times are minutes: 480 is 8 hours
    // and 1320 is 22. Sleep uses the same pair swapped, so its end is smaller than its start.
    const WidgetSupplementalState d = *decoded;
    EXPECT_EQ(d, WidgetSupplementalState{});
    EXPECT_EQ(d.petName, "77");
    EXPECT_EQ(d.skinID, "builtin.77art");
    EXPECT_FALSE(d.petPlace);
    EXPECT_FALSE(d.isPetHere);
    EXPECT_FALSE(d.posterFrame);
    EXPECT_EQ(d.chaseLevel, 0);
    EXPECT_FALSE(d.drinkCups);
    EXPECT_EQ(d.drinkGoalCups, 8);
    EXPECT_EQ(d.cupSizeML, 250);
    EXPECT_EQ(d.activeStartMinute, 480);
    EXPECT_EQ(d.activeEndMinute, 1320);
    EXPECT_EQ(d.sleepStartMinute, 1320);
    EXPECT_EQ(d.sleepEndMinute, 480);
    EXPECT_FALSE(d.wasEverSaved());

    // A store without the key is no failure either: loading gives the same defaults as an empty
    // object.
    MemoryDefaults empty;
    EXPECT_EQ(WidgetSupplementalState::load(empty), WidgetSupplementalState{});
}

TEST(WidgetSupplementalState, SavedRecordReadsBackWithTheSaveTimeAndOmitsAbsentKeys) {
    MemoryDefaults store;
    WidgetSupplementalState s;
    s.petName = "团子";
    s.petPlace = WidgetPetPlace::visiting;
    s.isPetHere = false;
    // Times in the record are milliseconds since 1970, and 978'307'200'000 is the start of 2001 in
    // UTC. The extra 1'500 ms must therefore be stored as 1.5 seconds.
    s.petPlaceUpdatedAt = 978'307'200'000 + 1'500;
    s.posterFrame = WidgetPosterFrame::curlSleep;
    // The odd 123 ms must survive the trip through fractional seconds (786'692'800.123 since
    // 2001), as the whole record is compared after loading.
    s.posterFrameSetAt = 1'765'000'000'123;
    s.posterFrameKind = "stand";
    s.chaseLevel = 3;
    s.activeReminderKind = "drink";
    s.chaseSetAt = 1'765'000'000'000;
    // Zero is a real value here and has to be written, unlike an unset count, whose key is left
    // out.
    s.drinkCups = 0;
    s.save(store, 1'765'000'060'000);

    const auto stored = store.value(WidgetSupplementalState::kDefaultsKey);
    ASSERT_TRUE(stored);
    // Dates are seconds since 2001 with fraction.
    EXPECT_DOUBLE_EQ((*stored)["petPlaceUpdatedAt"].get<double>(), 1.5);
    EXPECT_EQ((*stored)["petPlace"], "visiting");
    EXPECT_EQ((*stored)["posterFrame"], "curlSleep");
    EXPECT_EQ((*stored)["drinkCups"], 0);

    // The time handed to the save comes back as updatedAt, so it is set by hand on the expected
    // copy.
    WidgetSupplementalState expected = s;
    expected.updatedAt = 1'765'000'060'000;
    EXPECT_EQ(WidgetSupplementalState::load(store), expected);

    // Unset optionals leave their key out instead of writing null. Fields with a default are
    // written even when untouched, updatedAt included.
    const json bare = WidgetSupplementalState{}.toJson();
    for (const char* key : {"petPlace", "isPetHere", "petPlaceUpdatedAt", "posterFrame", "posterFrameSetAt",
                            "posterFrameKind", "activeReminderKind", "chaseSetAt", "drinkCups"}) {
        EXPECT_FALSE(bare.contains(key)) << key;
    }
    for (const char* key : {"petName", "skinID", "chaseLevel", "drinkGoalCups", "cupSizeML", "activeStartMinute",
                            "activeEndMinute", "sleepStartMinute", "sleepEndMinute", "updatedAt"}) {
        EXPECT_TRUE(bare.contains(key)) << key;
    }
}

TEST(WidgetSupplementalState, NullKeysTakeTheirDefaultsOneByOne) {
    // A null counts as a missing key, not as a wrong type, and leaves its neighbours alone:
    // cupSizeML keeps 300 while chaseLevel falls back to 0.
    const auto d = WidgetSupplementalState::decode(
        json{{"petPlace", nullptr}, {"petName", "Mochi"}, {"chaseLevel", nullptr}, {"cupSizeML", 300}});
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->petPlace);
    EXPECT_EQ(d->petName, "Mochi");
    EXPECT_EQ(d->chaseLevel, 0);
    EXPECT_EQ(d->cupSizeML, 300);
}

TEST(WidgetSupplementalState, DrinkCupsAbsentDiffersFromZero) {
    EXPECT_FALSE(WidgetSupplementalState::decode(json::object())->drinkCups);
    EXPECT_EQ(WidgetSupplementalState::decode(json{{"drinkCups", 0}})->drinkCups, 0);
}

class UnreadableSupplemental : public ::testing::TestWithParam<json> {};

TEST_P(UnreadableSupplemental, LoadsAsTheDefaultRecord) {
    MemoryDefaults store;
    json value = GetParam();
    // A good name beside the bad value shows that nothing is salvaged: one wrong key gives up the
    // whole record, so the loaded name is the default and not this one.
    value["petName"] = "kept?";
    store.setRecord(WidgetSupplementalState::kDefaultsKey, value);
    EXPECT_EQ(WidgetSupplementalState::load(store), WidgetSupplementalState{});
}

// Covers unknown enum names, wrong types, a fraction where an integer is needed, and numbers such
// as 1e30 that no 64-bit integer can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSupplemental,
    ::testing::Values(json{{"petPlace", "kitchen"}}, json{{"posterFrame", "Loaf"}}, json{{"chaseLevel", "3"}},
                      json{{"chaseLevel", 1.5}}, json{{"isPetHere", "yes"}}, json{{"updatedAt", "yesterday"}},
                      json{{"drinkCups", 1e30}}, json{{"skinID", 7}}, json{{"petPlaceUpdatedAt", 1e300}}));

TEST(WidgetSupplementalState, StoredValuesThatAreNoObjectLoadAsDefaults) {
    // The last two are strings: one doesn't parse, the other parses but yields a string and no
    // object.
    for (const json& value : {json(42), json::array({1, 2}), json("not json"), json("\"text\"")}) {
        MemoryDefaults store;
        store.setRecord(WidgetSupplementalState::kDefaultsKey, value);
        EXPECT_EQ(WidgetSupplementalState::load(store), WidgetSupplementalState{}) << value.dump();
    }
    MemoryDefaults store;
    // A string whose text is a JSON object is accepted, so the loader parses strings before it
    // judges their shape.
    store.setRecord(WidgetSupplementalState::kDefaultsKey, json(R"({"petName":"Tofu"})"));
    EXPECT_EQ(WidgetSupplementalState::load(store).petName, "Tofu");
}

TEST(WidgetSupplementalState, NameThatIsNoUtf8IsNotWrittenAndTheOldRecordStays) {
    MemoryDefaults store;
    WidgetSupplementalState good;
    good.petName = "Tofu";
    good.save(store, 1'765'000'000'000);
    WidgetSupplementalState bad;
    // The bytes 0xff and 0xfe never occur in UTF-8, and nlohmann's dump throws on such text by
    // default. The save must neither let that out nor replace the earlier record.
    bad.petName = std::string("\xff\xfe", 2);
    bad.save(store, 1'765'000'100'000);
    EXPECT_EQ(WidgetSupplementalState::load(store).petName, "Tofu");
}

// An empty frame means that the pose has no poster of its own.
struct PoseCase {
    const char* pose;
    std::optional<WidgetPosterFrame> frame;
};

class PosterOfPose : public ::testing::TestWithParam<PoseCase> {};

TEST_P(PosterOfPose, FollowsTheTableWhateverTheCase) {
    EXPECT_EQ(widgetPosterFrameForPose(GetParam().pose), GetParam().frame) << GetParam().pose;
}

// Both spellings of the curl pose are known. Near misses such as "remind6", a leading blank or an
// empty name give no frame instead of a fallback.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosterOfPose,
    ::testing::Values(PoseCase{"remind4", WidgetPosterFrame::airplane}, PoseCase{"ReMiNd4", WidgetPosterFrame::airplane},
                      PoseCase{"REMIND4", WidgetPosterFrame::airplane}, PoseCase{"curl-sleep", WidgetPosterFrame::curlSleep},
                      PoseCase{"curlSleep", WidgetPosterFrame::curlSleep}, PoseCase{"Done", WidgetPosterFrame::slowblink},
                      PoseCase{"knead", WidgetPosterFrame::slowblink}, PoseCase{"poke", WidgetPosterFrame::yawn},
                      PoseCase{"remind2", WidgetPosterFrame::yawn}, PoseCase{"urgent", WidgetPosterFrame::airplane},
                      PoseCase{"remind5", WidgetPosterFrame::backturned}, PoseCase{"sulk", WidgetPosterFrame::backturned},
                      PoseCase{"normal", std::nullopt}, PoseCase{"loaf", std::nullopt}, PoseCase{"", std::nullopt},
                      PoseCase{"remind6", std::nullopt}, PoseCase{" yawn", std::nullopt}));

// The label matters only while the pet is traveling; the other rows are settled by the location.
struct PresencePlaceCase {
    PetLocation location;
    const char* label;
    WidgetPetPlace place;
};

class PlaceOfPresence : public ::testing::TestWithParam<PresencePlaceCase> {};

TEST_P(PlaceOfPresence, ReadsTheLocationAndOnTheWayTheMark) {
    PresenceWidgetSnapshot p;
    p.location = GetParam().location;
    p.placeMarkLabel = GetParam().label;
    EXPECT_EQ(widgetPetPlaceOf(p), GetParam().place);
}

// The watch row carries the label that means the computer on the way, and still gives watch.
// Windows shares the mac place, and a mark that names no place, as in the last row, falls back to
// iphone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceOfPresence,
    ::testing::Values(PresencePlaceCase{PetLocation::watch, "电脑", WidgetPetPlace::watch},
                      PresencePlaceCase{PetLocation::iphone, "", WidgetPetPlace::iphone},
                      PresencePlaceCase{PetLocation::mac, "", WidgetPetPlace::mac},
                      PresencePlaceCase{PetLocation::windows, "", WidgetPetPlace::mac},
                      PresencePlaceCase{PetLocation::visiting, "", WidgetPetPlace::visiting},
                      PresencePlaceCase{PetLocation::traveling, "手腕", WidgetPetPlace::watch},
                      PresencePlaceCase{PetLocation::traveling, "电脑", WidgetPetPlace::mac},
                      PresencePlaceCase{PetLocation::traveling, "在家", WidgetPetPlace::iphone},
                      PresencePlaceCase{PetLocation::traveling, "小窝", WidgetPetPlace::iphone},
                      PresencePlaceCase{PetLocation::traveling, "串门", WidgetPetPlace::visiting},
                      PresencePlaceCase{PetLocation::traveling, "路上", WidgetPetPlace::iphone}));

}  // namespace
}  // namespace nappaw
