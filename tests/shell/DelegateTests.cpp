// The launch duties in their order, the first-open and daily-active rules, and the world's
// stop on termination, with the real metrics client on fakes in virtual time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/MacAppDelegate.hpp"
#include "base/Defaults.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/FakeSystemIdle.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "server/Metrics.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw::test {

// Runs a real metrics client over fake transport and storage, while each of the delegate's other
// duties is a lambda that appends a word to `trace`. The order of launch work is then a plain
// vector comparison, and the metrics side is read back from the request bodies. Work that is
// posted waits until a test calls `runPending` or `advance`, so the tests can tell what happens
// inside a delegate call from what happens after it.
class DelegateTest : public ::testing::Test {
protected:
    DelegateTest() {
        http.setResponder([](const HttpRequest&) {
            HttpResponse ok;
            ok.status = 200;
            return std::optional<FakeHttpTransport::Answer>(ok);
        });
    }

    // Called from the initializer of `metrics`, so it may use only members declared above that
    // one: `defaults`, `http` and `loop`.
    MetricsClient::Setup metricsSetup() {
        MetricsClient::Setup setup{.defaults = defaults, .transport = http, .runLoop = loop, .baseURLProvider = {},
                                   .nowProvider = {}, .calendar = Calendar::system(), .appVersion = {},
                                   .defaultPlatform = "mac"};
        setup.baseURLProvider = [] { return ServerURL::parse("https://metrics.example"); };
        return setup;
    }

    // Every delegate built here shares the fixture's defaults and metrics client, so building a
    // second one in a test stands for launching the same installation again.
    std::unique_ptr<MacAppDelegate> makeDelegate() {
        return std::make_unique<MacAppDelegate>(MacAppDelegate::Services{
            .runLoop = loop,
            .systemIdle = idle,
            .metrics = &metrics,
            .showPlayground =
                [this] {
                    trace.push_back("playground");
                    // Counts the outbox at the moment the playground is shown, since a later look
                    // could not tell which came first. The loop's clock is in milliseconds and is
                    // divided down to seconds.
                    queuedWhenShown = metrics.outbox().all(loop.epochMillis() / 1000.0).size();
                },
            .stopWorld = [this] { trace.push_back("stopWorld"); },
            // Finishes a turn later, as the relay's answers do.
            .refreshPresence =
                [this](std::function<void()> done) {
                    trace.push_back("presenceRefresh");
                    // Posting the answer separates start from finish. If the avatar sync began
                    // without waiting for `done`, the trace would have "avatarSync" before
                    // "presenceRefreshed".
                    loop.post([this, done = std::move(done)] {
                        trace.push_back("presenceRefreshed");
                        if (done) done();
                    });
                },
            .syncCustomAvatars =
                [this](std::function<void()> done) {
                    trace.push_back("avatarSync");
                    if (done) done();
                },
            .localeIdentifier = "zh_CN"});
    }

    // Every event name the server received, in order.
    std::vector<std::string> sentEvents() const {
        std::vector<std::string> names;
        // One request can carry several events, so the batches are flattened in sending order.
        // Events still waiting in the outbox do not appear here.
        for (std::size_t i = 0; i < http.requestCount(); ++i) {
            const auto body = nlohmann::json::parse(http.request(i).body.value_or("{}"));
            for (const auto& e : body["events"]) names.push_back(e["event"].get<std::string>());
        }
        return names;
    }

    // Declaration order matters: `http` is built on `loop`, and `metrics` on all three of `loop`,
    // `defaults` and `http`. Destruction runs the other way, so the client goes before what it
    // uses.
    ManualRunLoop loop;
    MemoryDefaults defaults;
    FakeHttpTransport http{loop};
    FakeSystemIdle idle;
    MetricsClient metrics{metricsSetup()};
    std::vector<std::string> trace;
    // Starts at a value no test expects, so a playground that was never shown fails the check for
    // 0.
    std::size_t queuedWhenShown = 99;
};

TEST_F(DelegateTest, LaunchShowsThePlaygroundFirstThenFirstOpenFlushDailyActiveAndLaterTheRefreshes) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The loop has not run yet, so the refreshes are still missing: launch only queues them.
    EXPECT_EQ(trace, std::vector<std::string>{"playground"});
    EXPECT_EQ(queuedWhenShown, 0u);  // no metric before the playground
    EXPECT_TRUE(delegate->hasDailyActiveTimer());
    loop.runPending();
    EXPECT_EQ(trace, (std::vector<std::string>{"playground", "presenceRefresh", "presenceRefreshed", "avatarSync"}));
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"app_first_open", "app_active"}));
    const auto body = nlohmann::json::parse(http.request(0).body.value_or("{}"));
    EXPECT_EQ(body["events"][0]["props"]["locale"], "zh_CN");
    EXPECT_EQ(body["events"][0]["props"]["source"], "none");
}

TEST_F(DelegateTest, FirstOpenIsRecordedOncePerInstallation) {
    auto first = makeDelegate();
    first->applicationDidFinishLaunching();
    loop.runPending();
    // Without this gap a wrongly repeated event could remain unsent, and the count of 1 would
    // prove nothing.
    loop.advance(20);  // past the client's spacing of unforced sends
    first.reset();
    auto second = makeDelegate();
    second->applicationDidFinishLaunching();
    loop.runPending();
    const auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_first_open"), 1);
}

// The preference has to be set before launch. A null value means that the key was never written,
// which differs from a stored false. The refreshes do not depend on metrics and still run.
TEST_F(DelegateTest, WithMetricsOffNothingIsRecordedAndTheFlagStaysUnset) {
    defaults.setBool(MetricsPreferences::enabledKey, false);
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_EQ(defaults.value(MetricsPreferences::firstOpenSentKey), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"playground", "presenceRefresh", "presenceRefreshed", "avatarSync"}));
}

struct IdleCase {
    const char* name;
    // Empty when the idle time could not be read.
    std::optional<double> idleSeconds;
    bool available;
    bool recordsAtLaunch;
};

class DailyActiveTest : public DelegateTest, public ::testing::WithParamInterface<IdleCase> {};

// The limit is strict: 299.9 seconds still counts as active and 300.0 does not. With the service
// unavailable, even a reading of 400 is ignored and the user counts as active.
TEST_P(DailyActiveTest, TheUserCountsAsActiveBelow300SecondsOfIdleOrWhenItCannotBeRead) {
    idle.idle = GetParam().idleSeconds;
    idle.isAvailable = GetParam().available;
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.runPending();
    const auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), GetParam().recordsAtLaunch ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Idle, DailyActiveTest,
                         ::testing::Values(IdleCase{"active", 12.0, true, true}, IdleCase{"justBelow", 299.9, true, true},
                                           IdleCase{"away", 300.0, true, false}, IdleCase{"unreadable", std::nullopt, true, true},
                                           IdleCase{"unavailable", 400.0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Time runs from launch at 0 to 899, where nothing is recorded, then to 901, just past the check
// at 900. The last advance reaches 1801 and so passes another check at 1800, which adds no event.
TEST_F(DelegateTest, AnIdleLaunchIsCountedAtTheNextCheck900SecondsLaterOncePerDay) {
    idle.idle = 400;
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.advance(899);
    auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), 0);
    // Changed before the check falls due, because the check reads the idle time when it runs and
    // not the value seen at launch.
    idle.idle = 5;
    loop.advance(2);
    sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), 1);
    loop.advance(900);  // same day: no second record
    sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), 1);
}

TEST_F(DelegateTest, TerminationStopsTheWorldAndTheTimer) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    delegate->applicationWillTerminate();
    // The loop is never run here, so the stop must happen inside the call itself, and no queued
    // refresh can follow it in the trace.
    EXPECT_EQ(trace.back(), "stopWorld");
    EXPECT_FALSE(delegate->hasDailyActiveTimer());
}

TEST_F(DelegateTest, WorkStartedForADelegateThatIsGoneDoesNothing) {
    // The temporary delegate is destroyed at the end of this statement, while its queued work is
    // still in the loop. The services belong to the fixture and live on, so any work that still
    // ran would show in `trace`.
    makeDelegate()->applicationDidFinishLaunching();
    loop.runPending();  // the delegate is gone: no refresh, no avatar sync, no crash
    EXPECT_EQ(trace, std::vector<std::string>{"playground"});
}

}  // namespace nappaw::test
