// Signer, identity, inbox, reminder and push tests of the presence store.
#include "StoreFixture.hpp"

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "presence/lan/PresenceLANPeer.hpp"
#include "presence/store/MacFriendsInboxFallback.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"
#include "wellness/ReminderSettings.hpp"

namespace nappaw::store_testing {
namespace {

// Two separate slots in the same secrets store. The account slot holds the key the store links
// with. The pending slot holds an identity still waiting to be merged, so one test can fill both
// and check which of them survives.
const IdentityLocation kAccount = IdentityLocation::account(std::nullopt);
const IdentityLocation kPending{std::string(IdentityLocation::pendingMergeService), std::nullopt, "production"};

// The helpers write keys straight into the fixture's `secrets`, which the store reads for itself,
// so a key may be stored before or after make(). The usual order is keys and flags, make(),
// answerAll(), then refresh().
class StoreSyncTest : public StoreFixture {
protected:
    // A stopped LAN peer's last step waits on the run loop: run it while the fakes live.
    ~StoreSyncTest() override {
        // Resetting the store queues the step mentioned above, so it has to precede runPending().
        // The base fixture's members are destroyed after this body, which keeps the run loop and
        // the fakes valid for both calls.
        store.reset();
        runLoop.runPending();
    }
    // Each call generates a new key pair, so a second call for the same location replaces the
    // identity there with a different one. The returned copy lets a test work out the key id it
    // expects.
    FriendsIdentity storeIdentity(const IdentityLocation& location) {
        auto identity = FriendsIdentity::generate();
        EXPECT_TRUE(identity.has_value());
        EXPECT_TRUE(identity->save(secrets, location).has_value());
        return *identity;
    }
    // The signing key is new on each call while the device id stays fixed. The owner is what the
    // signer tests vary: with an empty owner the key is stored but not chosen as signer.
    PelkoDeviceKey storeDeviceKey(std::optional<std::string> owner) {
        auto signing = Ed25519::PrivateKey::generate();
        EXPECT_TRUE(signing.has_value());
        PelkoDeviceKey key{*signing, "dev-phone-paired", std::move(owner)};
        EXPECT_TRUE(PelkoDeviceKeyStore{}.save(secrets, key).has_value());
        return key;
    }
    static std::string keyID(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }

    // Every request is answered at once with `status` (the store then runs to its end).
    void answerAll(int status, std::string body = "{}") {
        // The lambda holds copies of `status` and `body`, because it answers requests long after
        // this call has returned. A test that sets no responder keeps its requests pending and can
        // answer them one by one.
        transport.setResponder([status, body](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
            return FakeHttpTransport::Answer(HttpResponse{status, {}, body});
        });
    }
    // Returns copies of the matching requests, in sending order, from the transport's whole log.
    // Tests that look at one action therefore take the count beforehand and compare the
    // difference.
    std::vector<HttpRequest> requestsTo(std::string_view method, std::string_view path) const {
        std::vector<HttpRequest> out;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) {
            const HttpRequest& r = transport.request(i);
            // Matching on the end of the URL keeps neighbouring paths apart: "/v1/me" does not
            // match ".../v1/me/reminders". A URL with a query string would not match a bare path
            // either, which is why the inbox fetches are counted by another helper.
            if (r.method == method && r.url.ends_with(path)) out.push_back(r);
        }
        return out;
    }
    // The callback writes to a local by reference, so settle() has to run it before this returns.
    // The check on `done` also holds for refreshes that link nothing, such as a paused one: the
    // callback is still due.
    void refresh(bool force = false) {
        bool done = false;
        store->refreshIdentityLink(force, [&] { done = true; });
        settle();
        EXPECT_TRUE(done);
    }
    // These three look in `secrets` and not at the store, so they still answer after a disconnect
    // or once the store is gone.
    bool accountKeyStored() { return FriendsIdentity::load(secrets, kAccount).has_value(); }
    bool pendingStored() { return FriendsIdentity::load(secrets, kPending).has_value(); }
    bool deviceKeyStored() { return PelkoDeviceKeyStore{}.load(secrets).has_value(); }
};

// ---- signer choice and the cloud-sync switch

TEST_F(StoreSyncTest, SignerChoiceFollowsTheDeviceKeysOwner) {
    // One row per mix of stored keys. `holdsAccount` is listed apart from `signer` because the two
    // can differ: with a foreign owned key the account identity is still in the secrets, yet the
    // store must report that it holds none.
    struct Case {
        const char* name;
        bool identity;
        std::optional<std::string> owner;  // none: no device key; "" an empty owner
        bool ownerIsIdentity;
        std::optional<PelkoAuthSigner::Kind> signer;
        bool holdsAccount;
    };
    const Case cases[] = {
        {"nothing stored", false, std::nullopt, false, std::nullopt, false},
        {"identity only", true, std::nullopt, false, PelkoAuthSigner::Kind::account, true},
        {"ownerless key beside the identity", true, std::string(), false, PelkoAuthSigner::Kind::account, true},
        {"ownerless key alone", false, std::string(), false, std::nullopt, false},
        {"owned key alone", false, std::string("acct-x"), false, PelkoAuthSigner::Kind::device, false},
        {"owned key, foreign identity", true, std::string("acct-x"), false, PelkoAuthSigner::Kind::device, false},
        {"owned key issued by this identity", true, std::string("self"), true, PelkoAuthSigner::Kind::device, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The secrets outlive a row, so both slots are emptied first. Otherwise the device key of
        // one row would decide the signer of the next.
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(secrets, kAccount);
        std::optional<FriendsIdentity> identity;
        if (c.identity) identity = storeIdentity(kAccount);
        // The identity's key id is not known when the table is built, so a row with
        // `ownerIsIdentity` has its "self" text replaced here by the real id. Such a row must also
        // set `identity`, as the optional is dereferenced.
        if (c.owner) storeDeviceKey(c.ownerIsIdentity ? keyID(*identity) : *c.owner);
        // One store serves all the rows. That makes the test show as well that the signer is
        // chosen from the keys present at the time of the call, not from those found at
        // construction.
        if (!store) make();
        auto signer = store->makeSigner(store->productionConfig());
        ASSERT_EQ(signer.has_value(), c.signer.has_value());
        if (signer) {
            EXPECT_EQ(signer->kind(), *c.signer);
        }
        EXPECT_EQ(store->hasSigner(), c.signer.has_value());
        EXPECT_EQ(store->holdsAccountIdentity(), c.holdsAccount);
    }
}

// The stored pause flag counts only together with a key that could sign. With the flag set and no
// key there is nothing to pause or resume.
TEST_F(StoreSyncTest, APauseWithoutAnyKeyReadsAsNotPaused) {
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    make();
    EXPECT_FALSE(store->isCloudSyncPaused());
    EXPECT_FALSE(store->canResumeCloudSync());
    EXPECT_FALSE(store->hasSigner());
    EXPECT_FALSE(store->holdsAccountIdentity());

    // The flag is not written again and the store is not rebuilt: storing a key is enough to turn
    // the same flag into a real pause.
    storeIdentity(kAccount);
    EXPECT_TRUE(store->isCloudSyncPaused());
    EXPECT_TRUE(store->canResumeCloudSync());
}

TEST_F(StoreSyncTest, ResumingRelinksAndSkipsAnOfflineWallet) {
    storeIdentity(kAccount);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    int walletSyncs = 0;
    bool offline = true;
    // `customize` edits the services that make() hands to the store, so it has to be set first.
    // `offline` is captured by reference, which lets the test switch it later on the running
    // store.
    customize = [&](MacPresenceStore::Services& s) {
        s.fishIsOffline = [&] { return offline; };
        s.fishSync = [&](bool, bool, std::function<void()> done) {
            ++walletSyncs;
            done();
        };
    };
    make();
    // Linking is local work: the identity becomes active below although the server answers
    // everything with 500.
    answerAll(500);
    refresh();
    EXPECT_FALSE(store->activeIdentityID().has_value());

    bool done = false;
    store->resumeCloudSync([&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(store->isCloudSyncPaused());
    EXPECT_TRUE(store->activeIdentityID().has_value());
    // The relink went through, but the wallet sync was skipped because `fishIsOffline` returned
    // true at that moment.
    EXPECT_EQ(walletSyncs, 0);

    offline = false;
    // This second resume finds no pause to lift and still runs the wallet sync, now that the
    // wallet is online. It also shows that an empty callback is accepted.
    store->resumeCloudSync({});
    settle();
    EXPECT_EQ(walletSyncs, 1);
}

// ---- identity activation, refresh and disconnect

TEST_F(StoreSyncTest, AccountIdentityWiresRelayLanPeerAndInbox) {
    // For an account key the active id is the id of its public signing key, which is why the
    // expected value can be computed from the stored identity.
    const FriendsIdentity identity = storeIdentity(kAccount);
    make();
    answerAll(500);
    refresh();
    EXPECT_EQ(store->activeIdentityID(), keyID(identity));
    ASSERT_NE(coordinator().relay, nullptr);
    EXPECT_EQ(coordinator().relay->signer().kind(), PelkoAuthSigner::Kind::account);
    ASSERT_NE(store->lanPeer(), nullptr);
    EXPECT_EQ(store->lanPeer()->localDeviceId(), kLocalId);
    EXPECT_TRUE(static_cast<bool>(coordinator().lanBroadcaster));
    EXPECT_TRUE(store->friendsInboxFallback().isStarted());
    // Counts as paired without any other device because the standalone flag is not set; the
    // standalone test below covers the opposite.
    EXPECT_TRUE(store->isCloudPaired().value());

    // The same key again rewires nothing.
    const auto* relay = coordinator().relay.get();
    // Comparing addresses shows that the very same objects are still in place. An equal but
    // rebuilt relay or peer would fail here.
    const auto* peer = store->lanPeer().get();
    refresh();
    EXPECT_EQ(coordinator().relay.get(), relay);
    EXPECT_EQ(store->lanPeer().get(), peer);
}

TEST_F(StoreSyncTest, AnotherAccountKeyReplacesTheLanPeer) {
    const FriendsIdentity first = storeIdentity(kAccount);
    make();
    answerAll(500);
    refresh();
    // Keeping the old peer alive lets the test ask it for its port after the switch, and rules out
    // that the new peer is given the same address.
    const auto oldPeer = store->lanPeer();
    ASSERT_NE(oldPeer, nullptr);
    // Same slot, new key: the stored identity changes under a linked store, and the next refresh
    // has to notice it by the key id.
    const FriendsIdentity second = storeIdentity(kAccount);
    refresh();
    EXPECT_EQ(store->activeIdentityID(), keyID(second));
    ASSERT_NE(store->lanPeer(), nullptr);
    EXPECT_NE(store->lanPeer(), oldPeer);
    // Dropping the pointer would not be enough: the replaced peer must also have stopped
    // listening, or two peers would answer for this computer.
    EXPECT_FALSE(oldPeer->listeningPort().has_value());
    EXPECT_EQ(coordinator().relay->signer().keyID(), keyID(second));
}

// An owned device key takes precedence over an account identity stored beside it. Its active id
// has three parts, "dev:", the owner and the key id, so a change of either owner or key gives a
// different id.
TEST_F(StoreSyncTest, AnOwnedDeviceKeyWinsAndRunsNoLanPeer) {
    const FriendsIdentity identity = storeIdentity(kAccount);
    const PelkoDeviceKey key = storeDeviceKey(std::string("acct-owner"));
    // Set to true so that the later check for false proves that linking with the device key
    // cleared it.
    standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
    make();
    answerAll(500);
    refresh();
    EXPECT_EQ(store->activeIdentityID(), "dev:acct-owner:" + signingKeyID(key.signing.publicKey()));
    ASSERT_NE(coordinator().relay, nullptr);
    EXPECT_EQ(coordinator().relay->signer().kind(), PelkoAuthSigner::Kind::device);
    EXPECT_EQ(store->lanPeer(), nullptr);
    EXPECT_FALSE(static_cast<bool>(coordinator().lanBroadcaster));
    EXPECT_FALSE(store->friendsInboxFallback().isStarted());
    EXPECT_TRUE(store->isCloudPaired().value());
    EXPECT_EQ(standard.boolValue(MacPresenceStore::kStandaloneIdentityKey), false);
    // The account identity is left out of use, not deleted.
    EXPECT_TRUE(accountKeyStored());
}

TEST_F(StoreSyncTest, APairedComputerSeesItsOtherDevices) {
    for (bool withPhone : {true, false}) {
        SCOPED_TRACE(withPhone ? "phone registered" : "only this computer");
        std::vector<RegisteredDevice> others;
        if (withPhone) others.push_back(storeDevice("iphone-1", PetDeviceKind::iphone));
        // Seeded before make(), so that the new store starts with this registry. Each round seeds
        // afresh, and the second one has no phone.
        seed(PetPresenceCoordinator::initialState(), others);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        storeDeviceKey(std::string("acct-owner"));
        make();
        // The phone does not count until an identity is linked, even in the round where it is
        // already in the registry.
        EXPECT_FALSE(store->hasOtherAccountDevice());
        answerAll(500);
        refresh();
        EXPECT_TRUE(store->isCloudPaired().value());
        EXPECT_EQ(store->hasOtherAccountDevice(), withPhone);
    }
}

// The standalone flag separates "linked" from "paired": relay identity and LAN peer are up, but
// with no second device there is nobody to be paired with. The refresh must leave the flag as it
// is.
TEST_F(StoreSyncTest, StandaloneIdentityWithNoOtherDeviceIsLinkedButNotPaired) {
    storeIdentity(kAccount);
    standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
    make();
    answerAll(500);
    refresh();
    EXPECT_TRUE(store->activeIdentityID().has_value());
    EXPECT_NE(store->lanPeer(), nullptr);
    EXPECT_FALSE(store->isCloudPaired().value());
    EXPECT_EQ(standard.boolValue(MacPresenceStore::kStandaloneIdentityKey), true);
}

TEST_F(StoreSyncTest, PausedOrUnconfiguredStaysUnlinked) {
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "no base URL");
        storeIdentity(kAccount);
        standard.setBool(MacPresenceStore::kCloudSyncPausedKey, paused);
        // The second round has its pause flag written as false, so the empty configuration is the
        // one thing left that can keep the store unlinked.
        if (!paused) customize = [](MacPresenceStore::Services& s) { s.productionConfig = [] { return FriendsConfig{}; }; };
        make();
        answerAll(500);
        refresh();
        EXPECT_FALSE(store->activeIdentityID().has_value());
        EXPECT_EQ(coordinator().relay, nullptr);
        EXPECT_EQ(store->lanPeer(), nullptr);
        EXPECT_FALSE(store->friendsInboxFallback().isStarted());
        EXPECT_FALSE(store->isCloudPaired().value());
    }
}

// With both arguments false the account key stays. The pause flag is then what keeps the store
// from linking again with a key it still has, so `hasSigner()` remains true while relay, LAN peer
// and inbox are gone.
TEST_F(StoreSyncTest, DisconnectKeepingTheOwnIdentityPausesAndSendsThePetHome) {
    storeIdentity(kAccount);
    make();
    answerAll(500);
    refresh();
    store->disconnectCloud(false, false);
    settle();
    EXPECT_TRUE(accountKeyStored());
    EXPECT_EQ(standard.boolValue(MacPresenceStore::kCloudSyncPausedKey), true);
    EXPECT_TRUE(store->hasSigner());
    EXPECT_TRUE(store->isCloudSyncPaused());
    EXPECT_FALSE(store->activeIdentityID().has_value());
    EXPECT_EQ(coordinator().relay, nullptr);
    EXPECT_EQ(store->lanPeer(), nullptr);
    EXPECT_FALSE(store->friendsInboxFallback().isStarted());
    EXPECT_FALSE(store->isCloudPaired().value());
    EXPECT_EQ(store->location().value(), MacPetLocation::mac);
}

// Once no key is left a pause has no meaning, so the flag is removed, not set to false; `contains`
// tells the two apart. The checks follow without settle(), so the removals have to happen inside
// the call.
TEST_F(StoreSyncTest, DisconnectThatLeavesNoKeyRemovesThePause) {
    storeDeviceKey(std::string("acct-owner"));
    storeIdentity(kPending);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    make();
    store->disconnectCloud(false, true);
    EXPECT_FALSE(deviceKeyStored());
    EXPECT_FALSE(pendingStored());
    EXPECT_FALSE(standard.contains(MacPresenceStore::kCloudSyncPausedKey));
}

TEST_F(StoreSyncTest, RevokedAuthorisationRemovesTheKeysOfHowThisComputerJoined) {
    // The left-over keys depend on how this computer joined. A device key goes and spares the
    // account key; an account key that came in by pairing code goes; an identity of its own stays.
    struct Case {
        const char* name;
        bool deviceKey;
        bool pairedViaCode;
        bool accountKeyLeft;
        bool deviceKeyLeft;
    };
    const Case cases[] = {
        {"device key", true, false, true, false},
        {"joined by link", false, true, false, false},
        {"own identity", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        // A pause left behind by one row would keep refresh() from linking in the next, and the
        // relay check below would then fail.
        standard.remove(MacPresenceStore::kCloudSyncPausedKey);
        storeIdentity(kAccount);
        if (c.deviceKey) storeDeviceKey(std::string("acct-owner"));
        standard.setBool(MacPresenceStore::kPairedViaCodeKey, c.pairedViaCode);
        make();
        answerAll(500);
        refresh();
        ASSERT_TRUE(coordinator().relay);
        // The signer's identity is read from the relay beforehand, because the relay is gone once
        // the revocation has been handled. It tells the store whose authorisation was withdrawn.
        store->relayAuthorizationRevoked("device_revoked", PetPresenceCoordinator::signerIdentity(coordinator().relay->signer()));
        settle();
        EXPECT_EQ(accountKeyStored(), c.accountKeyLeft);
        EXPECT_EQ(deviceKeyStored(), c.deviceKeyLeft);
        EXPECT_FALSE(store->activeIdentityID().has_value());
        EXPECT_EQ(coordinator().relay, nullptr);
        // The old store goes first and its last run-loop steps are run, so that nothing of it is
        // still queued when the next row builds a new one.
        store.reset();
        settle();
    }
}

// A revocation belongs to the signer of the request it answers: a 401 that answers an
// account-signed request only after a QR key was adopted says nothing about the new key.
TEST_F(StoreSyncTest, ARevocationAppliesOnlyToTheSignerThatSentTheRequest) {
    const FriendsIdentity identity = storeIdentity(kAccount);
    make();
    // No responder is set in this test, so these requests stay open and can be answered after the
    // signer has changed.
    store->refreshIdentityLink(true, {});
    settle();
    ASSERT_GT(transport.pendingCount(), 0u);
    // The border between the two signers in the transport's log: requests below this index were
    // sent under the account key, those from it onwards after the switch to the device key.
    const std::size_t accountSigned = transport.requestCount();

    auto signing = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(signing.has_value());
    // The key has no owner of its own, and the account's key id is passed beside it. The account
    // identity stays stored, so the signer kind checked below shows that the adopted key takes
    // precedence over it.
    ASSERT_TRUE(store->adoptDeviceKey(PelkoDeviceKey{*signing, "dev-qr", std::nullopt}, keyID(identity)));
    store->refreshIdentityLink(true, {});
    settle();
    ASSERT_TRUE(coordinator().relay);
    ASSERT_EQ(coordinator().relay->signer().kind(), PelkoAuthSigner::Kind::device);
    const auto deviceIdentity = store->activeIdentityID();
    ASSERT_GT(transport.requestCount(), accountSigned);

    std::size_t lateAnswers = 0;
    for (std::size_t i = 0; i < accountSigned; ++i) {
        // A request that is already finished takes no further answer, so only the open ones get
        // the late 401.
        if (transport.exchange(i).completed) continue;
        transport.respond(i, 401, R"({"error":"device_revoked"})");
        ++lateAnswers;
    }
    // Without at least one late answer the checks below would pass without testing anything.
    ASSERT_GT(lateAnswers, 0u);
    settle();
    EXPECT_TRUE(deviceKeyStored()) << "the old signer's answer removed the new key";
    EXPECT_EQ(store->activeIdentityID(), deviceIdentity);
    EXPECT_TRUE(coordinator().relay);

    // The same answer to a request the device key signed still ends its pairing.
    ASSERT_FALSE(transport.exchange(accountSigned).completed);
    // Indexes start at zero, so the count taken earlier is also the index of the first request
    // after the switch. With three account-signed requests, 0 to 2, this answers number 3.
    transport.respond(accountSigned, 401, R"({"error":"device_revoked"})");
    settle();
    EXPECT_FALSE(deviceKeyStored());
    EXPECT_FALSE(store->activeIdentityID().has_value());
}

// ---- pending merge

TEST_F(StoreSyncTest, PendingMergeOutcomes) {
    // A row says which answers settle the merge. After 200, 409 or 404 the pending identity is
    // dropped, since asking again would change nothing; after 500 it is kept for another attempt.
    struct Case {
        const char* name;
        std::optional<int> status;  // none: the pending identity is the signer itself
        bool requestSent;
        bool pendingLeft;
    };
    const Case cases[] = {
        {"same as the signer", std::nullopt, false, false},
        {"merged", 200, true, false},
        {"conflict", 409, true, false},
        {"gone", 404, true, false},
        {"server error", 500, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FriendsIdentity::remove(secrets, kAccount);
        FriendsIdentity::remove(secrets, kPending);
        const FriendsIdentity identity = storeIdentity(kAccount);
        if (c.status) {
            storeIdentity(kPending);
        } else {
            // The same identity is saved in both slots. There is nothing to merge with itself, so
            // the pending copy is removed without asking the server.
            ASSERT_TRUE(identity.save(secrets, kPending).has_value());
        }
        make();
        // The row without a status still gets a willing server. Its count of zero requests is
        // therefore the store's own decision and not the effect of a failing answer.
        answerAll(c.status.value_or(200), R"({"merged":1})");
        const std::size_t before = requestsTo("POST", "/v1/me/merge-standalone").size();
        bool done = false;
        store->mergePendingStandaloneIdentity([&] { done = true; });
        settle();
        EXPECT_TRUE(done);
        EXPECT_EQ(requestsTo("POST", "/v1/me/merge-standalone").size() - before, c.requestSent ? 1u : 0u);
        EXPECT_EQ(pendingStored(), c.pendingLeft);
    }
}

// A pause holds the merge back without giving it up: no request goes out although the server would
// accept it, and the pending identity stays for later.
TEST_F(StoreSyncTest, PendingMergeWaitsWhilePaused) {
    storeIdentity(kAccount);
    storeIdentity(kPending);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    make();
    answerAll(200, R"({"merged":1})");
    store->mergePendingStandaloneIdentity({});
    settle();
    EXPECT_TRUE(requestsTo("POST", "/v1/me/merge-standalone").empty());
    EXPECT_TRUE(pendingStored());
}

// ---- reminders, quiet time, LAN receipt

TEST_F(StoreSyncTest, RemoteRemindersMergeOnlyWhenNewerAndQuietTimeAlwaysReachesTheWorld) {
    make();
    ReminderSettings local;
    local.sedentaryMinutes = 40;
    local.modifiedAt = kT0;
    local.save(group(), *suites);
    std::vector<std::optional<PresenceDate>> told;
    store->onRemoteQuietUntilChanged = [&](std::optional<PresenceDate> quiet) { told.push_back(quiet); };

    SyncedReminderPreferences older;
    older.sedentaryMinutes = 90;
    // One millisecond older than the local copy is enough to lose. The quiet time passed in the
    // same call is not subject to this comparison and is still reported.
    older.modifiedAt = kT0 - 1;
    store->applyRemoteReminders(kT0 + 60'000, older);
    EXPECT_EQ(ReminderSettings::load(group(), *suites, kT0).sedentaryMinutes, 40);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], PresenceDate::fromMillis(kT0 + 60'000));

    SyncedReminderPreferences newer = older;
    newer.modifiedAt = kT0 + 1;
    // A quiet time of 0 means "no quiet time" and reaches the listener as an empty value. That
    // differs from passing nothing, as the last call of this test does, where the listener is not
    // called at all.
    store->applyRemoteReminders(0, newer);
    EXPECT_EQ(ReminderSettings::load(group(), *suites, kT0).sedentaryMinutes, 90);
    // An accepted copy is written to the app group's defaults and to the standard ones, so both
    // have to show 90.
    EXPECT_EQ(ReminderSettings::load(standard, *suites, kT0).sedentaryMinutes, 90);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], std::nullopt);

    store->applyRemoteReminders(std::nullopt, std::nullopt);
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(StoreSyncTest, ARemoteReminderCopyStampedAheadIsSavedWithinReachOfTheStoresClock) {
    make();
    ReminderSettings local;
    local.sedentaryMinutes = 40;
    local.modifiedAt = kT0 - 60'000;
    local.save(group(), *suites);

    // A device whose clock runs years ahead.
    SyncedReminderPreferences fast;
    fast.sedentaryMinutes = 90;
    // Five years are 157,680,000,000 ms, stamped ahead of the store's clock. Kept as it is, this
    // value would beat every honest edit made in the next five years.
    fast.modifiedAt = kT0 + 5 * 365 * 86'400'000LL;
    store->applyRemoteReminders(std::nullopt, fast);
    // The cast gives both entries the type Defaults*, as the braced list of a range-for needs a
    // single element type.
    for (Defaults* suite : {&group(), static_cast<Defaults*>(&standard)}) {
        const ReminderSettings saved = ReminderSettings::load(*suite, *suites, kT0);
        EXPECT_EQ(saved.sedentaryMinutes, 90);
        EXPECT_EQ(saved.modifiedAt, kT0 + ReminderSettings::kFutureStampCapMillis);
    }

    // Ten minutes on, a copy edited on a device with a right clock takes over.
    runLoop.setEpochMillis(kT0 + 600'000);
    SyncedReminderPreferences edited = fast;
    edited.sedentaryMinutes = 30;
    // Stamped with the correct time, ten minutes after kT0. It wins because the saved stamp was
    // cut back; against the uncut one it would count as older and 30 would be lost.
    edited.modifiedAt = kT0 + 600'000;
    store->applyRemoteReminders(std::nullopt, edited);
    EXPECT_EQ(ReminderSettings::load(group(), *suites, kT0 + 600'000).sedentaryMinutes, 30);
}

TEST_F(StoreSyncTest, QuietTimeIsSentOnlyWithARelay) {
    make();
    answerAll(200, R"({"quietUntil":0})");
    // No identity has been linked yet, so there is no relay, and the change must not produce a
    // request.
    store->setQuietUntil(std::nullopt, {});
    settle();
    EXPECT_TRUE(requestsTo("PUT", "/v1/me/reminders").empty());

    storeIdentity(kAccount);
    refresh();
    // Counted after the refresh, so that anything sent while linking is not taken for the
    // quiet-time request.
    const std::size_t before = requestsTo("PUT", "/v1/me/reminders").size();
    store->setQuietUntil(PresenceDate::fromMillis(kT0 + 3'600'000), {});
    settle();
    auto sent = requestsTo("PUT", "/v1/me/reminders");
    ASSERT_EQ(sent.size(), before + 1);
    // The default of -1 keeps a missing field apart from a real 0, which matters for the second
    // request, where 0 is the expected value.
    EXPECT_EQ(nlohmann::json::parse(sent.back().body.value_or("{}")).value("quietUntil", std::int64_t{-1}),
              kT0 + 3'600'000);

    // Clearing the quiet time is sent as an explicit 0. Leaving the field out would not tell the
    // server that anything had changed.
    store->setQuietUntil(std::nullopt, {});
    settle();
    sent = requestsTo("PUT", "/v1/me/reminders");
    ASSERT_EQ(sent.size(), before + 2);
    EXPECT_EQ(nlohmann::json::parse(sent.back().body.value_or("{}")).value("quietUntil", std::int64_t{-1}), 0);
}

// The message carries the state the coordinator already has and fills in no devices, so the
// registry is the thing at stake: taking a LAN message must not cost the seeded phone its entry.
TEST_F(StoreSyncTest, ALanMessageKeepsTheRegistry) {
    seed(PetPresenceCoordinator::initialState(), {storeDevice("iphone-1", PetDeviceKind::iphone)});
    make();
    PresenceLANMessage message;
    message.senderDeviceId = "mac-other";
    message.state = coordinator().presence().value().state;
    store->handleLANMessage(message);
    settle();
    EXPECT_EQ(coordinator().presence().value().registry.devices.size(), 2u);
}

// ---- pushes

TEST_F(StoreSyncTest, PetNamePushCarriesOnlyTheNameAndWaitsForASignerAndNoPause) {
    // No refresh() is called in this test, so the push depends on a stored signer and the pause
    // flag, not on a linked identity.
    make();
    answerAll(200, R"({"id":"x","nickname":"n","skin":"s","boxKey":"k"})");
    store->pushPetNameToProfile("Mochi");
    settle();
    EXPECT_TRUE(requestsTo("PUT", "/v1/me").empty());

    storeIdentity(kAccount);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    store->pushPetNameToProfile("Mochi");
    settle();
    EXPECT_TRUE(requestsTo("PUT", "/v1/me").empty());

    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, false);
    store->pushPetNameToProfile("Mochi");
    settle();
    const auto sent = requestsTo("PUT", "/v1/me");
    // Exactly one request shows that the two earlier pushes were dropped; had they been queued,
    // they would go out now as well.
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so any extra field fails the test. A push that also carried a
    // nickname or skin could overwrite the profile with stale values.
    EXPECT_EQ(nlohmann::json::parse(sent[0].body.value_or("{}")), nlohmann::json({{"petName", "Mochi"}}));
}

TEST_F(StoreSyncTest, AReminderPushIsDroppedWithTheStore) {
    storeIdentity(kAccount);
    make();
    answerAll(200, R"({"quietUntil":0})");
    refresh();
    const std::size_t before = requestsTo("PUT", "/v1/me/reminders").size();
    // The store is destroyed before the run loop gets a turn. settle() then runs whatever was
    // queued, and nothing of it may send the settings or touch the destroyed store.
    store->pushReminderSettings(ReminderSettings{});
    store.reset();
    settle();
    EXPECT_EQ(requestsTo("PUT", "/v1/me/reminders").size(), before);
}

// ---- friends inbox fallback

TEST(InboxElection, PhonesKeepTheInboxAndTheLowestComputerLeads) {
    // kT0 is in milliseconds, while the election and the helper below work in seconds.
    const double now = static_cast<double>(kT0) / 1000;
    // Puts the age into one of two fields. By default it goes into `seenAt`, and `lastActiveAt` is
    // made more than a day old so that it cannot decide the result; with false it goes into
    // `lastActiveAt` alone.
    auto device = [&](std::string id, PetDeviceKind kind, double secondsAgo, bool asSeenAt = true) {
        RegisteredDevice d = storeDevice(std::move(id), kind);
        d.lastActiveAt = PresenceDate::fromSeconds(now - (asSeenAt ? 99'999 : secondsAgo));
        if (asSeenAt) d.seenAt = PresenceDate::fromSeconds(now - secondsAgo);
        return d;
    };
    // The rows surround the limits. A phone seen 600 s ago stops even a leader, one seen 900 s ago
    // stops only a computer that was not leading, and one seen 1860 s ago stops nobody. The middle
    // band keeps the lead from switching back and forth.
    struct Case {
        const char* name;
        std::vector<RegisteredDevice> devices;
        bool wasLeader;
        bool leads;
    };
    const std::vector<Case> cases = {
        {"alone", {}, false, true},
        {"phone active 10 min ago", {device("iphone-1", PetDeviceKind::iphone, 600)}, true, false},
        {"phone 15 min ago, was leader", {device("iphone-1", PetDeviceKind::iphone, 900)}, true, true},
        {"phone 15 min ago, was not", {device("iphone-1", PetDeviceKind::iphone, 900)}, false, false},
        {"phone 31 min ago", {device("iphone-1", PetDeviceKind::iphone, 1860)}, false, true},
        {"phone by lastActiveAt", {device("iphone-1", PetDeviceKind::iphone, 60, false)}, true, false},
        {"lower computer active", {device("mac-0000", PetDeviceKind::mac, 60)}, false, false},
        {"higher computer active", {device("mac-zzzz", PetDeviceKind::mac, 60)}, false, true},
        {"lower computer idle", {device("mac-0000", PetDeviceKind::mac, 700)}, false, true},
        {"own id listed", {device(kLocalId, PetDeviceKind::mac, 0)}, false, true},
        {"watch ignored", {device("watch-0", PetDeviceKind::watch, 0)}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The function gets devices, own id, former role and time as arguments, so the rows need
        // no store and no clock. Among computers the lower id leads, but an idle one, here 700 s,
        // no longer counts.
        EXPECT_EQ(MacFriendsInboxFallback::electsThisComputer(c.devices, kLocalId, c.wasLeader, now), c.leads);
    }
}

// Runs a fallback of its own beside the one inside the store. It borrows the store's coordinator
// but puts its events into `recorded`, so a test sees them directly. One cycle goes from the
// device list through the election to the inbox page, the sender's profile, the recorded event and
// the acknowledgement.
class InboxFallbackTest : public StoreSyncTest {
protected:
    void SetUp() override {
        // Stored in the account slot as well as kept here, so that the store's own fallback opens
        // the same sealed messages in the last test.
        me = storeIdentity(kAccount);
        pal = *FriendsIdentity::generate();
        palProfile.id = "friend-a";
        // The spaces are deliberate: the recorded friend name is expected as "Lena", without them.
        palProfile.nickname = "  Lena  ";
        // Publishing the friend's public box key is what lets the fallback derive the key that
        // message() seals with.
        palProfile.boxKey = Base64::encodeUrl(pal.box.rawPublicKey());
        make();
        fallback = std::make_unique<MacFriendsInboxFallback>(MacFriendsInboxFallback::Services{
            .runLoop = runLoop,
            .session = &transport,
            .userDefaults = standard,
            .wallClock = {},
            .recordLocalEvents =
                [this](PetPresenceCoordinator&, const std::vector<PetEvent>& events) {
                    // Stands in for the coordinator's event log; returning true reports the events
                    // as recorded.
                    recorded.insert(recorded.end(), events.begin(), events.end());
                    return true;
                },
        });
        // Captures `this` and reads `devices` and `page` when a request arrives, so a test can set
        // or change them at any time before the cycle that should see them.
        transport.setResponder([this](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            auto answer = [](const nlohmann::json& body) {
                return FakeHttpTransport::Answer(HttpResponse{200, {}, body.dump()});
            };
            if (r.method == "GET" && r.url.ends_with("/v1/me/pet")) {
                PetSyncSnapshot snapshot;
                snapshot.state = PetPresenceCoordinator::initialState();
                snapshot.devices = devices;
                return answer(snapshot);
            }
            // This URL carries the cursor after "after=", so it is searched for the path instead
            // of being compared at its end.
            if (r.method == "GET" && r.url.find("/v1/inbox?after=") != std::string::npos) return answer(page);
            if (r.method == "GET" && r.url.ends_with("/v1/friends")) {
                return answer(nlohmann::json{{"friends", nlohmann::json::array({palProfile})}});
            }
            if (r.method == "POST" && r.url.ends_with("/v1/inbox/ack")) return answer(nlohmann::json{{"ok", true}});
            return FakeHttpTransport::Answer(HttpResponse{500, {}, "{}"});
        });
    }
    // Runs ahead of the base destructor, which resets the store, so the fallback is gone before
    // the coordinator it was started with.
    ~InboxFallbackTest() override { fallback.reset(); }

    // Builds a message as the friend would seal it. It is ten minutes old, old enough to be
    // handled. The payload names the pet "Tofu", which later appears in the recorded note.
    InboxMessage message(std::int64_t seq, std::string kind, std::string from = "friend-a") {
        InboxMessage m;
        m.seq = seq;
        m.from = std::move(from);
        m.kind = std::move(kind);
        m.id = "m-" + std::to_string(seq);
        m.at = kT0 - 600'000;
        // Key agreement gives the same secret from either side, so sealing with my private key and
        // the friend's public one matches what the friend would produce. Messages from other
        // senders use this key too.
        const auto key = *me.sharedBoxKey(palProfile.id, palProfile.boxKey);
        const std::string plaintext = R"({"v":1,"petName":"Tofu"})";
        // Kind and id are bound in as associated data, for example "visit.start|m-7". Changing
        // either after sealing makes opening fail, so tests must pass the kind in and not edit it
        // afterwards.
        const auto box = ChaChaPoly::seal(key, bytesOf(plaintext), bytesOf(m.kind + "|" + m.id));
        m.sealed = Base64::encodeUrl(*box);
        return m;
    }
    // Cursor, leader flag and seen list are stored under this prefix. It contains the environment,
    // the host and the key id, so another account or server gets its own set.
    std::string prefix() const { return fallback->keyPrefix(); }
    std::size_t inboxFetches() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) {
            n += transport.request(i).url.find("/v1/inbox?after=") != std::string::npos ? 1 : 0;
        }
        return n;
    }
    // Lists the `upTo` values in sending order. One value covers all messages up to that sequence
    // number, so two handled messages can show up as a single entry.
    std::vector<std::int64_t> acknowledged() const {
        std::vector<std::int64_t> out;
        for (const auto& r : requestsTo("POST", "/v1/inbox/ack")) {
            out.push_back(nlohmann::json::parse(*r.body).at("upTo").get<std::int64_t>());
        }
        return out;
    }

    // SetUp() replaces these starting values for `me` and `pal` before a test body runs.
    FriendsIdentity me = *FriendsIdentity::generate();
    FriendsIdentity pal = *FriendsIdentity::generate();
    FriendProfile palProfile;
    std::vector<RegisteredDevice> devices;
    InboxPage page;
    std::vector<PetEvent> recorded;
    std::unique_ptr<MacFriendsInboxFallback> fallback;
};

TEST_F(InboxFallbackTest, AFriendsUnansweredVisitBecomesALeftoverNote) {
    page.messages = {message(7, "visit.start")};
    // The page is filled before start(), as the first cycle begins without waiting for the repeat
    // interval.
    fallback->start(me, store->productionConfig(), coordinator());
    settle();
    EXPECT_EQ(prefix(), "friends.mac.inbox.production.127.0.0.1." + keyID(me));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].type, PetEventType::visitEnded);
    EXPECT_EQ(recorded[0].deviceId, kLocalId);
    EXPECT_EQ(recorded[0].payload.friendName, "Lena");
    // The part after the bar comes from the sealed payload, so this line also proves that the
    // message was opened with the right key and associated data.
    EXPECT_EQ(recorded[0].payload.note, "friend.leftover.v1|Tofu");
    EXPECT_EQ(standard.integer(prefix() + ".cursor"), 7);
    EXPECT_EQ(standard.boolValue(prefix() + ".leader"), true);
    EXPECT_EQ(acknowledged(), std::vector<std::int64_t>{7});
    // Seen entries combine sender and message id, so equal ids from two friends do not hide each
    // other.
    EXPECT_TRUE(FriendsSeenMessages::load(prefix() + ".seen", standard).contains("friend-a/m-7"));
}

// An acknowledgement covers everything up to its number, so it may reach only as far as the
// unbroken run of handled messages. In the first row 1 is handled and 2 is not; acknowledging 3
// would take the poke along with it, so the answer is 1.
TEST_F(InboxFallbackTest, OnlyTheLeadingMessagesActedOnAreAcknowledged) {
    struct Case {
        const char* name;
        std::vector<InboxMessage> messages;
        std::vector<std::int64_t> acks;
    };
    const std::vector<Case> cases = {
        {"visit, poke, visit", {message(1, "visit.start"), message(2, "poke.hi"), message(3, "visit.start")}, {1}},
        {"unknown sender first", {message(4, "visit.start", "stranger"), message(5, "visit.start")}, {}},
        {"unknown kind first", {message(6, "no.such.kind"), message(7, "visit.start")}, {}},
        {"two visits", {message(8, "visit.start"), message(9, "visit.start")}, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting again with the same key changes nothing while the fallback runs, so each row
        // stops it first.
        fallback->stop();
        // Each row starts without a cursor. The sequence numbers, and with them the message ids,
        // differ between rows, so the seen list of one row does not hide messages of the next.
        standard.remove(prefix() + ".cursor");
        page.messages = c.messages;
        const std::size_t before = acknowledged().size();
        fallback->start(me, store->productionConfig(), coordinator());
        settle();
        // The cursor moves past every due message all the same.
        EXPECT_EQ(standard.integer(prefix() + ".cursor"), c.messages.back().seq);
        const auto acks = acknowledged();
        // The transport keeps the acknowledgements of earlier rows, so those counted in `before`
        // are skipped.
        EXPECT_EQ(std::vector<std::int64_t>(acks.begin() + static_cast<std::ptrdiff_t>(before), acks.end()), c.acks);
    }
}

TEST_F(InboxFallbackTest, YoungMessagesWait) {
    InboxMessage young = message(3, "visit.start");
    // One minute old instead of ten. The time is not part of the associated data, so it can be
    // changed after sealing.
    young.at = kT0 - 60'000;
    page.messages = {young};
    fallback->start(me, store->productionConfig(), coordinator());
    settle();
    EXPECT_EQ(inboxFetches(), 1u);
    EXPECT_TRUE(recorded.empty());
    // With no cursor written, the next fetch returns the message again. Moving past it now would
    // lose it if no phone picks it up.
    EXPECT_FALSE(standard.contains(prefix() + ".cursor"));
    EXPECT_TRUE(acknowledged().empty());
}

TEST_F(InboxFallbackTest, AnActivePhoneKeepsTheInbox) {
    RegisteredDevice phone = storeDevice("iphone-1", PetDeviceKind::iphone);
    // Two minutes ago is well inside the time in which a phone keeps the inbox to itself.
    phone.seenAt = at(kT0 - 120'000);
    devices = {phone};
    page.messages = {message(4, "visit.start")};
    fallback->start(me, store->productionConfig(), coordinator());
    settle();
    // Shows that the cycle did run and fetched the devices, so the missing inbox fetch below comes
    // from the lost election.
    EXPECT_TRUE(fallback->devicesFetchedAt().has_value());
    EXPECT_EQ(standard.boolValue(prefix() + ".leader"), false);
    EXPECT_EQ(inboxFetches(), 0u);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(InboxFallbackTest, CyclesRepeatEveryFiveMinutesUntilStopped) {
    page.messages = {};
    fallback->start(me, store->productionConfig(), coordinator());
    settle();
    EXPECT_EQ(inboxFetches(), 1u);
    // The steps of 299 s and 1 s meet the 300 s interval exactly: nothing is fetched early, and
    // the second fetch comes on time.
    runLoop.advance(299);
    EXPECT_EQ(inboxFetches(), 1u);
    runLoop.advance(1);
    EXPECT_EQ(inboxFetches(), 2u);
    // The same key again changes nothing; stopping ends the cycles.
    fallback->start(me, store->productionConfig(), coordinator());
    settle();
    EXPECT_EQ(inboxFetches(), 2u);
    fallback->stop();
    EXPECT_FALSE(fallback->isStarted());
    // Ten minutes would have room for two more cycles if stopping had left the timer in place.
    runLoop.advance(600);
    EXPECT_EQ(inboxFetches(), 2u);
}

// Uses the fallback that the store starts while linking; the fixture's own one is never started
// here. The note therefore has to arrive in the coordinator's real event log.
TEST_F(InboxFallbackTest, TheStoresFallbackRecordsTheNoteInThePetsLogForUpload) {
    page.messages = {message(11, "visit.start")};
    refresh();
    ASSERT_TRUE(store->friendsInboxFallback().isStarted());
    settle();
    const PetEventLog& log = coordinator().presence().value().eventLog;
    const auto it = std::find_if(log.events.begin(), log.events.end(),
                                 [](const PetEvent& e) { return e.type == PetEventType::visitEnded; });
    ASSERT_NE(it, log.events.end());
    EXPECT_EQ(it->payload.note, "friend.leftover.v1|Tofu");
    // Being in the log is not enough: unless the id is also marked for upload, the note would stay
    // on this computer.
    EXPECT_TRUE(log.pendingUploadIDs.contains(it->id));
    EXPECT_EQ(acknowledged(), std::vector<std::int64_t>{11});
}

}  // namespace
}  // namespace nappaw::store_testing
