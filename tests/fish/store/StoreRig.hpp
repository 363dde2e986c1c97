/*
 * Puts a real MacFishStore on top of in-memory defaults, secrets, transport and network state,
 * with time that moves when the test says so. A test fills routes, may add an identity, calls
 * make() and then settle(), and reads the outcome from the store, from sent() or from the recorded
 * metrics. A request is matched against routes at the moment it is answered, so a route can be
 * added or replaced between two steps. The services handed to the store point back into the
 * fixture, so the fixture has to outlive it.
 */
#pragma once
// The fish store over memory suites, the fake transport and keyring, and virtual time.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "fish/MacFishStore.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/FakeNetworkPath.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::testing {

inline constexpr std::int64_t kNoon = 1'765'022'400'000;  // 2025-12-06 12:00 UTC
// The same instant as kNoon, divided by 1000 for interfaces that count in seconds.
inline constexpr double kNoonSeconds = 1'765'022'400.0;
// Milliseconds, like kNoon, so kNoon + kHour is 13:00 UTC on the same day.
inline constexpr std::int64_t kHour = 3'600'000;
inline constexpr std::int64_t kDay = 86'400'000;

class CountingTimelineCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return true; }
    // The argument is ignored, so reloads is one total over whatever was asked for.
    void reloadTimelines(std::string_view) override { ++reloads; }
    int reloads = 0;
};

class StoreRig : public ::testing::Test {
protected:
    using Answer = FakeHttpTransport::Answer;
    using Route = std::function<std::optional<Answer>(const HttpRequest&)>;

    StoreRig() {
        http.setResponder([this](const HttpRequest& request) -> std::optional<Answer> {
            const std::string path = pathOf(request.url);
            const auto found = routes.find(request.method + " " + path);
            if (found == routes.end()) return Answer(HttpResponse{404, {}, R"({"error":"not_found"})"});
            return found->second(request);
        });
    }

    // Expects an absolute URL with a path: the search for the slash starts three characters after
    // the scheme's end, past "://", so host and port are skipped together. With no slash after the
    // host, substr throws.
    static std::string pathOf(const std::string& url) {
        const auto scheme = url.find("://");
        const auto slash = url.find('/', scheme + 3);
        const auto query = url.find('?', slash);
        return url.substr(slash, query == std::string::npos ? std::string::npos : query - slash);
    }
    // Status and body are captured by copy, so one route can answer repeated requests and outlive
    // the arguments.
    static Route reply(int status, std::string body) {
        return [status, body](const HttpRequest&) -> std::optional<Answer> {
            return Answer(HttpResponse{status, {}, body});
        };
    }
    static Route failTransport() {
        return [](const HttpRequest&) -> std::optional<Answer> {
            return Answer(std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "refused"}));
        };
    }
    // Hands back neither a response nor a failure, the third result a Route can give the
    // transport.
    static Route pending() {
        return [](const HttpRequest&) -> std::optional<Answer> { return std::nullopt; };
    }

    // Can be called more than once, as addIdentity() does for the server config, since the results
    // share the fixture's state. The callbacks read that state when they run: flipping
    // cloudSyncPaused after make() still reaches the store. UUIDs count up from UUID-1, which
    // keeps request contents predictable.
    MacFishStore::Services services() {
        return MacFishStore::Services{
            .runLoop = runLoop,
            .suites = suites,
            .appGroupNameConfigured = true,
            .networkPath = &path,
            .secrets = &secrets,
            .keychainAccessGroup = std::nullopt,
            .http = &http,
            .productionConfig = [] { return FriendsConfig{ServerURL::parse("https://fish.example.com:8443"), "production"}; },
            .isCloudSyncPaused = [this] { return cloudSyncPaused; },
            .widgetReloads = &reloads,
            .trackAhaReached = [this](std::string_view aha) { metrics.emplace_back(aha); },
            .resolveSkinID = [](std::string_view id) { return "resolved:" + std::string(id); },
            .calendar = utc,
            .makeUUID = [this] { return "UUID-" + std::to_string(++uuids); },
        };
    }
    // A second call acts like a relaunch over the same defaults and secrets. The old store is
    // destroyed after the new one is built, and references to it then dangle.
    MacFishStore& make() {
        store = std::make_unique<MacFishStore>(services());
        return *store;
    }
    // An account identity in the keyring, registered with the server unless told otherwise.
    FriendsIdentity addIdentity(bool registered = true) {
        FriendsIdentity identity = *FriendsIdentity::generate();
        EXPECT_TRUE(identity.save(secrets, IdentityLocation::account(std::nullopt)));
        if (registered) {
            // The registration flag is stored under a key made from the server config and the key
            // ID, so it has to use the very config that make() passes on.
            const auto config = services().productionConfig();
            standard.setBool(MacFishStore::registrationKey(config, PelkoAuthSigner::account(identity).keyID()), true);
        }
        return identity;
    }
    // Requests sent to a route ("POST /v1/fish/report").
    std::vector<HttpRequest> sent(const std::string& route) const {
        // Copies in sending order. The query is cut off for the comparison, so route must not
        // contain one, but the returned requests keep their full url.
        std::vector<HttpRequest> out;
        for (std::size_t i = 0; i < http.requestCount(); ++i) {
            const auto& request = http.request(i);
            if (request.method + " " + pathOf(request.url) == route) out.push_back(request);
        }
        return out;
    }
    // For requests that carry a body; text that is not JSON throws.
    static nlohmann::json bodyOf(const HttpRequest& request) { return nlohmann::json::parse(*request.body); }

    void settle() { runLoop.runPending(); }

    // The order of these members matters: http takes runLoop, suites takes standard, and reloads
    // takes suites, runLoop and center, so the things they refer to are declared first.
    ManualRunLoop runLoop{1000.0, kNoon};
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    FakeHttpTransport http{runLoop};
    MemorySecretStore secrets;
    FakeNetworkPath path;
    CountingTimelineCenter center;
    WidgetReloadCoordinator reloads{suites, runLoop, center};
    Calendar utc = Calendar::fixed("UTC0");
    std::map<std::string, Route> routes;
    std::vector<std::string> metrics;
    bool cloudSyncPaused = false;
    int uuids = 0;
    // Declared last and so destroyed first, while the services it points to still exist.
    std::unique_ptr<MacFishStore> store;
};

}  // namespace nappaw::testing
