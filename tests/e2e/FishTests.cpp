// The fish wallet end to end: the real lumaro with a panel's tray on the accessibility
// desktop, a keyring of its own and the loopback server in this program. A computer with no
// account drinks up to the day's goal from the tray: the wallet queues the goal, creates
// and registers an account identity and reports the fact, and the tray's and the den's
// balances rise. On the profile page of a festival furniture item the redeem button spends:
// with the server down it answers offline; up again but the answer lost, offline again; the
// next press goes through with the same request id, no network change in between, and the
// item shows as owned. Every wait is on a condition; waits on the server's record come
// before waits that walk the accessibility tree (the server answers from this program's
// event loop).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/PresenceDesktop.hpp"
#include "support/LoopbackRelay.hpp"
#include "support/SecretWatch.hpp"
#include "wellness/ReminderSettings.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

[[maybe_unused]] const auto* const kSecretWatch =
    ::testing::AddGlobalTestEnvironment(new nappaw::testing::SecretWatchEnvironment);

#define FISH_PREPARED()                                                       \
    do {                                                                      \
        if (IsSkipped() || HasFatalFailure()) return;                         \
        if (!prepared_ && desktop.missingProgram()) GTEST_SKIP() << setupFailure_; \
        ASSERT_TRUE(prepared_) << setupFailure_;                              \
    } while (false)

// The tray's quick drink (250 ml) and the goal it reaches in four (1000 ml, the wallet's floor).
constexpr const char* kQuickDrink = "喝了 ";
constexpr int kDrinksToGoal = 4;
constexpr int kGoalCups = 4;
// The den's festival row, and the festival item the server lists, with its price.
constexpr const char* kFestivalRow = "节日与限定";
constexpr const char* kLanternID = "furn.mac.lantern";
constexpr const char* kLanternName = "灯笼";
constexpr std::int64_t kLanternPrice = 30;
constexpr const char* kRedeem = "用 30 颗小鱼干换";
constexpr const char* kOfflineLine = "连上网再换。";
constexpr const char* kRedeemedLine = "换好了，现在就能摆在桌面上。";
// What the server holds before the app asks.
constexpr std::int64_t kEarnedBefore = 40;

class FishWallet : public PresenceDen {
protected:
    Start start() const override { return {.joined = false, .petAtPhone = false, .phoneRegistered = false}; }

    bool beforeAppStarts() override {
        const bool ok = PresenceDen::beforeAppStarts();
        // The drink goal within four quick drinks, and the sleep window far from this hour
        // (a fact in it earns nothing), in the app group's suite where the app reads them.
        const int hour = QDateTime::currentDateTime().time().hour();
        ReminderSettings settings;
        settings.drinkGoal = kGoalCups;
        settings.sleepHours = {((hour + 6) % 24) * 60, ((hour + 8) % 24) * 60};
        settings.modifiedAt = QDateTime::currentMSecsSinceEpoch();
        const auto folder = lumaro->home() / "config" / "lumaro";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (std::string(LUMARO_APP_GROUP_NAME) + ".json"))
            << nlohmann::json{{ReminderSettings::kDefaultsKey, settings.toJson()}}.dump();
        relay_->setFishEarned(kEarnedBefore);
        relay_->setFishCatalog(nlohmann::json::array({{{"id", kLanternID},
                                                       {"kind", "furniture"},
                                                       {"price", kLanternPrice},
                                                       {"available", true},
                                                       {"platform", "mac"},
                                                       {"name", kLanternName}}}));
        return ok;
    }

    bool relayHeardDrinkGoal() const {
        return std::ranges::any_of(relay_->fishFacts(),
                                   [](const nlohmann::json& f) { return f.value("k", "") == "drinkGoal"; });
    }

    // A showing control inside `within` whose name starts with `prefix`, pressed.
    bool pressStartingWith(const QRect& within, const std::string& prefix) {
        const auto found = control(startingWith(prefix), within);
        EXPECT_TRUE(found) << "no " << prefix << context();
        return found && press(*found);
    }
};

TEST_F(FishWallet, DrinkingToTheGoalRegistersAnAccountReportsTheFactAndRaisesTheBalances) {
    FISH_PREPARED();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    EXPECT_EQ(storedIdentityKey(), "none") << "no account before the first fact";

    const auto frame = openPopover(*registered, Closed::longAgo);
    ASSERT_TRUE(frame) << "the popover did not open" << context();
    for (int i = 0; i < kDrinksToGoal; ++i) {
        const auto drink = control(startingWith(kQuickDrink), *frame);
        ASSERT_TRUE(drink) << "no drink button" << context();
        ASSERT_TRUE(press(*drink));
        if (i + 1 < kDrinksToGoal) ASSERT_FALSE(relayHeardDrinkGoal()) << "the goal counted before it was reached";
    }
    ASSERT_TRUE(until([&] { return relayHeardDrinkGoal(); }, kStartMs))
        << relay_->fishFacts().size() << " facts, " << relay_->identityRegistrations() << " registrations; "
        << relayLog() << context();
    EXPECT_EQ(relay_->identityRegistrations(), 1u);
    const std::string key = storedIdentityKey();
    EXPECT_NE(key, "none");
    EXPECT_NE(key, "error");
    EXPECT_EQ(relay_->fishFacts().size(), 1u);

    // The tray's pill, then the den's capsule: the fish the server awarded for the goal.
    const std::string balance = std::to_string(kEarnedBefore + 1) + " · 1/8";
    EXPECT_TRUE(control(named(balance), *frame)) << "the tray's pill does not show " << balance << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    const std::string capsule = std::to_string(kEarnedBefore + 1) + " · 今日 1/8";
    EXPECT_TRUE(until([&] { return denSays(capsule, window->frame); })) << "the den shows no " << capsule << context();
}

// An account identity in the keyring: the wallet fetches the server's catalog at launch.
class FishRedeem : public FishWallet {
protected:
    Start start() const override { return {.joined = true, .petAtPhone = false, .phoneRegistered = false}; }
};

TEST_F(FishRedeem, TheProfilePageRedeemsAfterTheServerWasDownAndItsAnswerLostWithOneRequestID) {
    FISH_PREPARED();
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    // The den's appearance syncs the wallet once: the outbox first, then a fetch that settles.
    const auto settlingFetches = [&] {
        return std::ranges::count_if(relay_->requests(), [](const auto& r) {
            return r.method == "GET" && r.target == "/v1/fish?settle=1";
        });
    };
    EXPECT_TRUE(until([&] { return settlingFetches() > 0; }, kStartMs))
        << "the den's appearance fetched no settled wallet" << relayLog() << context();
    EXPECT_EQ(settlingFetches(), 1) << relayLog();
    ASSERT_TRUE(pressStartingWith(window->frame, kFestivalRow));
    ASSERT_TRUE(pressInDen(*window, kLanternName));
    // Shown, the page settles with the server; the balance lets the button show.
    const auto button = control(named(kRedeem), window->frame);
    ASSERT_TRUE(button) << "no redeem button" << context();

    // The server is down: no spend reaches it, and the page says to go online.
    relay_->setAcceptingConnections(false);
    ASSERT_TRUE(press(*button));
    EXPECT_TRUE(until([&] { return denSays(kOfflineLine, window->frame); })) << context();
    EXPECT_TRUE(relay_->fishSpends().empty());

    // Up again, but every answer is lost (the client's resends too): the spend was made,
    // the page hears nothing.
    relay_->setAcceptingConnections(true);
    relay_->setCuttingSpendAnswers(true);
    const auto again = control(named(kRedeem), window->frame);
    ASSERT_TRUE(again) << "the button went away after a failed request" << context();
    ASSERT_TRUE(press(*again));
    ASSERT_TRUE(until([&] { return !relay_->fishSpends().empty(); }, kStartMs)) << relayLog() << context();
    EXPECT_TRUE(until([&] { return denSays(kOfflineLine, window->frame); })) << context();
    const std::size_t cut = relay_->fishSpends().size();

    // The next press goes through, as the same request.
    relay_->setCuttingSpendAnswers(false);
    const auto third = control(named(kRedeem), window->frame);
    ASSERT_TRUE(third) << context();
    ASSERT_TRUE(press(*third));
    ASSERT_TRUE(until([&] { return relay_->fishSpends().size() > cut; }, kStartMs)) << relayLog() << context();
    const auto& spends = relay_->fishSpends();
    for (const auto& spend : spends) {
        EXPECT_EQ(spend.value("requestId", "a"), spends.front().value("requestId", "b"));
        EXPECT_EQ(spend.value("item", ""), kLanternID);
        EXPECT_EQ(spend.value("expect", 0), kLanternPrice);
    }
    EXPECT_EQ(relay_->fishOwned(), std::vector<std::string>{kLanternID});
    EXPECT_EQ(relay_->fishSpendable(), kEarnedBefore - kLanternPrice);
    EXPECT_TRUE(until([&] { return denSays(kRedeemedLine, window->frame); })) << context();
}

}  // namespace
