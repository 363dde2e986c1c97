// The reminders end to end: a world in virtual daytime with the idle monitor, the day record
// in an app-group suite file on disk, and the reminder notifications through the desktop
// notification backend on a private session bus with a notification server of the test's.
//
// Two clocks: the world, the monitor and the notification manager share the manual run loop
// (virtual time, advanced by the test one monitor tick at a time); the bus runs on Qt's
// event loop, which the test spins between ticks and while it waits for the bus to answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "world/WorldFixture.hpp"
#include "app/wellness/TestPresenceStore.hpp"
#include "app/WorldWellnessAdapters.hpp"
#include "base/Defaults.hpp"
#include "linux/FreedesktopNotifications.hpp"
#include "platform/fake/FakeScreenProbes.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/DrinkSource.hpp"
#include "wellness/MacNotificationManager.hpp"
#include "wellness/TodayState.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

// Qt last: its `emit` keyword would clash with the fake probes' emit().
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include "PrivateNotificationBus.hpp"
#include "world/reactions/Reactions.hpp"

namespace nappaw::test {
namespace {

// 2025-12-06 10:00:00 UTC.
constexpr std::int64_t kMorningMillis = 1'765'015'200'000;
constexpr double kFiftyMinutes = 50 * 60;
constexpr double kNinetyMinutes = 90 * 60;
const QString kStood = QString::fromUtf8(MacNotificationManager::kSedentaryStoodAction);
const QString kSedentarySnooze = QString::fromUtf8(MacNotificationManager::kSedentarySnoozeAction);
const QString kDrinkLog = QString::fromUtf8(MacNotificationManager::kDrinkLogAction);
const QString kDrinkSnooze = QString::fromUtf8(MacNotificationManager::kDrinkSnoozeAction);
constexpr const char* kFailedSedentaryLine = "久坐通知没发出去";

class ReminderBus : public WorldTest {
protected:
    ReminderBus() { loop.setEpochMillis(kMorningMillis); }

    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "no private dbus-daemon";
        ASSERT_TRUE(suiteDir.isValid());
    }

    // The app's wiring: the monitor over the suites, the presence store as the world's presence,
    // the notifier and the buttons' actions between the world and the manager. The
    // playground is hidden, so the reminders go out as notifications.
    void buildWired() {
        idleMonitor = std::make_unique<MacIdleMonitor>(MacIdleMonitor::Services{
            .loop = loop, .idle = systemIdle, .probes = &probes, .suites = &suites, .calendar = utc});
        customPresence = presenceStore.presence.get();
        build();
        w().attachWellnessSuites(suites);
        wiring = std::make_unique<WorldReminderWiring>(w(), manager, [this] { ++todayShown; }, utc);
        notifier = &wiring->notifier();
        actions = &wiring->actions();
        manager.start();
        ASSERT_TRUE(settle([&] { return manager.started(); }));
        w().setManuallyHidden(true);
        idleMonitor->start();
    }

    void TearDown() override {
        if (wiring) wiring->detach();
        WorldTest::TearDown();
        if (idleMonitor) idleMonitor->stop();
    }

    // Runs the loop's posted work and the bus until done() holds; false after 10 s of real
    // time (a bus that never answers).
    bool settle(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        for (;;) {
            loop.runPending();
            if (done()) return true;
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
    }

    // Moves virtual time on one monitor tick at a time (the user seated, idle near zero),
    // letting the bus deliver what has arrived between ticks.
    void advanceSeated(double seconds) {
        for (double t = 0; t < seconds; t += MacIdleMonitor::kTickSeconds) {
            systemIdle.idle = 0.5;
            loop.advance(MacIdleMonitor::kTickSeconds);
            QCoreApplication::processEvents();
            loop.runPending();
        }
    }

    // True once everything the backend has sent so far has reached the server: its next
    // question to the bus is answered after them.
    bool flushBus() {
        loop.runPending();
        bool answered = false;
        backend.readAuthorization([&](NotificationAuthorization) { answered = true; });
        return settle([&] { return answered; });
    }

    TestNotificationServer& server() { return *bus.server(); }
    std::optional<std::uint32_t> shownWith(const QString& key) {
        return bus.server() ? bus.server()->idWithAction(key) : std::nullopt;
    }
    bool closed(std::uint32_t id) {
        return std::ranges::find(server().closeRequests, id) != server().closeRequests.end() &&
               !server().shown.contains(id);
    }

    // The day record as another process reads it: the suite file, freshly opened.
    std::filesystem::path suiteFile() const {
        return std::filesystem::path(suiteDir.filePath(QStringLiteral("lumaro.group.json")).toStdString());
    }
    TodayState todayOnDisk() const {
        const FileDefaults fresh(suiteFile());
        return TodayState::load(fresh);
    }
    bool fileHoldsTodayRecord() const {
        std::ifstream in(suiteFile());
        const auto stored = nlohmann::json::parse(in, nullptr, false);
        return stored.is_object() && stored.contains(TodayState::kDefaultsKey) &&
               stored[TodayState::kDefaultsKey].is_object();
    }

    // Declared first, gone last: the backend's connection closes before the daemon stops.
    PrivateNotificationBus bus;
    QTemporaryDir suiteDir;
    Calendar utc = Calendar::fixed("UTC");
    AppGroupSuite suites{defaults, std::make_unique<FileDefaults>(suiteFile())};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, utc, reloads};
    TestPresenceStore presenceStore{loop, widgets, notifications};
    FakeScreenProbes probes;
    // Never the user's session bus, even when the private daemon did not start.
    FreedesktopNotifications backend{bus.address().empty() ? std::string("unix:path=/nonexistent/app-reminders-no-bus")
                                                           : bus.address()};
    MacNotificationManager manager{loop, backend, &defaults, &suites.appGroupDefaults(), "Lumaro"};
    std::unique_ptr<WorldReminderWiring> wiring;
    WorldReminderNotifier* notifier = nullptr;
    WorldNotificationActions* actions = nullptr;
    int todayShown = 0;  // the main window opened on today
};

TEST_F(ReminderBus, FiftySeatedMinutesPostTheSedentaryReminderWithItsButtons) {
    ASSERT_TRUE(bus.startServer());
    buildWired();
    advanceSeated(kFiftyMinutes - 60);
    EXPECT_EQ(server().notifyCount, 0) << "not before the threshold";
    advanceSeated(64);
    ASSERT_TRUE(settle([&] { return shownWith(kStood).has_value(); }));
    const auto id = *shownWith(kStood);
    const auto& shown = server().shown.at(id);
    EXPECT_EQ(shown.summary, QStringLiteral("Lumaro"));
    EXPECT_TRUE(shown.body.contains(QStringLiteral("坐了 50 分钟"))) << shown.body.toStdString();
    EXPECT_EQ(server().actionLabel(id, kStood), QStringLiteral("站起来了"));
    EXPECT_EQ(server().actionLabel(id, kSedentarySnooze), QStringLiteral("暂停 1 小时"));
    // One reminder per streak: more seated minutes post nothing new.
    const int posts = server().notifyCount;
    advanceSeated(120);
    ASSERT_TRUE(flushBus());
    EXPECT_EQ(server().notifyCount, posts);
}

TEST_F(ReminderBus, StoodResetsTheStreakClosesTheNotificationAndStoresTheStand) {
    ASSERT_TRUE(bus.startServer());
    buildWired();
    advanceSeated(kFiftyMinutes + 4);
    ASSERT_TRUE(settle([&] { return shownWith(kStood).has_value(); }));
    const auto id = *shownWith(kStood);
    ASSERT_GT(idleMonitor->sedentarySeconds().value(), 0);
    EXPECT_EQ(todayOnDisk().standDone, 0);

    server().press(id, kStood);
    ASSERT_TRUE(settle([&] { return closed(id) && todayOnDisk().standDone == 1; }))
        << "closes: " << server().closeRequests.size() << ", stands on disk: " << todayOnDisk().standDone;
    EXPECT_EQ(idleMonitor->sedentarySeconds().value(), 0);
    EXPECT_TRUE(fileHoldsTodayRecord());
    const TodayState stored = todayOnDisk();
    EXPECT_TRUE(todayCountersApply(stored.updatedAt, loop.epochMillis(), utc));
    // The next streak starts from zero: no new reminder right away.
    const int posts = server().notifyCount;
    advanceSeated(600);
    ASSERT_TRUE(flushBus());
    EXPECT_EQ(server().notifyCount, posts);
}

struct DrinkUnitCase {
    const char* name;
    bool oz;
    const char* logLabel;
    friend void PrintTo(const DrinkUnitCase& c, std::ostream* os) { *os << c.name; }
};

class DrinkOverTheBus : public ReminderBus, public ::testing::WithParamInterface<DrinkUnitCase> {};

TEST_P(DrinkOverTheBus, TheLogButtonAddsTwoHundredFiftyMillilitresToTheFile) {
    setWaterUnitOzPreferred(&defaults, suites.ownSuite(), GetParam().oz);
    ASSERT_TRUE(bus.startServer());
    buildWired();
    advanceSeated(kNinetyMinutes + 4);
    ASSERT_TRUE(settle([&] { return shownWith(kDrinkLog).has_value(); }));
    const auto id = *shownWith(kDrinkLog);
    EXPECT_EQ(server().actionLabel(id, kDrinkLog), QString::fromUtf8(GetParam().logLabel));
    EXPECT_EQ(server().actionLabel(id, kDrinkSnooze), QStringLiteral("1 小时后再喊"));
    EXPECT_EQ(todayOnDisk().waterML, 0);

    server().press(id, kDrinkLog);
    ASSERT_TRUE(settle([&] { return closed(id) && todayOnDisk().waterML == 250; }))
        << "water on disk: " << todayOnDisk().waterML;
    EXPECT_TRUE(fileHoldsTodayRecord());
    // Stored in millilitres whatever the unit shown.
    EXPECT_EQ(w().reactionsFamily().drinkProgress().first, 250);
}

INSTANTIATE_TEST_SUITE_P(Units, DrinkOverTheBus,
                         ::testing::Values(DrinkUnitCase{"millilitres", false, "记入 250 ml"},
                                           DrinkUnitCase{"ounces", true, "记入 8 oz"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With the pet hidden and no server the reminder is tried once, not on every tick; the next
// reminder goes out once a server registers.
TEST_F(ReminderBus, WithNoServerTheReminderIsTriedOnceAndTheNextOneArrivesOnceOneRegisters) {
    buildWired();
    advanceSeated(kFiftyMinutes + 4);
    ASSERT_TRUE(settle([&] { return logCount(kFailedSedentaryLine) >= 1; }));
    advanceSeated(10 * MacIdleMonitor::kTickSeconds);
    ASSERT_TRUE(flushBus());
    EXPECT_EQ(logCount(kFailedSedentaryLine), 1);
    EXPECT_EQ(todayOnDisk().standDone, 0);

    ASSERT_TRUE(bus.startServer());
    ASSERT_TRUE(flushBus());
    advanceSeated(kNinetyMinutes - kFiftyMinutes);
    ASSERT_TRUE(settle([&] { return shownWith(kDrinkLog).has_value(); }));
    // The sedentary reminder of this streak is not asked again.
    EXPECT_FALSE(shownWith(kStood).has_value());
    EXPECT_EQ(logCount(kFailedSedentaryLine), 1);
}

}  // namespace
}  // namespace nappaw::test
