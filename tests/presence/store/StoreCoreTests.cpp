// The presence store's core: construction, mirroring, setters, local preferences and the
// pet's name, the widget presence, the accessors and the snack rewards.
#include "StoreFixture.hpp"

#include "wellness/WidgetSupplementalState.hpp"

namespace nappaw::store_testing {
namespace {

constexpr const char* kPhoneId = "iphone-77";
constexpr const char* kWatchId = "watch-9";
constexpr const char* kPCId = "windows-3";
constexpr std::string_view kWidgetKey = WidgetSupplementalState::kDefaultsKey;

// The state is dated a minute before kT0, so a change stamped kT0 is later than it. Tests pass
// version 0 for a fresh presence that nobody has claimed; the default of 3 stands for one in use.
PetState claimedAt(PetLocation location, std::optional<std::string> holder, std::int64_t version = 3) {
    PetState s = PetPresenceCoordinator::initialState();
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.version = version;
    s.updatedAt = at(kT0 - 60'000);
    return s;
}

// A trip has no holder, and just five travel fields are set: both ends with their ids and the
// start, one second before kT0. No arrival time is given, which
// LeavingWithoutArrivalTimeStampsDepartureNow relies on.
PetState travelling(PetDeviceKind from, std::optional<std::string> fromId, PetDeviceKind to,
                    std::optional<std::string> toId) {
    PetState s = claimedAt(PetLocation::traveling, std::nullopt);
    PetTravel t;
    t.from = from;
    t.fromDeviceId = std::move(fromId);
    t.to = to;
    t.toDeviceId = std::move(toId);
    t.startedAt = at(kT0 - 1'000);
    s.travel = t;
    return s;
}

// An event without seq plays one that the relay has not numbered yet; with seq it plays one that
// came through the relay. The reward rules treat the two differently.
PetEvent eventOf(std::string id, PetEventType type, std::string device, std::int64_t atMillis,
                 std::optional<std::int64_t> seq = std::nullopt) {
    PetEvent e;
    e.id = std::move(id);
    e.type = type;
    e.deviceId = std::move(device);
    e.at = at(atMillis);
    e.seq = seq;
    return e;
}

std::vector<RegisteredDevice> phoneAndWatch() {
    return {storeDevice(kPhoneId, PetDeviceKind::iphone), storeDevice(kWatchId, PetDeviceKind::watch)};
}

class StoreCoreTest : public StoreFixture {
protected:
    // Reads the saved record key by key with at(), which throws on a missing key. The store itself
    // accepts records with gaps when loading; here a gap means that a save left a field out, and
    // the test fails. Gives nullopt when nothing has been saved.
    std::optional<MacLocalPreferences> storedPrefs() {
        const auto json = group().record(MacPresenceStore::kPreferencesKey);
        if (!json) return std::nullopt;
        MacLocalPreferences p;
        p.petName = json->at("petName").get<std::string>();
        p.autoHideInFullscreen = json->at("autoHideInFullscreen").get<bool>();
        p.localHasPairedWatchFallback = json->at("localHasPairedWatchFallback").get<bool>();
        p.snacksCount = json->at("snacksCount").get<std::int64_t>();
        p.rewardedEventIDs = json->at("rewardedEventIDs").get<std::vector<std::string>>();
        p.rewardedWatermarkMs = json->at("rewardedWatermarkMs").get<std::int64_t>();
        p.rewardedMaxSeq = json->at("rewardedMaxSeq").get<std::int64_t>();
        return p;
    }
    int prefsWrites() const { return ownGroup->writesOf(MacPresenceStore::kPreferencesKey); }
    int widgetWrites() const { return ownGroup->writesOf(kWidgetKey); }
    WidgetSupplementalState widgetState() { return WidgetSupplementalState::load(group()); }
};

// ---------------------------------------------------------------- construction

TEST_F(StoreCoreTest, ConstructionStartsFromTheCoordinatorAndTheDefaults) {
    MacPresenceStore& s = make();
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);
    EXPECT_EQ(s.destinationWhenAway().value(), MacPetLocation::watch);
    EXPECT_EQ(s.petName().value(), "77");
    EXPECT_TRUE(s.autoHideInFullscreen().value());
    EXPECT_FALSE(s.localHasPairedWatchFallback().value());
    EXPECT_EQ(s.snacksCount().value(), 2);
    EXPECT_FALSE(s.isCloudPaired().value());
    EXPECT_FALSE(s.activeIdentityID().has_value());
    EXPECT_EQ(s.followYouEnabled().value(), coordinator().presence()->state.followYouEnabled);
    const RegisteredDevice& local = coordinator().presence()->localDevice;
    EXPECT_EQ(local.deviceId, kLocalId);
    EXPECT_EQ(local.name, "Lena's desk");
    EXPECT_EQ(local.kind, PetDeviceKind::mac);
    // The first widget write happens during construction.
    EXPECT_TRUE(s.lastSyncedWidgetTuple().has_value());
    EXPECT_EQ(widgetWrites(), 1);
}

// Trims the host name, cuts it to 32 characters (40 x become 32) and falls back to a fixed name
// when it is missing or nothing but whitespace. The last lines send a blank host name through
// construction, to show that the registered local device gets the same treatment.
TEST_F(StoreCoreTest, DeviceNameIsTrimmedCutOrMac) {
    const struct {
        std::optional<std::string> host;
        std::string expected;
    } cases[] = {
        {"  Lena's desk \n", "Lena's desk"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {"", "电脑"},
        {" \t\n", "电脑"},
        {std::nullopt, "电脑"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MacPresenceStore::deviceName(c.host), c.expected) << c.expected;
    }
    hostName.set("   ");
    make();
    EXPECT_EQ(coordinator().presence()->localDevice.name, "电脑");
}

// ---------------------------------------------------------------- mirroring

struct MirrorCase {
    const char* name;
    PetState state;
    std::vector<RegisteredDevice> others;
    MacPetLocation location;
    MacPetLocation destination;  // watch: unchanged from the start
};

// The mirrored location depends on the travel record and the device list as well as on
// state.location. A trip that starts here shows its goal at once, a trip coming here shows
// traveling, and one between two other devices shows the far end, so phone to PC gives otherMac.
TEST_F(StoreCoreTest, MirroringFollowsTheLocalView) {
    const MirrorCase cases[] = {
        {"here", claimedAt(PetLocation::mac, kLocalId), phoneAndWatch(), MacPetLocation::mac, MacPetLocation::watch},
        {"window at phone", claimedAt(PetLocation::iphone, kPhoneId), phoneAndWatch(), MacPetLocation::iphone,
         MacPetLocation::iphone},
        {"window at another computer", claimedAt(PetLocation::windows, kPCId),
         {storeDevice(kPCId, PetDeviceKind::windows)}, MacPetLocation::otherMac, MacPetLocation::otherMac},
        // A fresh presence nobody claimed, on an account without a phone, shows the pet here.
        {"fresh, no phone", claimedAt(PetLocation::watch, std::nullopt, 0),
         {storeDevice(kWatchId, PetDeviceKind::watch)}, MacPetLocation::mac, MacPetLocation::watch},
        {"fresh, with a phone", claimedAt(PetLocation::iphone, std::nullopt, 0), phoneAndWatch(),
         MacPetLocation::iphone, MacPetLocation::iphone},
        {"leaving to the watch", travelling(PetDeviceKind::mac, kLocalId, PetDeviceKind::watch, kWatchId),
         phoneAndWatch(), MacPetLocation::watch, MacPetLocation::watch},
        {"incoming", travelling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::mac, kLocalId), phoneAndWatch(),
         MacPetLocation::traveling, MacPetLocation::watch},
        {"in transit phone to PC", travelling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::windows, kPCId),
         {storeDevice(kPhoneId, PetDeviceKind::iphone), storeDevice(kPCId, PetDeviceKind::windows)},
         MacPetLocation::otherMac, MacPetLocation::otherMac},
        {"visiting a friend",
         [] {
             PetState s = claimedAt(PetLocation::visiting, std::nullopt);
             s.visit = PetVisit{};
             return s;
         }(),
         phoneAndWatch(), MacPetLocation::iphone, MacPetLocation::iphone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new seed and a new store, because the values are mirrored during
        // construction and read without running the loop.
        seed(c.state, c.others);
        MacPresenceStore& s = make();
        EXPECT_EQ(s.location().value(), c.location);
        EXPECT_EQ(s.destinationWhenAway().value(), c.destination);
        EXPECT_EQ(s.version().value(), c.state.version);
    }
}

TEST_F(StoreCoreTest, LeavingWithoutArrivalTimeStampsDepartureNow) {
    seed(travelling(PetDeviceKind::mac, kLocalId, PetDeviceKind::watch, kWatchId), phoneAndWatch());
    MacPresenceStore& s = make();
    ASSERT_TRUE(s.lastDepartedMacAt().value().has_value());
    // The trip's start is kT0 - 1'000, so the expected kT0 shows that the stamp is the current
    // time and not the recorded start.
    EXPECT_EQ(epochMilliseconds(*s.lastDepartedMacAt().value()), kT0);
}

TEST_F(StoreCoreTest, WindowTakesTheArrivalTimeAsDeparture) {
    PetState state = claimedAt(PetLocation::iphone, kPhoneId);
    // Arrival on the phone at kT0 - 30'000 is taken as the moment the pet left here. It differs
    // from updatedAt, kT0 - 60'000, and from the current time, so neither of those can pass for
    // it.
    state.lastArrivedAt = at(kT0 - 30'000);
    seed(state, phoneAndWatch());
    MacPresenceStore& s = make();
    EXPECT_EQ(s.lastDepartedMacAt().value(), std::optional(at(kT0 - 30'000)));
}

TEST_F(StoreCoreTest, CoordinatorChangesMirrorOnTheNextTurn) {
    seed(claimedAt(PetLocation::mac, kLocalId), phoneAndWatch());
    MacPresenceStore& s = make();
    ASSERT_EQ(s.location().value(), MacPetLocation::mac);
    // Version 4 and a time of kT0 are both ahead of the seeded version 3 at kT0 - 60'000, so the
    // peer's state is the newer one by either measure. The ASSERT after the message confirms that
    // the coordinator took it, before the store is looked at.
    PetState moved = claimedAt(PetLocation::iphone, kPhoneId, 4);
    moved.updatedAt = at(kT0);
    coordinator().applyPeerMessage(true, std::string(kPhoneId), moved, std::nullopt, {}, std::nullopt);
    ASSERT_EQ(coordinator().presence()->state.location, PetLocation::iphone);
    EXPECT_EQ(s.location().value(), MacPetLocation::mac);  // not synchronously
    settle();
    EXPECT_EQ(s.location().value(), MacPetLocation::iphone);
    EXPECT_EQ(s.version().value(), 4);
}

TEST_F(StoreCoreTest, RegisteredWatchCountCountsWatches) {
    seed(claimedAt(PetLocation::mac, kLocalId),
         {storeDevice(kWatchId, PetDeviceKind::watch), storeDevice("watch-2", PetDeviceKind::watch),
          storeDevice(kPhoneId, PetDeviceKind::iphone)});
    EXPECT_EQ(make().registeredWatchCount(), 2);
}

// ---------------------------------------------------------------- setters

TEST_F(StoreCoreTest, FollowYouTellsTheCoordinatorOnlyWhenItDisagrees) {
    MacPresenceStore& s = make();
    const bool current = coordinator().presence()->state.followYouEnabled;
    const auto versionBefore = coordinator().presence()->state.followUpdatedAt;
    s.setFollowYouEnabled(current);
    EXPECT_EQ(coordinator().presence()->state.followUpdatedAt, versionBefore);
    runLoop.advance(1.0);
    s.setFollowYouEnabled(!current);
    EXPECT_EQ(coordinator().presence()->state.followYouEnabled, !current);
    // Read without settle(): the setter publishes the new value in the same turn and does not wait
    // for the mirror.
    EXPECT_EQ(s.followYouEnabled().value(), !current);
}

TEST_F(StoreCoreTest, PreferenceSettersSaveOnlyChangedValues) {
    MacPresenceStore& s = make();
    const int before = prefsWrites();
    // These are the values a fresh store starts with, so none of the three calls may write. The
    // three changes that follow save once each, at once and without batching, which gives before +
    // 3.
    s.setSnacksCount(2);
    s.setAutoHideInFullscreen(true);
    s.setLocalHasPairedWatchFallback(false);
    EXPECT_EQ(prefsWrites(), before);
    s.setSnacksCount(5);
    s.setAutoHideInFullscreen(false);
    s.setLocalHasPairedWatchFallback(true);
    EXPECT_EQ(prefsWrites(), before + 3);
    const auto stored = storedPrefs();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->snacksCount, 5);
    EXPECT_FALSE(stored->autoHideInFullscreen);
    EXPECT_TRUE(stored->localHasPairedWatchFallback);
}

// ---------------------------------------------------------------- local preferences

struct LoadCase {
    const char* name;
    // Any JSON value can stand here, not just an object: one row stores a bare string to check
    // that an unreadable record is passed over.
    std::optional<nlohmann::json> prefs;
    std::optional<nlohmann::json> legacy;
    std::optional<std::string> storedName;  // under "pet.name.v1" in the app group
    MacLocalPreferences expected;
};

MacLocalPreferences prefsOf(std::string name, bool autoHide, bool watch, std::int64_t snacks) {
    MacLocalPreferences p;
    p.petName = std::move(name);
    p.autoHideInFullscreen = autoHide;
    p.localHasPairedWatchFallback = watch;
    p.snacksCount = snacks;
    return p;
}

// Sources are tried in order: the current record, the legacy one, pet.name.v1 for a name, then
// defaults. Missing keys take defaults, but a key of the wrong type rejects the whole record:
// snacksCount "3" loses the name X as well. Legacy snacks below zero become 0, and hasPairedWatch
// fills localHasPairedWatchFallback. A legacy name is kept with its spaces, while " Kiki " from
// pet.name.v1 is trimmed.
TEST_F(StoreCoreTest, LoadingPreferencesMigratesOrFallsBack) {
    const LoadCase cases[] = {
        {"only a name", nlohmann::json{{"petName", "Mochi"}}, std::nullopt, std::nullopt,
         prefsOf("Mochi", true, false, 2)},
        {"full record",
         nlohmann::json{{"petName", "Mo"},
                        {"autoHideInFullscreen", false},
                        {"localHasPairedWatchFallback", true},
                        {"snacksCount", 9},
                        {"rewardedEventIDs", {"a", "b"}},
                        {"rewardedWatermarkMs", 12},
                        {"rewardedMaxSeq", 7}},
         std::nullopt, std::nullopt,
         [] {
             auto p = prefsOf("Mo", false, true, 9);
             p.rewardedEventIDs = {"a", "b"};
             p.rewardedWatermarkMs = 12;
             p.rewardedMaxSeq = 7;
             return p;
         }()},
        {"snacks as text falls to legacy", nlohmann::json{{"petName", "X"}, {"snacksCount", "3"}},
         nlohmann::json{{"petName", " Legacy "}, {"snacksCount", -3}, {"hasPairedWatch", true}}, std::nullopt,
         prefsOf(" Legacy ", true, true, 0)},
        {"legacy without a name takes pet.name.v1", std::nullopt, nlohmann::json{{"snacksCount", 4}}, "Tofu",
         prefsOf("Tofu", true, false, 4)},
        {"legacy zero snacks", std::nullopt, nlohmann::json{{"snacksCount", 0}, {"autoHideInFullscreen", false}},
         std::nullopt, prefsOf("77", false, false, 0)},
        {"unreadable everything gives defaults", nlohmann::json("junk"), nlohmann::json{{"petName", 5}}, " Kiki ",
         prefsOf("Kiki", true, false, 2)},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, prefsOf("77", true, false, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        for (const auto& key : group().keys()) group().remove(key);
        if (c.prefs) group().setRecord(MacPresenceStore::kPreferencesKey, *c.prefs);
        if (c.legacy) group().setRecord(MacPresenceStore::kLegacyPreferencesKey, *c.legacy);
        if (c.storedName) group().setString(MacPresenceStore::kPetNameKey, *c.storedName);
        MacPresenceStore& s = make();
        EXPECT_EQ(s.loadPreferences(), c.expected);
        EXPECT_EQ(s.petName().value(), c.expected.petName);
        EXPECT_EQ(s.snacksCount().value(), c.expected.snacksCount);
        // A migrated or default record is returned, not written.
        if (!c.prefs) {
            EXPECT_FALSE(group().contains(MacPresenceStore::kPreferencesKey));
        }
        // The legacy record is only read.
        if (c.legacy) {
            const auto legacy = group().record(MacPresenceStore::kLegacyPreferencesKey);
            ASSERT_NE(legacy, nullptr);
            EXPECT_EQ(*legacy, *c.legacy);
        }
    }
}

TEST_F(StoreCoreTest, SavingKeepsTheNewest500IdsAndNamesBlanks77) {
    std::vector<std::string> ids;
    for (int i = 0; i < 650; ++i) ids.push_back("e" + std::to_string(i));
    // Of e0 to e649 the last 500 remain, so the first 150 go and e150 becomes the front. The list
    // is already cut on loading, before any save.
    group().setRecord(MacPresenceStore::kPreferencesKey, nlohmann::json{{"petName", "   "}, {"rewardedEventIDs", ids}});
    MacPresenceStore& s = make();
    EXPECT_EQ(s.rewardedEventIDs().size(), 500u);
    EXPECT_EQ(s.petName().value(), "   ");  // published as loaded
    // The record has no snacksCount, so the store starts with the default 2 and setting 3 is a
    // change that triggers the save. Saving is what turns the blank name into 77 in the record.
    s.setSnacksCount(3);
    const auto stored = storedPrefs();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->petName, "77");
    ASSERT_EQ(stored->rewardedEventIDs.size(), 500u);
    EXPECT_EQ(stored->rewardedEventIDs.front(), "e150");
    EXPECT_EQ(stored->rewardedEventIDs.back(), "e649");
}

TEST_F(StoreCoreTest, RenamingWritesBothSuitesOnceAndTheWidget) {
    MacPresenceStore& s = make();
    const int prefsBefore = prefsWrites();
    const int widgetBefore = widgetWrites();
    s.setPetName("77");  // the same name
    EXPECT_EQ(prefsWrites(), prefsBefore);
    EXPECT_EQ(ownGroup->writesOf(MacPresenceStore::kPetNameKey), 0);
    // The trimmed name is published and goes to the name key in both suites, the preferences
    // record and the widget record. The counters check that the last two are written once each.
    s.setPetName("  Mochi  ");
    EXPECT_EQ(s.petName().value(), "Mochi");
    EXPECT_EQ(group().string(MacPresenceStore::kPetNameKey), "Mochi");
    EXPECT_EQ(standard.string(MacPresenceStore::kPetNameKey), "Mochi");
    EXPECT_EQ(prefsWrites(), prefsBefore + 1);
    EXPECT_EQ(widgetWrites(), widgetBefore + 1);
    EXPECT_EQ(widgetState().petName, "Mochi");
}

TEST_F(StoreCoreTest, WithoutAppGroupEveryWriteGoesToTheStandardSuite) {
    withoutAppGroup();
    MacPresenceStore& s = make();
    s.setPetName("Mochi");
    // Both name writes, the app group's and the standard suite's own, now land in the same suite,
    // hence 2.
    EXPECT_EQ(standard.writesOf(MacPresenceStore::kPetNameKey), 2);
    EXPECT_TRUE(standard.contains(MacPresenceStore::kPreferencesKey));
}

TEST_F(StoreCoreTest, PetNameRule) {
    // The limit is 16 characters, not bytes. Twenty letters are cut after p; the cat takes four
    // bytes but counts as one, leaving room for the 15 letters b to p. The literal is split after
    // the last byte of the cat because the hex escape would otherwise take in the b that follows.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"   \n", "77"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"\xF0\x9F\x90\xB1" "bcdefghijklmnopqr", "\xF0\x9F\x90\xB1" "bcdefghijklmnop"},
        {" Mo ", "Mo"},
    };
    for (const auto& c : cases) EXPECT_EQ(MacPresenceStore::normalizedPetName(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- widget presence

TEST_F(StoreCoreTest, UnchangedMirroringsWriteTheWidgetOnce) {
    seed(claimedAt(PetLocation::mac, kLocalId), phoneAndWatch());
    MacPresenceStore& s = make();
    EXPECT_EQ(widgetWrites(), 1);
    // mirrorCoordinator is called directly, with nothing changed in between. The widget's values
    // are the same as those last synced, so the count stays at the one write from construction.
    s.mirrorCoordinator();
    s.mirrorCoordinator();
    EXPECT_EQ(widgetWrites(), 1);
    const auto state = widgetState();
    EXPECT_EQ(state.petPlace, std::optional(WidgetPetPlace::mac));
    EXPECT_EQ(state.isPetHere, std::optional(true));
}

// A presence at version 0 gives neither a place nor a here flag. A trip counts as being at its
// destination, a Windows PC maps to mac with isHere false, and a trip without a travel record
// falls back to iphone.
TEST_F(StoreCoreTest, WidgetPlaceFollowsThePresence) {
    const struct {
        const char* name;
        PetState state;
        std::vector<RegisteredDevice> others;
        std::optional<WidgetPetPlace> place;
        std::optional<bool> isHere;
    } cases[] = {
        {"fresh", claimedAt(PetLocation::iphone, std::nullopt, 0), phoneAndWatch(), std::nullopt, std::nullopt},
        {"on the phone", claimedAt(PetLocation::iphone, kPhoneId), phoneAndWatch(), WidgetPetPlace::iphone, false},
        {"to the phone", travelling(PetDeviceKind::watch, kWatchId, PetDeviceKind::iphone, kPhoneId),
         phoneAndWatch(), WidgetPetPlace::iphone, false},
        {"to a PC", travelling(PetDeviceKind::iphone, kPhoneId, PetDeviceKind::windows, kPCId),
         {storeDevice(kPhoneId, PetDeviceKind::iphone), storeDevice(kPCId, PetDeviceKind::windows)},
         WidgetPetPlace::mac, false},
        {"travelling without a record", claimedAt(PetLocation::traveling, std::nullopt), phoneAndWatch(),
         WidgetPetPlace::iphone, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.state, c.others);
        MacPresenceStore& s = make();
        ASSERT_TRUE(s.lastSyncedWidgetTuple().has_value());
        EXPECT_EQ(s.lastSyncedWidgetTuple()->place, c.place);
        EXPECT_EQ(s.lastSyncedWidgetTuple()->isHere, c.isHere);
        if (c.place) {
            EXPECT_EQ(widgetState().petPlace, c.place);
        }
    }
}

TEST_F(StoreCoreTest, NonWalkingSkinsReachTheWidgetAsTheCat) {
    // Walking needs both walk and sittostand, so neither skin qualifies: builtin.sit lacks the
    // second clip and builtin.still lacks both. Both reach the widget as builtin.77art.
    skinClips["builtin.sit"] = {"idle", "walk"};
    skinClips["builtin.still"] = {"idle"};
    PetState state = claimedAt(PetLocation::mac, kLocalId);
    state.activeSkinId = "builtin.sit";
    seed(state, phoneAndWatch());
    MacPresenceStore& s = make();
    EXPECT_EQ(s.lastSyncedWidgetTuple()->skinID, "builtin.77art");
    EXPECT_EQ(widgetWrites(), 1);
    runLoop.advance(1.0);
    coordinator().setSkin("builtin.still", std::nullopt);
    settle();
    // The coordinator did take the new skin. The widget still gets the cat, so nothing has changed
    // for it and no second write follows.
    EXPECT_EQ(coordinator().presence()->state.activeSkinId, "builtin.still");
    EXPECT_EQ(widgetWrites(), 1);
}

TEST_F(StoreCoreTest, SkinPickNotificationSetsTheSavedSkin) {
    skinClips["builtin.walker"] = {"walk", "sittostand"};
    make();
    // The notification is posted with just its name, so the choice must be in the standard suite
    // before that; the skin is taken from there.
    standard.setString(PetPresenceCoordinator::kCurrentSkinKey, "custom.pack1");
    notifications.post(std::string(MacPresenceStore::kSkinPickedNotification));
    EXPECT_NE(coordinator().presence()->state.activeSkinId, "custom.pack1");  // on a later turn
    settle();
    EXPECT_EQ(coordinator().presence()->state.activeSkinId, "custom.pack1");
    EXPECT_EQ(store->lastSyncedWidgetTuple()->skinID, "custom.pack1");
}

TEST_F(StoreCoreTest, WidgetPresenceCallbackForcesAReload) {
    make();
    // Drops any reloads recorded during construction, so just those from the callback are counted,
    // one for each widget kind.
    timelines.reloads.clear();
    ASSERT_TRUE(coordinator().onWidgetPresenceChanged);
    coordinator().onWidgetPresenceChanged();
    EXPECT_EQ(timelines.reloads.size(), WidgetReloadCoordinator::kWidgetKinds.size());
}

// ---------------------------------------------------------------- accessors

TEST_F(StoreCoreTest, SkinWalkingNeedsWalkAndSitToStand) {
    // The clip table decides for the other built-in skins: an entry without sittostand, an empty
    // entry and no entry at all each give false. builtin.77art and the custom id pass without
    // being listed here.
    skinClips["builtin.ok"] = {"idle", "walk", "sittostand"};
    skinClips["builtin.walkonly"] = {"walk"};
    skinClips["builtin.empty"] = {};
    MacPresenceStore& s = make();
    EXPECT_TRUE(s.skinSupportsWalking("builtin.77art"));
    EXPECT_TRUE(s.skinSupportsWalking("custom.anything"));
    EXPECT_TRUE(s.skinSupportsWalking("builtin.ok"));
    EXPECT_FALSE(s.skinSupportsWalking("builtin.walkonly"));
    EXPECT_FALSE(s.skinSupportsWalking("builtin.empty"));
    EXPECT_FALSE(s.skinSupportsWalking("builtin.unknown"));
}

TEST_F(StoreCoreTest, OtherAccountDeviceNeedsPairingAndAnotherDevice) {
    seed(claimedAt(PetLocation::mac, kLocalId), phoneAndWatch());
    EXPECT_FALSE(make().hasOtherAccountDevice());  // not cloud-paired
    seed(claimedAt(PetLocation::mac, kLocalId), {});
    EXPECT_FALSE(make().hasOtherAccountDevice());
}

// ---------------------------------------------------------------- snack rewards

class SnackRewardTest : public StoreCoreTest {
protected:
    MacPresenceStore& withPrefs(std::int64_t watermark, std::int64_t maxSeq, std::vector<std::string> ids,
                                const std::vector<PetEvent>& events) {
        // Written before make(), since the store loads its preferences in construction. Snacks
        // start at 0, so the final count equals the rewards given. The seeded events are judged
        // during construction too; no settle() is needed before reading the result.
        group().setRecord(MacPresenceStore::kPreferencesKey, nlohmann::json{{"petName", "77"},
                                                                            {"snacksCount", 0},
                                                                            {"rewardedEventIDs", ids},
                                                                            {"rewardedWatermarkMs", watermark},
                                                                            {"rewardedMaxSeq", maxSeq}});
        seed(claimedAt(PetLocation::mac, kLocalId), phoneAndWatch(), events);
        return make();
    }
    void deliver(std::vector<PetEvent> events) {
        coordinator().applyPeerMessage(true, std::string(kPhoneId), std::nullopt, std::nullopt, std::move(events),
                                       std::nullopt);
        settle();
    }
};

TEST_F(SnackRewardTest, SameEventFromLANThenRelayRewardsOnce) {
    MacPresenceStore& s = withPrefs(0, 0, {}, {});
    // The first copy has no sequence number, is rewarded and has its id recorded. The second
    // brings the same id with seq 120: the known id blocks another snack, but the highest sequence
    // seen still moves up to 120.
    deliver({eventOf("stand-1", PetEventType::stood, kPhoneId, kT0 - 5'000)});
    EXPECT_EQ(s.snacksCount().value(), 1);
    deliver({eventOf("stand-1", PetEventType::stood, kPhoneId, kT0 - 5'000, 120)});
    EXPECT_EQ(s.snacksCount().value(), 1);
    EXPECT_EQ(s.rewardedMaxSeq(), 120);
}

TEST_F(SnackRewardTest, RulesPerEvent) {
    const std::int64_t noon = kT0;
    // The record has watermark noon, maximum sequence 120 and one known id. A numbered event is
    // judged by its sequence: 100 gives nothing although its time is noon, 121 gives a snack. An
    // unnumbered one has to lie within ten minutes, 600'000 ms: 570'000 passes and 601'000 does
    // not. The last three rows fail on other grounds, the local device as source or a type that
    // earns nothing.
    const struct {
        const char* name;
        PetEvent event;
        std::int64_t snacks;
    } cases[] = {
        {"relay seq below max", eventOf("new", PetEventType::stood, kPhoneId, noon, 100), 0},
        {"relay seq above max", eventOf("new", PetEventType::stretched, kWatchId, noon, 121), 1},
        {"unsynced within 10 min", eventOf("new", PetEventType::stood, kPhoneId, noon - 570'000), 1},
        {"unsynced 10 min + 1 s old", eventOf("new", PetEventType::stood, kPhoneId, noon - 601'000), 0},
        {"own event", eventOf("new", PetEventType::stood, kLocalId, noon), 0},
        {"drank", eventOf("new", PetEventType::drank, kPhoneId, noon), 0},
        {"fed", eventOf("new", PetEventType::fed, kPhoneId, noon), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacPresenceStore& s = withPrefs(noon, 120, {"old"}, {c.event});
        EXPECT_EQ(s.snacksCount().value(), c.snacks);
    }
}

TEST_F(SnackRewardTest, ThreeStandsAddThreeSnacksWithOneSave) {
    seed(claimedAt(PetLocation::mac, kLocalId), phoneAndWatch());
    MacPresenceStore& s = make();
    const int before = prefsWrites();
    deliver({eventOf("a", PetEventType::stood, kPhoneId, kT0 - 3'000),
             eventOf("b", PetEventType::stood, kPhoneId, kT0 - 2'000),
             eventOf("c", PetEventType::stretched, kWatchId, kT0 - 1'000)});
    // The store starts with the default 2 snacks and three rewards make 5. The events arrive in
    // one message and are saved together, which is why the write count goes up by one. The
    // watermark is the latest event time, kT0 - 1'000.
    EXPECT_EQ(s.snacksCount().value(), 5);
    EXPECT_EQ(prefsWrites(), before + 1);
    const auto stored = storedPrefs();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->rewardedEventIDs, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(stored->rewardedWatermarkMs, kT0 - 1'000);
}

TEST_F(SnackRewardTest, CarryOverRebuildsWatermarkAndSequenceFirst) {
    // Ids kept, watermark and sequence lost: the old events set them back, so the stale
    // relay event (seq 50) and the old unsynced one give nothing.
    MacPresenceStore& s = withPrefs(0, 0, {"kept"},
                                    {eventOf("kept", PetEventType::drank, kPhoneId, kT0, 90),
                                     eventOf("stale", PetEventType::stood, kPhoneId, kT0, 50),
                                     eventOf("old", PetEventType::stood, kPhoneId, kT0 - 700'000)});
    // The kept event earns nothing itself, but its seq 90 and time kT0 are taken before the others
    // are judged. Then 50 is below 90, and 700'000 ms is more than the ten minutes allowed.
    // Against a maximum still at 0, seq 50 would have counted as new.
    EXPECT_EQ(s.snacksCount().value(), 0);
    EXPECT_EQ(s.rewardedMaxSeq(), 90);
    EXPECT_EQ(s.rewardedWatermarkMs(), kT0);
}

}  // namespace
}  // namespace nappaw::store_testing
