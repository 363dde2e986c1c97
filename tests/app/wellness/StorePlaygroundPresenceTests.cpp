// The world's view of the presence store: the day's stands (once per clock hour), drinks and
// stretch sets booked by the store, the change signal, the notices handed over once, the
// store's values read through, the stretch fact's rules, and the tree card through the
// launch refresh.
#include <cmath>
#include <limits>
#include <vector>

#include "WellwireFixture.hpp"
#include "presence/PresenceNotice.hpp"
#include "world/commands/Commands.hpp"

namespace nappaw::test {
namespace {

class StorePresenceTest : public ::testing::Test {
protected:
    TodayState today() const { return TodayState::load(suites.appGroupDefaults()); }
    StorePlaygroundPresence& presence() { return *parts->presence; }
    MacPresenceStore& store() { return *parts->store; }
    void stand(std::int64_t at) { presence().syncWidget(PresenceDate::fromMillis(at), utc); }

    ManualRunLoop loop{1000.0, kMorningMillis};
    Calendar utc = Calendar::fixed("UTC");
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, utc, reloads};
    NotificationCenter notifications;
    std::unique_ptr<TestPresenceStore> parts = std::make_unique<TestPresenceStore>(loop, widgets, notifications);
};

struct StandCase {
    const char* name;
    std::vector<std::int64_t> offsetsMinutes;  // from 10:00 UTC
    std::int64_t expected;
};

class StandHours : public StorePresenceTest, public ::testing::WithParamInterface<StandCase> {};

TEST_P(StandHours, CountOncePerClockHourOfTheDay) {
    for (const std::int64_t minutes : GetParam().offsetsMinutes) stand(kMorningMillis + minutes * 60'000);
    EXPECT_EQ(today().standDone, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandHours,
                         ::testing::Values(StandCase{"one", {0}, 1}, StandCase{"sameHour", {0, 40, 59}, 1},
                                           StandCase{"twoHours", {0, 65}, 2},
                                           StandCase{"threeHours", {0, 60, 120, 130}, 3},
                                           // 10:00 today, then 10:00 tomorrow: a new day.
                                           StandCase{"nextDay", {0, 24 * 60}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StorePresenceTest, ABookedStandAnnouncesAChangeARepeatDoesNot) {
    const auto before = presence().willChange.value();
    stand(kMorningMillis);
    EXPECT_GT(presence().willChange.value(), before);
    const auto after = presence().willChange.value();
    stand(kMorningMillis + 60'000);
    EXPECT_EQ(presence().willChange.value(), after);
}

TEST_F(StorePresenceTest, DrinksAddUpInTheStoreAndTheDayRecord) {
    const auto at = PresenceDate::fromMillis(kMorningMillis);
    EXPECT_EQ(presence().recordDrink(DrinkSource::water, 250, false, at, utc).waterML, 250);
    const DrinkDayTally tally = presence().recordDrink(DrinkSource::water, 300, false, at, utc);
    EXPECT_EQ(tally.waterML, 550);
    EXPECT_EQ(tally.drinks, 2);  // whole cups of 250 ml
    EXPECT_EQ(today().waterML, 550);
    EXPECT_EQ(presence().todayWaterML(at, utc), 550);
    EXPECT_EQ(store().todayTally(at, utc).waterML, 550);
    // Tomorrow starts at 0.
    EXPECT_EQ(presence().todayWaterML(PresenceDate::fromMillis(kMorningMillis + 24 * kHourMillis), utc), 0);
    // The kind's own amount when the caller asks for it (coffee: 300 ml).
    EXPECT_EQ(presence().recordDrink(DrinkSource::coffee, 1, true, at, utc).waterML,
              550 + drinkHydrationML(DrinkSource::coffee, 300));
}

TEST_F(StorePresenceTest, ALaterRunCarriesOnFromTheDayRecords) {
    stand(kMorningMillis);
    presence().recordDrink(DrinkSource::water, 400, false, PresenceDate::fromMillis(kMorningMillis), utc);
    presence().recordStretchSet(8, kMorningMillis);
    loop.runPending();
    parts.reset();
    parts = std::make_unique<TestPresenceStore>(loop, widgets, notifications);
    const std::int64_t later = kMorningMillis + 2 * kHourMillis;
    EXPECT_EQ(presence().todayWaterML(PresenceDate::fromMillis(later), utc), 400);
    stand(later);
    presence().recordDrink(DrinkSource::water, 100, false, PresenceDate::fromMillis(later), utc);
    presence().recordStretchSet(8, later);
    const TodayState stored = today();
    EXPECT_EQ(stored.standDone, 2);
    EXPECT_EQ(stored.waterML, 500);
    EXPECT_EQ(stored.stretchSets, 2);
}

TEST_F(StorePresenceTest, ReadsTheStoresValues) {
    EXPECT_EQ(presence().petName(), "77");
    store().setPetName("  团子 ");
    EXPECT_EQ(presence().petName(), "团子");
    store().setAutoHideInFullscreen(false);
    EXPECT_FALSE(presence().autoHideInFullscreen());
    EXPECT_EQ(&presence().location(), &store().location());
    EXPECT_TRUE(presence().skinSupportsWalking("builtin.77art"));
    EXPECT_FALSE(presence().skinSupportsWalking("builtin.frog"));  // no clip catalog: the cat walks instead
    EXPECT_FALSE(presence().hasOtherDevice());
    EXPECT_EQ(presence().registeredWatchCount(), 0);
}

TEST_F(StorePresenceTest, AMoveElsewhereReachesTheWorldsFields) {
    const auto before = presence().willChange.value();
    parts->moveTo(PetLocation::watch, "watch-1", PetDeviceKind::watch, 5, PresenceDate::fromMillis(kMorningMillis));
    // The coordinator's values at once, the store's a turn later.
    EXPECT_GT(presence().willChange.value(), before);
    EXPECT_TRUE(presence().publishedLocalView.value().is<LocalPetView::Window>());
    EXPECT_EQ(presence().sharedPresence.value().state.location, PetLocation::watch);
    loop.runPending();
    EXPECT_EQ(presence().location().value(), MacPetLocation::watch);
    EXPECT_EQ(presence().destinationWhenAway(), MacPetLocation::watch);
    EXPECT_EQ(presence().locationLabel(), "手腕");
    EXPECT_EQ(presence().awayNoteText(), store().awayNoteText());
    EXPECT_FALSE(presence().awayNoteText().empty());
    EXPECT_EQ(presence().registeredWatchCount(), 1);
    EXPECT_FALSE(presence().isPetTravelingOrLeaving());
}

// The app was closed while the pet was on its way here from the phone; an hour later the
// world's start settles the travel, and the world's fields follow.
TEST_F(StorePresenceTest, TheStartSettlesATravelThatIsOverdue) {
    PetPresenceCoordinator& coordinator = store().coordinator();
    const PresenceDate hourAgo = PresenceDate::fromMillis(loop.epochMillis() - 3'600'000);
    PetState state = PetPresenceCoordinator::initialState();
    state.location = PetLocation::traveling;
    state.holderDeviceId.reset();
    state.travel = PetTravel{.from = PetDeviceKind::iphone,
                             .fromDeviceId = "phone-1",
                             .to = PetDeviceKind::mac,
                             .toDeviceId = coordinator.presence().value().localDevice.deviceId,
                             .startedAt = hourAgo,
                             .reason = PetTravelReason::call,
                             .departBy = std::nullopt};
    state.version = 5;
    state.updatedAt = hourAgo;
    RegisteredDevice phone;
    phone.deviceId = "phone-1";
    phone.kind = PetDeviceKind::iphone;
    phone.name = "Phone";
    phone.lastActiveAt = hourAgo;
    coordinator.applyPeerMessage(true, "phone-1", state, std::vector<RegisteredDevice>{phone}, {}, hourAgo);
    loop.runPending();
    ASSERT_TRUE(coordinator.presence().value().state.travel.has_value());

    presence().evaluateTravelAtStart();
    loop.runPending();
    EXPECT_FALSE(coordinator.presence().value().state.travel.has_value());
    EXPECT_NE(coordinator.presence().value().state.location, PetLocation::traveling);
    EXPECT_EQ(presence().sharedPresence.value(), coordinator.presence().value());
}

TEST_F(StorePresenceTest, SnacksAddUpInTheStoreAndArePublished) {
    const int before = presence().snacksCount();
    presence().addSnack();
    EXPECT_EQ(store().snacksCount().value(), before + 1);
    EXPECT_EQ(presence().publishedSnacksCount.value(), before + 1);
}

TEST_F(StorePresenceTest, MirrorsTheCoordinatorsPresenceAndLocalView) {
    PetPresenceCoordinator& coordinator = store().coordinator();
    coordinator.resetLocalPresence(true, PresenceDate::fromMillis(kMorningMillis));
    EXPECT_EQ(presence().sharedPresence.value(), coordinator.presence().value());
    EXPECT_EQ(presence().publishedLocalView.value(), coordinator.localView().value());
    EXPECT_EQ(presence().stateVersion(), store().version().value());
}

TEST_F(StorePresenceTest, HandsEachNoticeOverOnce) {
    PetPresenceCoordinator& coordinator = store().coordinator();
    // A fresh pet nobody holds, called here and confirmed: the arrival is noticed.
    coordinator.resetLocalPresence(false, PresenceDate::fromMillis(kMorningMillis));
    loop.runPending();
    const std::size_t before = coordinator.notices().value().size();
    presence().notices.set({});
    coordinator.call(false, false, PresenceDate::fromMillis(kMorningMillis));
    loop.runPending();
    coordinator.confirmArrival(PresenceDate::fromMillis(kMorningMillis + 2000), true);
    loop.runPending();
    const auto& all = coordinator.notices().value();
    ASSERT_GT(all.size(), before);
    const std::vector<PresenceNotice> fresh(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(presence().notices.value(), fresh);
    // The world takes them; nothing is handed over again until the coordinator adds more.
    presence().notices.set({});
    store().mirrorCoordinator();
    loop.runPending();
    EXPECT_TRUE(presence().notices.value().empty());
}

// The launch refresh (the app's first step after the playground shows) finds the pet that
// has been sitting here all along and marks it as just arrived. A card the user opened on
// the tree in the meantime stays: the pet never left.
TEST_F(WellwireTest, TheLaunchRefreshLeavesTheCardTheUserOpenedOnTheTree) {
    buildWired();
    ASSERT_TRUE(w().presence().publishedLocalView.value().is<LocalPetView::Here>());
    ASSERT_FALSE(w().isPlaygroundHidden());
    w().commandsFamily().handleTreeTap();
    ASSERT_TRUE(w().isShowingTreeCard().value());

    const LocalPetView before = w().presence().publishedLocalView.value();
    presenceStore.store->refreshIdentityLink(false, {});
    loop.runPending();
    ASSERT_NE(w().presence().publishedLocalView.value(), before) << "the refresh published no new view";
    ASSERT_TRUE(w().presence().publishedLocalView.value().is<LocalPetView::Here>());
    EXPECT_TRUE(w().isShowingTreeCard().value());
}

}  // namespace
}  // namespace nappaw::test
