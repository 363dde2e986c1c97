/*
 * Drives the metrics client against a fake transport, in-memory defaults and a hand-moved clock,
 * so that queueing, batching and spacing can be checked without a network or real waiting. Events
 * enter an outbox kept in the defaults, a flush posts the oldest of them, and the answer decides
 * whether they leave the queue. Answers and scheduled sends take effect only when the loop is run,
 * so tests call runPending before they look at the outcome. The last test stands apart and covers
 * how property values are read from JSON and compared.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "base/NotificationCenter.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
constexpr std::int64_t kDayMillis = 86'400'000;

// The client is built by make() while the fixture is being constructed, so the loop, transport,
// defaults, version and base must stay declared above it. The base URL is read through a callback,
// so a test can clear it under a live client.
class MetricsTest : public ::testing::Test {
protected:
    ManualRunLoop loop{1000.0, 1'765'000'000'000};
    FakeHttpTransport http{loop};
    MemoryDefaults defaults;
    std::string appVersion = "1.2.3";
    std::optional<ServerURL> base = ServerURL::parse("https://m.example.test/root/");
    std::unique_ptr<MetricsClient> client = make();

    std::unique_ptr<MetricsClient> make() {
        return std::make_unique<MetricsClient>(MetricsClient::Setup{
            defaults, http, loop, [this] { return base; }, {}, Calendar::fixed("UTC0"), appVersion, "mac"});
    }
    // The outbox takes the current time in seconds, while event timestamps are in milliseconds.
    double now() const { return static_cast<double>(loop.epochMillis()) / 1000.0; }

    MetricsEvent event(std::string id, std::int64_t ts) { return {std::move(id), "e", ts, {}}; }
    // Ids start again at id0 on each call, so a second call works only once the earlier events
    // have left the queue; a duplicate would be refused and fail the assertion.
    void queue(int count) {
        for (int i = 0; i < count; ++i) ASSERT_TRUE(client->outbox().append(event("id" + std::to_string(i), loop.epochMillis()), now()));
    }
    std::size_t queued() { return client->outbox().all(now()).size(); }

    // Starts one flush and returns what it reported once the request was answered.
    std::optional<int> flush(bool force, std::optional<int> status) {
        std::optional<int> accepted;
        // Comparing the request count shows whether this flush really sent something. A flush that
        // declines reports 0 at once, and then there is no request to answer.
        const auto before = http.requestCount();
        client->flush(force, [&](int n) { accepted = n; });
        if (http.requestCount() > before && status) {
            http.respond(http.requestCount() - 1, *status, "");
            loop.runPending();
        }
        return accepted;
    }
};

TEST_F(MetricsTest, TurningReportingOffDropsQueueReplacesIdAndTellsObservers) {
    NotificationCenter center;
    int told = 0;
    auto subscription = center.observe(MetricsPreferences::didChangeNotification, [&] { ++told; });
    EXPECT_TRUE(MetricsPreferences::isEnabled(defaults));
    const std::string id = MetricsPreferences::anonymousId(defaults);
    queue(3);
    MetricsPreferences::setEnabled(defaults, false, &center);
    EXPECT_FALSE(MetricsPreferences::isEnabled(defaults));
    EXPECT_FALSE(defaults.contains(MetricsPreferences::outboxKey));
    const std::string replaced = MetricsPreferences::anonymousId(defaults);
    EXPECT_NE(replaced, id);
    EXPECT_TRUE(replaced.starts_with("anon-"));
    EXPECT_EQ(told, 1);

    client->track("app_active", {}, true);
    EXPECT_EQ(queued(), 0u);
    // These events go straight into the outbox, past track and its check of the setting. The flush
    // must therefore check it too: it reports 0, sends nothing and empties the queue.
    queue(2);
    EXPECT_EQ(flush(true, 200), 0);
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(MetricsTest, ShortStoredIdsAreReplaced) {
    // The boundary lies between 7 and 8 characters: "anon-12" is replaced, "anon-123" is kept.
    defaults.setString(MetricsPreferences::anonIdKey, "anon-12");
    EXPECT_NE(MetricsPreferences::anonymousId(defaults), "anon-12");
    defaults.setString(MetricsPreferences::anonIdKey, "anon-123");
    EXPECT_EQ(MetricsPreferences::anonymousId(defaults), "anon-123");
}

TEST_F(MetricsTest, QueueIsCappedDeduplicatedAndAged) {
    auto& outbox = client->outbox();
    queue(200);
    // The queue is full at 200, so the 201st event pushes out the oldest, id0, and id1 becomes the
    // first.
    ASSERT_TRUE(outbox.append(event("newest", loop.epochMillis()), now()));
    auto all = outbox.all(now());
    EXPECT_EQ(all.size(), 200u);
    EXPECT_EQ(all.front().id, "id1");
    EXPECT_FALSE(outbox.append(event("newest", loop.epochMillis()), now()));
    // An event with an empty name is refused, even with a new id.
    EXPECT_FALSE(outbox.append(MetricsEvent{"x", "", loop.epochMillis(), {}}, now()));

    outbox.clear();
    // The age limit is inclusive: an event of exactly the maximum age is accepted, one a
    // millisecond older is not.
    const std::int64_t edge = loop.epochMillis() - MetricsOutbox::maxAgeMillis;
    EXPECT_TRUE(outbox.append(event("edge", edge), now()));
    EXPECT_FALSE(outbox.append(event("older", edge - 1), now()));
    EXPECT_TRUE(outbox.append(event("future", loop.epochMillis() + kDayMillis), now()));
    // Plainly subtracting this timestamp from the current time would overflow, so the age check
    // has to cope with the extreme value and still refuse it.
    EXPECT_FALSE(outbox.append(event("ancient", std::numeric_limits<std::int64_t>::min()), now()));
    // One millisecond later the edge event is past the limit. Age is checked on reading as well as
    // on adding, so only the future event remains.
    loop.advance(0.001);
    all = outbox.all(now());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().id, "future");
}

TEST_F(MetricsTest, UnreadableQueueIsEmptyAndIsOverwritten) {
    // The stored value is an object where a list is expected. It reads as an empty queue, and the
    // next append replaces it.
    defaults.set(MetricsPreferences::outboxKey, json{{"not", "a list"}});
    EXPECT_EQ(queued(), 0u);
    queue(1);
    EXPECT_EQ(queued(), 1u);
}

TEST_F(MetricsTest, OneSendPostsTheFirst32AndTheAnswerDecidesWhatStays) {
    queue(40);
    // A 500 keeps the whole batch for another try.
    EXPECT_EQ(flush(true, 500), 0);
    EXPECT_EQ(queued(), 40u);

    const HttpRequest& request = http.lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The base was given with the path /root/, which is dropped: only its origin is used.
    EXPECT_EQ(request.url, "https://m.example.test/v1/m");
    EXPECT_EQ(request.timeoutSeconds, 10);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_FALSE(request.header("Authorization").has_value());
    const json body = json::parse(*request.body);
    EXPECT_EQ(body.at("distinctId"), MetricsPreferences::anonymousId(defaults));
    ASSERT_EQ(body.at("events").size(), 32u);
    // The event's id is absent from what is sent; it serves the queue alone.
    EXPECT_EQ(body.at("events")[0], (json{{"event", "e"}, {"ts", loop.epochMillis()}, {"props", json::object()}}));

    std::optional<int> failed;
    client->flush(true, [&](int n) { failed = n; });
    http.fail(http.requestCount() - 1, {HttpFailure::Kind::connectionFailed, "x"});
    loop.runPending();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(queued(), 40u);

    // Success removes just the 32 events that were sent: 40 less 32 leaves 8, starting at id32.
    EXPECT_EQ(flush(true, 204), 32);
    EXPECT_EQ(queued(), 8u);
    EXPECT_EQ(client->outbox().all(now()).front().id, "id32");
    // A 400 also reports 0 accepted, but unlike a 500 it drops the batch, so refused events are
    // not sent over and over.
    EXPECT_EQ(flush(true, 400), 0);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(MetricsTest, UnforcedSendsAreSpacedTenSecondsAndOneIsInFlightAtATime) {
    queue(5);
    std::optional<int> first;
    client->flush(false, [&](int n) { first = n; });
    EXPECT_EQ(http.requestCount(), 1u);
    // Force skips the spacing, not the rule of one request at a time.
    EXPECT_EQ(flush(true, 200), 0);  // one in flight already
    EXPECT_EQ(http.requestCount(), 1u);
    http.respond(0, 500);
    loop.runPending();

    loop.advance(5);
    EXPECT_EQ(flush(false, 200), 0);
    EXPECT_EQ(http.requestCount(), 1u);
    // The five events survived the 500, so all of them go out now. This send also restarts the
    // spacing.
    EXPECT_EQ(flush(true, 200), 5);  // forced: at once
    EXPECT_EQ(http.requestCount(), 2u);

    queue(3);
    // Spacing counts from the forced send: 9.9 s is too early and 10.1 s is enough. Counted from
    // the first send, 14.9 s would already have passed and the first of these two flushes would
    // have gone out.
    loop.advance(9.9);
    EXPECT_EQ(flush(false, 200), 0);
    loop.advance(0.2);
    EXPECT_EQ(flush(false, 200), 3);
}

TEST_F(MetricsTest, WithoutBaseURLNothingIsSent) {
    base.reset();
    queue(3);
    EXPECT_EQ(flush(true, 200), 0);
    EXPECT_EQ(http.requestCount(), 0u);
    // Without a server the events wait in the queue, whereas turning reporting off discards them.
    EXPECT_EQ(queued(), 3u);
}

TEST_F(MetricsTest, TrackingAddsPlatformAndVersionAndSendsAtTheThreshold) {
    // The caller's own platform wins over the client's "mac", which is filled in only when the
    // property is absent, as the second half shows.
    client->track("custom", {{"platform", MetricsValue("watch")}, {"n", MetricsValue(std::int64_t{3})}}, false);
    auto events = client->outbox().all(now());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].props.at("platform"), MetricsValue("watch"));
    EXPECT_EQ(events[0].props.at("app_version"), MetricsValue("1.2.3"));
    EXPECT_EQ(events[0].ts, loop.epochMillis());
    EXPECT_EQ(events[0].id.size(), 36u);

    appVersion.clear();
    client = make();
    // The new client shares the same defaults and so still sees the earlier event. Clearing it
    // makes the count to the threshold start from zero: nine events stay put and the tenth sends.
    client->outbox().clear();
    for (int i = 0; i < 9; ++i) client->track("e", {}, false);
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 0u);
    EXPECT_FALSE(client->outbox().all(now()).front().props.contains("app_version"));
    EXPECT_EQ(client->outbox().all(now()).front().props.at("platform"), MetricsValue("mac"));
    client->track("e", {}, false);
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 1u);
}

TEST_F(MetricsTest, OnboardingSkipForcesASendAndViewWaits) {
    client->trackOnboardingStep("unbox", "view", false);
    loop.runPending();
    EXPECT_EQ(http.requestCount(), 0u);
    client->trackOnboardingStep("pet", "skip", true);
    loop.runPending();
    ASSERT_EQ(http.requestCount(), 1u);
    const json body = json::parse(*http.lastRequest().body);
    // The skip sends the waiting view along with it, in the order they were tracked.
    EXPECT_EQ(body.at("events").size(), 2u);
    EXPECT_EQ(body.at("events")[1].at("props").at("replay"), true);
}

TEST_F(MetricsTest, AppActiveOncePerCalendarDay) {
    client->trackAppActive();
    client->trackAppActive();
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(client->outbox().all(now()).front().props.at("day_bucket"), MetricsValue("d0"));
    // The calendar is fixed to UTC, so moving the clock by a full day gives a new calendar day
    // whatever the machine's time zone.
    loop.setEpochMillis(loop.epochMillis() + kDayMillis);
    client->trackAppActive();
    EXPECT_EQ(queued(), 2u);
}

TEST_F(MetricsTest, OnceFlagsHoldAcrossCalls) {
    // An empty storefront and an unknown has_airpods are left out rather than sent as blanks. The
    // second call adds nothing, although its arguments differ.
    client->trackFirstOpen(std::string(), "zh_CN", "none", true, std::nullopt);
    client->trackFirstOpen(std::nullopt, "zh_CN", "none", std::nullopt, std::nullopt);
    client->trackAhaReached("idle_break");
    client->trackAhaReached("together");
    const auto events = client->outbox().all(now());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "app_first_open");
    EXPECT_FALSE(events[0].props.contains("storefront"));
    EXPECT_EQ(events[0].props.at("has_watch"), MetricsValue(true));
    EXPECT_FALSE(events[0].props.contains("has_airpods"));
    // The clock has not moved since the first open, so the 24 hours cannot have passed.
    EXPECT_EQ(events[1].props.at("within_24h"), MetricsValue(true));
}

TEST_F(MetricsTest, DayAndDurationBuckets) {
    const double firstOpen = MetricsPreferences::firstOpenDate(defaults, now());
    // Partial days round down, so 3.99 still counts as day 3 and 4 opens the next bucket. A clock
    // set back gives d0, and a huge span must land in the last bucket without overflowing.
    const std::vector<std::pair<double, std::string>> days{
        {0.9, "d0"}, {1, "d1_3"}, {3, "d1_3"}, {3.99, "d1_3"}, {4, "d4_7"}, {7, "d4_7"},
        {8, "d8_30"}, {30, "d8_30"}, {31, "d31_plus"}, {-2, "d0"}, {1e300, "d31_plus"}};
    for (const auto& [elapsed, bucket] : days) EXPECT_EQ(client->dayBucket(firstOpen + elapsed * 86400), bucket) << elapsed;
    // Each bucket includes its lower bound: 59.9 is in the first, 60 in the second. Negative and
    // NaN durations fall into the first.
    const std::vector<std::pair<double, std::string>> durations{
        {59.9, "s0_60"}, {60, "s60_180"}, {179.9, "s60_180"}, {180, "s180_600"},
        {599.9, "s180_600"}, {600, "s600_plus"}, {-5, "s0_60"}, {std::nan(""), "s0_60"}};
    for (const auto& [seconds, bucket] : durations) EXPECT_EQ(MetricsClient::durationBucket(seconds), bucket) << seconds;
}

TEST(MetricsValueJson, ReadsBoolThenIntegerThenNumberThenString) {
    EXPECT_EQ(json::parse("true").get<MetricsValue>(), MetricsValue(true));
    // The integer must be tried before the general number, or 7 would be read as 7.0, and the two
    // kinds do not compare equal, as the last check shows.
    EXPECT_EQ(json::parse("7").get<MetricsValue>(), MetricsValue(std::int64_t{7}));
    EXPECT_EQ(json::parse("7.5").get<MetricsValue>(), MetricsValue(7.5));
    EXPECT_EQ(json::parse("\"7\"").get<MetricsValue>(), MetricsValue("7"));
    EXPECT_THROW(json::parse("null").get<MetricsValue>(), std::exception);
    EXPECT_NE(MetricsValue(std::nan("")), MetricsValue(std::nan("")));
    EXPECT_NE(MetricsValue(std::int64_t{1}), MetricsValue(1.0));
}

}  // namespace
}  // namespace nappaw
