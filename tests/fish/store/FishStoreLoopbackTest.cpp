// The fish store over real HTTP: Qt Network against the loopback server, which checks
// every signature on its own.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "base/Defaults.hpp"
#include "fish/MacFishStore.hpp"
#include "linux/QtHttpTransport.hpp"
#include "linux/QtRunLoop.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "support/LoopbackServer.hpp"
#include "wellness/AppGroupSuite.hpp"

namespace nappaw {
namespace {

using nlohmann::json;
using testing::LoopbackServer;
using Reply = LoopbackServer::Reply;

// Its balance of 12 differs from the 3 in the report's answer, which lets a test tell which of the
// two was applied last. The empty catalog is deliberate input for the check on the cached one.
constexpr const char* kState =
    R"({"wallet":{"earned":12,"spendable":12},"today":{"day":"2025-12-06","awarded":1,"cap":8},"owned":["char.a"],"rules":2,"catalog":[],"events":[]})";

// Runs a real store against a server on the same machine. Requests leave through Qt's network
// stack, are recorded by the server with its verdict on their signature, and come back through the
// Qt event loop. Tests prepare replies first, build the store with make, then wait for a callback.
class FishStoreLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application has to exist before the run loop and the transport are created, since
        // Qt's event handling depends on it.
        testing::ensureQtApplication();
        runLoop = std::make_unique<QtRunLoop>();
        transport = std::make_unique<QtHttpTransport>(*runLoop);
        server = std::make_unique<LoopbackServer>();
    }

    MacFishStore& make() {
        // The store gets references and raw pointers to the fixture's members, so it owns none of
        // them. The server address is read inside the lambda, whenever the store asks for its
        // configuration.
        store = std::make_unique<MacFishStore>(MacFishStore::Services{
            .runLoop = *runLoop,
            .suites = suites,
            .appGroupNameConfigured = true,
            .secrets = &secrets,
            .http = transport.get(),
            .productionConfig = [this] { return FriendsConfig{ServerURL::parse(server->baseURL()), "production"}; },
            .calendar = Calendar::fixed("UTC0"),
        });
        return *store;
    }
    // An identity in the keyring that the server knows.
    void addRegisteredIdentity() {
        // Three places have to agree before a signed request is accepted without a registration:
        // the keyring holds the identity, the server trusts its public key, and the defaults mark
        // that key as registered for this server.
        const FriendsIdentity identity = *FriendsIdentity::generate();
        ASSERT_TRUE(identity.save(secrets, IdentityLocation::account(std::nullopt)));
        server->trustKey(identity.signing.rawPublicKey());
        const FriendsConfig config{ServerURL::parse(server->baseURL()), "production"};
        // The flag's name is derived from configuration and key id, so it must be built from the
        // same base URL and environment that make hands to the store. With a different name the
        // store would register first.
        standard.setBool(MacFishStore::registrationKey(config, PelkoAuthSigner::account(identity).keyID()), true);
    }
    void waitFor(const std::function<bool()>& condition) {
        // Replies are delivered by the event loop, so a plain loop on the condition would never
        // see it become true.
        ASSERT_TRUE(testing::runEventLoopUntil(condition)) << "timed out";
    }
    std::vector<LoopbackServer::Request> requestsTo(const std::string& path) const {
        std::vector<LoopbackServer::Request> out;
        for (const auto& request : server->requests()) {
            // Matches by prefix. The question mark in "/v1/fish?" is what keeps the report and
            // spend requests out of the count of fetches.
            if (request.target.rfind(path, 0) == 0) out.push_back(request);
        }
        return out;
    }

    // Destruction runs in reverse order, so the store goes first, while the transport, keyring and
    // suites it points to are still there.
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    MemorySecretStore secrets;
    std::unique_ptr<QtRunLoop> runLoop;
    std::unique_ptr<QtHttpTransport> transport;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<MacFishStore> store;
};

TEST_F(FishStoreLoopbackTest, ReportsQueuedFactsAndSettlingFetch) {
    addRegisteredIdentity();
    FishFact fact;
    fact.id = "F-1";
    fact.at = runLoop->epochMillis() - 1000;
    // Saved directly and not through enqueue, whose sleep window would make the result depend on
    // the hour at which the test is run.
    FishOutbox::forSuites(suites, true).save({fact});
    server->on("POST", "/v1/fish/report",
               Reply::json(200, R"({"ack":["F-1"],"dropped":[],"wallet":{"earned":3},"today":{"day":"x","awarded":1}})"));
    server->on("GET", "/v1/fish", Reply::json(200, kState));
    auto& fish = make();
    bool synced = false;
    // The first argument asks for the queued facts to be reported, the second for a settling
    // fetch. The callback comes after both have been answered.
    fish.sync(true, true, [&] { synced = true; });
    waitFor([&] { return synced; });

    ASSERT_EQ(requestsTo("/v1/fish/report").size(), 1u);
    const auto report = requestsTo("/v1/fish/report")[0];
    EXPECT_TRUE(report.signatureValid);
    EXPECT_EQ(json::parse(report.body)["facts"][0]["id"], "F-1");
    // The report's ack names F-1, and that is what takes it out of the queue.
    EXPECT_TRUE(fish.outbox().load(runLoop->epochMillis()).empty());
    ASSERT_EQ(requestsTo("/v1/fish?").size(), 1u);
    EXPECT_EQ(requestsTo("/v1/fish?")[0].target, "/v1/fish?settle=1");
    // The fetch comes after the report, so its 12 replaces the earlier 3. With the queue empty no
    // local fact is added on top.
    EXPECT_EQ(fish.displayBalance().value(), 12);
    EXPECT_TRUE(fish.owns("char.a"));
    EXPECT_EQ(fish.catalog().value(), FishCatalogItem::defaultCatalog()) << "an empty catalog keeps the cached one";
    EXPECT_FALSE(fish.isOffline().value());
}

TEST_F(FishStoreLoopbackTest, SpendRepeatsTheRequestIdAfterAnOfflineAnswer) {
    addRegisteredIdentity();
    server->on("POST", "/v1/fish/spend",
               Reply::json(200, R"({"ok":true,"item":"furn.mac.box","wallet":{"earned":1,"spendable":1}})"));
    auto& fish = make();
    const FishCatalogItem item{"furn.mac.box", "furniture", 30, true, "mac", std::nullopt};

    // The first attempt fails at the connection, so the server records no request for it. That is
    // why one spend request is expected at the end and not two.
    server->setAcceptingConnections(false);
    std::optional<FishSpendOutcome> first;
    fish.spend(item, [&](FishSpendOutcome outcome) { first = outcome; });
    waitFor([&] { return first.has_value(); });
    EXPECT_EQ(first->kind, FishSpendOutcome::Case::offline);
    EXPECT_TRUE(fish.isOffline().value());
    ASSERT_TRUE(fish.spendRequestTracker().pendingByItem().contains("furn.mac.box"));
    // Copied now because a successful second attempt may clear the pending entry.
    const std::string requestId = fish.spendRequestTracker().pendingByItem().at("furn.mac.box").requestId;

    server->setAcceptingConnections(true);
    std::optional<FishSpendOutcome> second;
    fish.spend(item, [&](FishSpendOutcome outcome) { second = outcome; });
    waitFor([&] { return second.has_value(); });
    EXPECT_EQ(second->kind, FishSpendOutcome::Case::succeeded);
    ASSERT_EQ(requestsTo("/v1/fish/spend").size(), 1u);
    EXPECT_TRUE(requestsTo("/v1/fish/spend")[0].signatureValid);
    // Both attempts stand for one purchase, so the retry has to carry the id made for the first
    // one. A new id would make it look like a second purchase.
    EXPECT_EQ(json::parse(requestsTo("/v1/fish/spend")[0].body)["requestId"], requestId);
    // The answer has no owned list, so the store adds the bought item itself.
    EXPECT_TRUE(fish.owns("furn.mac.box"));
    EXPECT_EQ(fish.displayBalance().value(), 1);
}

TEST_F(FishStoreLoopbackTest, RegistersANewAccountOncePerKey) {
    // Reads the key from the same keyring as the store, which works because the store saves its
    // new identity before registering it. Otherwise the key would stay untrusted and the
    // signatures of both fetches would fail.
    server->on("POST", "/v1/identities", [this](const LoopbackServer::Request&) {
        // The server knows the key from now on.
        if (auto identity = FriendsIdentity::load(secrets, IdentityLocation::account(std::nullopt))) {
            server->trustKey(identity->signing.rawPublicKey());
        }
        return Reply::json(200, R"({"id":"acct"})");
    });
    server->on("GET", "/v1/fish", Reply::json(200, kState));
    auto& fish = make();
    bool first = false, second = false;
    // A settling sync is allowed to create an account when none exists, even without facts to
    // report.
    fish.sync(false, true, [&] { first = true; });
    waitFor([&] { return first; });
    fish.sync(false, true, [&] { second = true; });
    waitFor([&] { return second; });

    ASSERT_EQ(requestsTo("/v1/identities").size(), 1u);
    EXPECT_TRUE(requestsTo("/v1/identities")[0].signatureValid);
    // No pet name is stored in this test, so the nickname is built on the default name.
    EXPECT_EQ(json::parse(requestsTo("/v1/identities")[0].body)["nickname"], "77的家人");
    const auto fetches = requestsTo("/v1/fish?");
    // The second sync skips the registration but still fetches, giving one registration and two
    // fetches.
    ASSERT_EQ(fetches.size(), 2u);
    for (const auto& fetch : fetches) EXPECT_TRUE(fetch.signatureValid);
    EXPECT_EQ(standard.boolValue(MacFishStore::kStandaloneIdentityKey), true);
}

}  // namespace
}  // namespace nappaw
