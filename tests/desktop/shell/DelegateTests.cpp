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

class DelegateTest : public ::testing::Test {
protected:
    DelegateTest() {
        // Each request gets status 200, so no test here depends on how the client retries a failed
        // send.
        http.setResponder([](const HttpRequest&) {
            HttpResponse ok;
            ok.status = 200;
            return std::optional<FakeHttpTransport::Answer>(ok);
        });
    }

    // Called from the initializer of the metrics member, so it may use only members declared
    // before that one.
    MetricsClient::Setup metricsSetup() {
        MetricsClient::Setup setup{.defaults = defaults, .transport = http, .runLoop = loop, .baseURLProvider = {},
                                   .nowProvider = {}, .calendar = Calendar::system(), .appVersion = {},
                                   .defaultPlatform = "mac"};
        setup.baseURLProvider = [] { return ServerURL::parse("https://metrics.example"); };
        return setup;
    }

    std::unique_ptr<MacAppDelegate> makeDelegate() {
        return std::make_unique<MacAppDelegate>(MacAppDelegate::Services{
            .runLoop = loop,
            .systemIdle = idle,
            .metrics = &metrics,
            .startNotifications = [this] { trace.push_back("notifications"); },
            .refreshNotificationStatus = [this] { trace.push_back("notificationStatus"); },
            .showPlayground =
                [this] {
                    trace.push_back("playground");
                    // Counts the queued events at the moment the playground is shown. A count
                    // taken after launch could not tell whether an event was recorded before or
                    // after it. The outbox takes seconds, hence the division of the millisecond
                    // clock.
                    queuedWhenShown = metrics.outbox().all(loop.epochMillis() / 1000.0).size();
                },
            .startFish = [this] { trace.push_back("fishStart"); },
            .startUpdater = [this] { trace.push_back("updater"); },
            .showOnboardingIfNeeded = [this] { trace.push_back("onboarding"); },
            .stopWorld = [this] { trace.push_back("stopWorld"); },
            // Finishes a turn later, as the relay's answers do.
            .refreshPresence =
                [this](std::function<void()> done) {
                    trace.push_back("presenceRefresh");
                    loop.post([this, done = std::move(done)] {
                        trace.push_back("presenceRefreshed");
                        if (done) done();
                    });
                },
            .syncFish = later("fishSync"),
            .completePendingMerge = later("merge"),
            .syncPresenceAfterActivation = later("presenceSync"),
            .syncCustomAvatars =
                [this](std::function<void()> done) {
                    // Unlike the steps made by later(), this one answers within the same call, so
                    // it leaves a single name in the trace.
                    trace.push_back("avatarSync");
                    if (done) done();
                },
            .localeIdentifier = "zh_CN",
            .confirmPairingLink = {},
            .joinWithPairingLink = {},
            .showPetSpeech = {}});
    }

    // A step that answers a turn later, as the network's do: "<name>" when asked, "<name>ed"
    // when done.
    std::function<void(std::function<void()>)> later(std::string name) {
        // The name is captured by value because the returned function outlives the call. The
        // suffix is simply appended: "fishSync" gives "fishSynced" and "merge" gives "mergeed",
        // the spelling the expected traces use.
        return [this, name](std::function<void()> done) {
            trace.push_back(name);
            loop.post([this, name, done = std::move(done)] {
                trace.push_back(name + "ed");
                if (done) done();
            });
        };
    }

    // Every event name the server received, in order.
    std::vector<std::string> sentEvents() const {
        // Reads the requests that reached the transport, not the outbox, so an event that was
        // recorded but not yet sent does not appear here.
        std::vector<std::string> names;
        for (std::size_t i = 0; i < http.requestCount(); ++i) {
            const auto body = nlohmann::json::parse(http.request(i).body.value_or("{}"));
            for (const auto& e : body["events"]) names.push_back(e["event"].get<std::string>());
        }
        return names;
    }

    ManualRunLoop loop;
    MemoryDefaults defaults;
    FakeHttpTransport http{loop};
    FakeSystemIdle idle;
    // Must stay below the loop, the defaults and the transport: members are built in declaration
    // order, and the setup hands references to all three to the client.
    MetricsClient metrics{metricsSetup()};
    std::vector<std::string> trace;
    // Starts at a value no test expects, so a 0 can only come from the playground step having run.
    std::size_t queuedWhenShown = 99;
};

// The trace is checked twice. Before the loop runs it holds only the duties done inside the launch
// call; afterwards it also holds the refresh chain. "fishStart" appears twice, once as a duty and
// again after the presence refresh, just before the fish sync.
TEST_F(DelegateTest, LaunchShowsThePlaygroundFirstThenFirstOpenFlushDailyActiveAndLaterTheRefreshes) {
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    // The wallet starts among the duties, without waiting for the network.
    EXPECT_EQ(trace, (std::vector<std::string>{"notifications", "playground", "fishStart", "updater", "onboarding"}));
    EXPECT_EQ(queuedWhenShown, 0u);  // no metric before the playground
    EXPECT_TRUE(delegate->hasDailyActiveTimer());
    loop.runPending();
    // Each step of the launch refresh waits for the one before.
    EXPECT_EQ(trace, (std::vector<std::string>{"notifications", "playground", "fishStart", "updater", "onboarding",
                                               "presenceRefresh", "presenceRefreshed", "fishStart", "fishSync",
                                               "fishSynced", "avatarSync"}));
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"app_first_open", "app_active"}));
    const auto body = nlohmann::json::parse(http.request(0).body.value_or("{}"));
    EXPECT_EQ(body["events"][0]["props"]["locale"], "zh_CN");
    EXPECT_EQ(body["events"][0]["props"]["source"], "none");
}

// The same kind of chain as at launch but with other steps: the merge and the presence sync come
// between the presence refresh and the fish, and there is no avatar sync. Each finished name
// precedes the next step's name, which shows that no step starts early.
TEST_F(DelegateTest, BecomingActiveReadsThePermissionAndRefreshesStepAfterStep) {
    auto delegate = makeDelegate();
    delegate->applicationDidBecomeActive();
    loop.runPending();
    EXPECT_EQ(trace, (std::vector<std::string>{"notificationStatus", "presenceRefresh", "presenceRefreshed", "merge",
                                               "mergeed", "presenceSync", "presenceSynced", "fishStart", "fishSync",
                                               "fishSynced"}));
}

TEST_F(DelegateTest, ARefreshStillUnderWayWhenTheDelegateGoesContinuesNoFurther) {
    auto delegate = makeDelegate();
    delegate->applicationDidBecomeActive();
    // The loop and the service closures belong to the fixture, so queued work still runs after
    // this. The callback it reaches has to notice that its delegate is gone instead of starting
    // the merge.
    delegate.reset();
    loop.runPending();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "merge"), 0) << ::testing::PrintToString(trace);
}

// Both delegates share the fixture's defaults and metrics client, which stands for two launches of
// one installation.
TEST_F(DelegateTest, FirstOpenIsRecordedOncePerInstallation) {
    auto first = makeDelegate();
    first->applicationDidFinishLaunching();
    loop.runPending();
    // Without this wait a wrongly repeated event could stay in the outbox, where sentEvents()
    // would not see it, and the test would pass for the wrong reason.
    loop.advance(20);  // past the client's spacing of unforced sends
    first.reset();
    auto second = makeDelegate();
    second->applicationDidFinishLaunching();
    loop.runPending();
    const auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_first_open"), 1);
}

TEST_F(DelegateTest, WithMetricsOffNothingIsRecordedAndTheFlagStaysUnset) {
    defaults.setBool(MetricsPreferences::enabledKey, false);
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 0u);
    // The key must be absent, which is different from holding false. The last trace entry below
    // shows that the refresh chain runs to its end with metrics off.
    EXPECT_EQ(defaults.value(MetricsPreferences::firstOpenSentKey), nullptr);
    EXPECT_EQ(trace.back(), "avatarSync");
}

// One reading of the idle source and whether launch should count the user as active. An empty
// idleSeconds is a reading that failed; available set to false is a source that cannot be used,
// whatever number it holds.
struct IdleCase {
    const char* name;
    std::optional<double> idleSeconds;
    bool available;
    bool recordsAtLaunch;
};

class DailyActiveTest : public DelegateTest, public ::testing::WithParamInterface<IdleCase> {};

// The idle source is set before launch because the first check belongs to launch; later checks are
// not reached, as the loop is never advanced by their interval.
TEST_P(DailyActiveTest, TheUserCountsAsActiveBelow300SecondsOfIdleOrWhenItCannotBeRead) {
    idle.idle = GetParam().idleSeconds;
    idle.isAvailable = GetParam().available;
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.runPending();
    const auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), GetParam().recordsAtLaunch ? 1 : 0);
}

// The limit is exclusive: 299.9 seconds counts as active and 300.0 does not. The "unavailable"
// case holds 400 seconds and still counts, so availability is decided before the number. The
// closing lambda turns each name into part of the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Idle, DailyActiveTest,
                         ::testing::Values(IdleCase{"active", 12.0, true, true}, IdleCase{"justBelow", 299.9, true, true},
                                           IdleCase{"away", 300.0, true, false}, IdleCase{"unreadable", std::nullopt, true, true},
                                           IdleCase{"unavailable", 400.0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Traced in virtual seconds: launch at 0 finds 400 seconds of idle and records nothing, 899 is
// still before the check, 901 is past the check at 900 and records once, and 1801 is past the one
// at 1800, which adds nothing.
TEST_F(DelegateTest, AnIdleLaunchIsCountedAtTheNextCheck900SecondsLaterOncePerDay) {
    idle.idle = 400;
    auto delegate = makeDelegate();
    delegate->applicationDidFinishLaunching();
    loop.advance(899);
    auto sent = sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "app_active"), 0);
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
    // The loop has not run since launch, so the refresh is still queued when termination comes;
    // stopping the world does not wait for it.
    delegate->applicationWillTerminate();
    EXPECT_EQ(trace.back(), "stopWorld");
    EXPECT_FALSE(delegate->hasDailyActiveTimer());
}

TEST_F(DelegateTest, WorkStartedForADelegateThatIsGoneDoesNothing) {
    // The temporary delegate dies at the end of this statement, after its synchronous duties and
    // before the loop runs. The trace therefore keeps those duties and gains nothing from the
    // queued work.
    makeDelegate()->applicationDidFinishLaunching();
    loop.runPending();  // the delegate is gone: no refresh, no avatar sync, no crash
    EXPECT_EQ(trace, (std::vector<std::string>{"notifications", "playground", "fishStart", "updater", "onboarding"}));
}

// Pairing links opened from outside: the user is asked first, "取消" joins nothing, "加入"
// joins and the pet says how it went.
class PairingLinkTest : public DelegateTest {
protected:
    // Services that opening a link does not need are left as empty functions. The question is not
    // answered here: its callback is stored, so the question stays open until a test calls it, and
    // a test can act in between.
    std::unique_ptr<MacAppDelegate> makeLinkDelegate() {
        return std::make_unique<MacAppDelegate>(MacAppDelegate::Services{
            .runLoop = loop,
            .systemIdle = idle,
            .metrics = &metrics,
            .startNotifications = {},
            .refreshNotificationStatus = {},
            .showPlayground = {},
            .startFish = {},
            .startUpdater = {},
            .showOnboardingIfNeeded = {},
            .stopWorld = {},
            .refreshPresence = {},
            .syncFish = later("fishSync"),
            .completePendingMerge = later("merge"),
            .syncPresenceAfterActivation = later("presenceSync"),
            .syncCustomAvatars = {},
            .localeIdentifier = {},
            .confirmPairingLink = [this](std::function<void(bool)> answer) { questions.push_back(std::move(answer)); },
            .joinWithPairingLink =
                [this](std::string link, std::function<void(std::expected<void, ServerCallError>)> done) {
                    // Noted before the outcome is known, so a failed join leaves its link here
                    // too.
                    joined.push_back(link);
                    if (joinError) return done(std::unexpected(*joinError));
                    // The empty braces build an expected that holds no error, which means success.
                    done({});
                },
            .showPetSpeech = [this](std::string line) { speech.push_back(std::move(line)); }});
    }
    // Reads the outbox instead of the requests, because the pairing tests do not run the loop and
    // their events are still waiting there. Each event becomes "kind/via", for example
    // "mac/url_scheme". A missing property throws and fails the test instead of giving a blank.
    std::vector<std::string> pairedEvents() {
        std::vector<std::string> found;
        for (const auto& e : metrics.outbox().all(loop.epochMillis() / 1000.0))
            if (e.event == "device_paired")
                found.push_back(std::get<std::string>(e.props.at("device_kind").value()) + "/" +
                                std::get<std::string>(e.props.at("via").value()));
        return found;
    }

    // One entry for each question asked; calling an entry gives the user's answer, true for
    // joining and false for cancelling.
    std::vector<std::function<void(bool)>> questions;
    std::vector<std::string> joined;
    std::vector<std::string> speech;
    // While empty, joins succeed; once set, each later join fails with this error.
    std::optional<ServerCallError> joinError;
};

// Each rejected link breaks one condition: another version, an empty code, an empty key, no key
// part, an extra path segment, another scheme, a missing colon, an empty string, or a scheme in
// capitals, since the match is case sensitive.
TEST_F(PairingLinkTest, OnlyAVersion1PairingLinkAsks) {
    auto delegate = makeLinkDelegate();
    delegate->openURLs({"pelko-pair://v2/join?c=abc&k=def", "pelko-pair://v1/#key", "pelko-pair://v1/code#",
                        "pelko-pair://v1/code", "pelko-pair://v1/join/code#key", "https://v1/code#key",
                        "pelko-pair//v1/code#key", "", "PELKO-PAIR://v1/code#key"});
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(delegate->isAskingAboutPairingLink());

    // Only the first "#" separates code from key, so a second one is part of the key. The link is
    // handed to the join unchanged.
    delegate->openURLs({"pelko-pair://v1/code#key#more"});
    ASSERT_EQ(questions.size(), 1u);
    questions[0](true);
    EXPECT_EQ(joined, std::vector<std::string>{"pelko-pair://v1/code#key#more"});
}

TEST_F(PairingLinkTest, CancelJoinsNothingAndTheNextLinkAsksAgain) {
    auto delegate = makeLinkDelegate();
    delegate->openURLs({"pelko-pair://v1/one#key"});
    ASSERT_EQ(questions.size(), 1u);
    // Cancelling has to close the question as well as skip the join. If the delegate still thought
    // it was asking, the second link below would be dropped.
    questions[0](false);
    EXPECT_TRUE(joined.empty());
    EXPECT_TRUE(speech.empty());
    EXPECT_TRUE(pairedEvents().empty());
    delegate->openURLs({"pelko-pair://v1/two#key"});
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(PairingLinkTest, LinksArrivingWhileTheQuestionIsOpenAreDropped) {
    auto delegate = makeLinkDelegate();
    // The first link opens the question, so the second is dropped although it came in the same
    // call. Dropped links are not kept for later: after the answer only the first is joined.
    delegate->openURLs({"pelko-pair://v1/first#key", "pelko-pair://v1/second#key"});
    delegate->openURLs({"pelko-pair://v1/third#key"});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(delegate->isAskingAboutPairingLink());
    questions[0](true);
    EXPECT_EQ(joined, std::vector<std::string>{"pelko-pair://v1/first#key"});
    EXPECT_FALSE(delegate->isAskingAboutPairingLink());
}

TEST_F(PairingLinkTest, AJoinRecordsTheMetricAndThePetSaysSoAFailureSaysTheDensLine) {
    auto delegate = makeLinkDelegate();
    delegate->openURLs({"pelko-pair://v1/code#key"});
    questions.back()(true);
    EXPECT_EQ(pairedEvents(), std::vector<std::string>{"mac/url_scheme"});
    EXPECT_EQ(speech, std::vector<std::string>{"连上手机了。"});

    // Whatever went wrong, and whatever the relay wrote, the pet says the den's own line.
    const std::string relayText(5000, 'x');
    // Covers server errors with a short code and with a 5000-character text, a bad payload, a
    // transport failure and a decoding error, so neither the kind of error nor its text can leak
    // into what the pet says.
    const ServerCallError failures[] = {FriendsError::server(404, "code_not_found"),
                                        FriendsError::server(500, relayText), FriendsError::badPayload(),
                                        FriendsError::transport(), JsonDecodeError{relayText}};
    // Every round opens a new link, which also shows that a failed join closes the question;
    // otherwise the next round would ask nothing.
    for (const ServerCallError& failure : failures) {
        joinError = failure;
        delegate->openURLs({"pelko-pair://v1/other#key"});
        questions.back()(true);
        // The failure message is cut to 40 characters because a description may carry the long
        // relay text.
        EXPECT_EQ(speech.back(), "配对没成功，可在手机上重新生成一次再试。") << describe(failure).substr(0, 40);
    }
    // One line for the success and one for each of the five failures makes 6, so no outcome speaks
    // twice. The paired event stays at the one from the success.
    EXPECT_EQ(speech.size(), 1u + std::size(failures));
    EXPECT_EQ(pairedEvents().size(), 1u);
}

TEST_F(PairingLinkTest, AnAnswerAfterTheDelegateIsGoneDoesNothing) {
    auto delegate = makeLinkDelegate();
    delegate->openURLs({"pelko-pair://v1/code#key"});
    delegate.reset();
    // The stored answer outlives the delegate that asked. Calling it must neither reach the
    // delegate nor start a join.
    questions[0](true);
    EXPECT_TRUE(joined.empty());
}

}  // namespace nappaw::test
