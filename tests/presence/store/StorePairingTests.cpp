// Joining by link, adopting the QR sheet's device key and leaving the pairing.
#include "StoreFixture.hpp"

#include <nlohmann/json.hpp>

#include "crypto/Base64.hpp"
#include "crypto/ChaChaPoly.hpp"
#include "crypto/Ed25519.hpp"
#include "presence/transport/PresenceDevicePairing.hpp"
#include "presence/transport/RelayWireModels.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw::store_testing {
namespace {

// The account slot, read back straight from the secret store by the tests, so that what they check
// is what was persisted and not what the store remembers.
const IdentityLocation kAccount = IdentityLocation::account(std::nullopt);
// The slot where a displaced account identity waits for its merge. Its environment is the one
// sealedBundle() writes by default, so a lookup here matches a production join.
const IdentityLocation kPending{std::string(IdentityLocation::pendingMergeService), std::nullopt, "production"};
// 32 bytes, the length a link's key must have; keys of 31 and 33 bytes are refused in the link
// text test. link() puts this key after the '#' and sealedBundle() seals with it, so the two must
// stay the same value.
const Bytes kPairingKey(32, 0x42);
// link() and the responder in serve() both use this code: a redeem whose path ends in any other
// code falls through to the 500.
constexpr const char* kCode = "Q3ode-xyz";

// A 2xx answer to the device removal, as the relay sends it.
std::string removedBody() {
    return nlohmann::json(DeviceRemoveResponse{true, PetPresenceCoordinator::initialState()}).dump();
}

// The state is stamped one minute before the run loop's starting time, so a store that loads it
// sees a state from the past, not from the future.
PetState petAt(PetLocation location, std::optional<std::string> holder) {
    PetState s = PetPresenceCoordinator::initialState();
    s.location = location;
    s.holderDeviceId = std::move(holder);
    s.version = 3;
    s.updatedAt = at(kT0 - 60'000);
    return s;
}

// Watches a join, a key adoption or an exit from three sides: the stored secrets, the flags in the
// standard suite and the calls to the wallet hooks. The tests loop over case tables within one
// fixture, so secrets, flags and records carry over from case to case unless the loop resets them.
class StorePairingTest : public StoreFixture {
protected:
    StorePairingTest() {
        // make() calls this just before it builds the store, so the hooks are in place from the
        // store's first moment. A test that replaces `customize` loses both of them.
        customize = [this](MacPresenceStore::Services& s) {
            s.fishStart = [this] { ++fishStarts; };
            s.fishSync = [this](bool flush, bool settleWallet, std::function<void()> done) {
                // The secrets are read at the time of the call. That lets a test prove the order
                // of steps: a flush that saw no pending identity and the old account ran before
                // the old identity was parked.
                fishSyncs.push_back({flush, settleWallet, pendingStored(), accountKeyID()});
                // The completion is posted instead of called, so whatever waits for the flush
                // continues on a later turn of the run loop and needs settle() to get there.
                runLoop.post(std::move(done));
            };
        };
    }
    ~StorePairingTest() override {
        // The hooks write to members of this class, which are gone by the time the base destructor
        // resets the store. So the store goes first, and then the posted callbacks run while those
        // members still exist.
        store.reset();
        runLoop.runPending();
    }

    // One call of the wallet hook: its two arguments, and what the secret store held in the
    // pending and account slots at that moment.
    struct FishSync {
        bool flush;
        bool settle;
        bool pendingAtThatTime;
        std::optional<std::string> accountAtThatTime;
    };

    // Generates a new identity on each call and saves it, so two calls give two different
    // accounts. The checks are EXPECT because an ASSERT cannot return from a function that has a
    // result.
    FriendsIdentity storeIdentity(const IdentityLocation& location) {
        auto identity = FriendsIdentity::generate();
        EXPECT_TRUE(identity.has_value());
        EXPECT_TRUE(identity->save(secrets, location).has_value());
        return *identity;
    }
    // The id comes from the public signing key alone. It is comparable with activeIdentityID() and
    // with a device key's ownerID.
    static std::string keyID(const FriendsIdentity& identity) { return signingKeyID(identity.signing.publicKey()); }
    std::optional<std::string> accountKeyID() {
        auto identity = FriendsIdentity::load(secrets, kAccount);
        return identity ? std::optional(keyID(*identity)) : std::nullopt;
    }
    std::optional<std::string> pendingKeyID() {
        auto identity = FriendsIdentity::load(secrets, kPending);
        return identity ? std::optional(keyID(*identity)) : std::nullopt;
    }
    bool pendingStored() { return FriendsIdentity::load(secrets, kPending).has_value(); }
    bool deviceKeyStored() { return PelkoDeviceKeyStore{}.load(secrets).has_value(); }

    // The relay's bundle for `identity`, sealed under the link's key.
    static std::string sealedBundle(const FriendsIdentity& identity, std::string environment = "production") {
        // The payload holds both raw keys of the identity in URL-safe Base64. The environment
        // travels inside the sealed part, so it can be read after the redeem and the opening, not
        // before.
        const nlohmann::json json = {{"v", 1},
                                     {"environment", std::move(environment)},
                                     {"sign", Base64::encodeUrl(identity.signing.raw().view())},
                                     {"box", Base64::encodeUrl(identity.box.raw().view())}};
        // Sealing takes the label from PresenceDevicePairing so that it is the one used for
        // opening; another label would make a correct bundle fail to open.
        auto box = ChaChaPoly::seal(kPairingKey, bytesOf(json.dump()), PresenceDevicePairing::pairingBundleLabel());
        EXPECT_TRUE(box.has_value());
        return Base64::encodeUrl(*box);
    }
    static std::string link() {
        return std::string(PresenceDevicePairing::legacyLinkPrefix) + kCode + "#" + Base64::encodeUrl(kPairingKey);
    }
    // The redeem answers with `sealed` (none: `status` with an error); the rest gets a 500.
    void serve(std::optional<std::string> sealed, int status = 200) {
        // The captures are copies because the responder stays installed after serve() returns. The
        // 500 for everything but the redeem matters too: it makes the merge of a parked identity
        // fail, so the tests can still find it in the pending slot.
        transport.setResponder([sealed, status](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            if (r.method == "POST" && r.url.ends_with(std::string("/v1/devices/pair/") + kCode)) {
                // A given bundle wins over `status`, which is used for the error answer and has no
                // effect here.
                if (sealed) return FakeHttpTransport::Answer(HttpResponse{200, {}, nlohmann::json{{"sealed", *sealed}}.dump()});
                return FakeHttpTransport::Answer(HttpResponse{status, {}, R"({"error":"code_not_found"})"});
            }
            return FakeHttpTransport::Answer(HttpResponse{500, {}, R"({"error":"internal"})"});
        });
    }
    // Counts by path fragment, whatever the code or method, so a redeem sent with a wrong code is
    // counted as well.
    std::size_t redeems() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) {
            if (transport.request(i).url.find("/v1/devices/pair/") != std::string::npos) ++n;
        }
        return n;
    }
    // Runs one join to its end and gives back the answer. It also checks the contract of the
    // callback: not called before joinWithPairingLink() returns, and called exactly once after the
    // run loop has drained.
    std::expected<void, ServerCallError> join(std::string_view text) {
        std::optional<std::expected<void, ServerCallError>> result;
        int calls = 0;
        store->joinWithPairingLink(text, [&](std::expected<void, ServerCallError> r) {
            ++calls;
            result = std::move(r);
        });
        EXPECT_EQ(calls, 0) << "answered inside the call";
        settle();
        EXPECT_EQ(calls, 1);
        // If no answer came, the caller gets a cancelled error instead of reading an empty
        // optional, so the test fails with a message and goes on.
        return result.value_or(std::unexpected(ServerCallError{CancelledError{}}));
    }
    // False for a success and for an error that is no FriendsError, so a cancelled or network
    // failure cannot pass for a refused payload.
    static bool isBadPayload(const std::expected<void, ServerCallError>& r) {
        const FriendsError* e = r ? nullptr : friendsError(r.error());
        return e && e->kind == FriendsError::Case::badPayload;
    }

    int fishStarts = 0;
    std::vector<FishSync> fishSyncs;
};

// ---- joining by link

// Joining stops the live socket with the local presence; a join that leaves the signer as
// it was (the same account again, or a link on a computer that a QR key already pairs
// with that account) must still open it again.
TEST_F(StorePairingTest, AJoinThatKeepsTheSignerStillOpensTheLiveSocketAgain) {
    struct Case {
        const char* name;
        bool pairedByQR;
    };
    const Case cases[] = {{"same account again", false}, {"link on a computer paired by QR", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one secret store, so the account identity and device key of the
        // previous round must go before this round's are stored.
        FriendsIdentity::remove(secrets, kAccount);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        auto received = FriendsIdentity::generate();
        ASSERT_TRUE(received.has_value());
        ASSERT_TRUE(received->save(secrets, kAccount).has_value());
        if (c.pairedByQR) {
            auto signing = Ed25519::PrivateKey::generate();
            ASSERT_TRUE(signing.has_value());
            // The key's owner is the account that the link will deliver. That is what makes the
            // join leave the signer as it was in this case.
            ASSERT_TRUE(PelkoDeviceKeyStore{}.save(secrets, PelkoDeviceKey{*signing, "dev-qr", keyID(*received)}));
        }
        make();
        serve(sealedBundle(*received));
        // Links the stored credentials and opens the first live socket. The assertion after
        // settle() makes sure there is a socket for the join to stop; without one the later
        // comparison would prove little.
        store->refreshIdentityLink(true, {});
        settle();
        ASSERT_GT(webSockets.taskCount(), 0u);
        const auto identityBefore = store->activeIdentityID();
        const auto socketsBefore = webSockets.taskCount();

        ASSERT_TRUE(join(link()).has_value());
        settle();
        // The unchanged id shows that the case is the intended one: the new socket cannot be
        // explained by a change of signer.
        EXPECT_EQ(store->activeIdentityID(), identityBefore);
        EXPECT_GT(webSockets.taskCount(), socketsBefore) << "no live socket after the join";
        // A socket that was opened and then cancelled would satisfy the count above, so the newest
        // one must also still be open.
        EXPECT_FALSE(webSockets.lastTask().cancelCode().has_value());
        store.reset();
        // Runs what the destroyed store left posted, so that none of it runs in the middle of the
        // next case.
        settle();
    }
}

TEST_F(StorePairingTest, TextThatIsNoVersion1LinkIsRefusedBeforeAnyRequest) {
    make();
    serve(std::nullopt);
    // The prefix and code are well formed, so the key alone is to blame for each refusal. 31 and
    // 33 bytes sit on either side of the required 32, and the '*' version keeps the encoded length
    // but holds a character outside the alphabet.
    const std::string prefix = std::string(PresenceDevicePairing::legacyLinkPrefix) + kCode + "#";
    // A version-1 link whose key could never open a bundle spends no code either.
    const std::string badKeys[] = {
        prefix + "key",
        prefix + Base64::encodeUrl(Bytes(31, 0x42)),
        prefix + Base64::encodeUrl(Bytes(33, 0x42)),
        prefix + Base64::encodeUrl(kPairingKey).substr(1) + "*",
        prefix + std::string(10'000, 'A'),
    };
    // A link of another version, plain text, nothing at all, a path with one part too many, and a
    // scheme in capitals: the prefix has to match exactly.
    std::vector<std::string> texts{"pelko-pair://v2/join?c=abc&k=def", "hello there", "", "pelko-pair://v1/join/abc#key",
                                   "PELKO-PAIR://v1/abc#key"};
    texts.insert(texts.end(), std::begin(badKeys), std::end(badKeys));
    for (const std::string& text : texts) {
        // Cut to 80 characters because one of the texts carries a key of 10,000.
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_TRUE(isBadPayload(join(text)));
    }
    // Checked once after the loop, so it covers all the texts: a refused text spends no pairing
    // code on the server.
    EXPECT_EQ(transport.requestCount(), 0u);
    EXPECT_FALSE(standard.contains(MacPresenceStore::kPairedViaCodeKey));
}

TEST_F(StorePairingTest, ABundleOfAnotherEnvironmentIsRefusedBeforeAnythingIsParkedStoredOrFlagged) {
    const FriendsIdentity own = storeIdentity(kAccount);
    standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    auto other = FriendsIdentity::generate();
    ASSERT_TRUE(other.has_value());
    make();
    // The bundle is sealed with the right key, so the redeem and the opening both succeed and the
    // environment is the one reason left for refusing it.
    serve(sealedBundle(*other, "staging"));

    EXPECT_TRUE(isBadPayload(join(link())));
    // The code is spent all the same, since the environment is not known until the bundle has been
    // fetched and opened.
    EXPECT_EQ(redeems(), 1u);
    EXPECT_TRUE(fishSyncs.empty()) << "no wallet flush for a join that does not happen";
    EXPECT_FALSE(pendingStored());
    EXPECT_EQ(accountKeyID(), keyID(own));
    // The identity must not land under its own environment either, where a check of the production
    // slot would not notice it.
    const IdentityLocation staging{std::string(IdentityLocation::accountService), std::nullopt, "staging"};
    EXPECT_FALSE(FriendsIdentity::load(secrets, staging).has_value());
    // Both flags were set to true before the join. The fallback of false makes a removed flag fail
    // as well as a cleared one.
    EXPECT_TRUE(standard.boolOr(MacPresenceStore::kStandaloneIdentityKey, false));
    EXPECT_TRUE(standard.boolOr(MacPresenceStore::kCloudSyncPausedKey, false));
    EXPECT_FALSE(standard.contains(MacPresenceStore::kPairedViaCodeKey));
}

// Three joins that differ in what the account slot holds beforehand. An identity of another
// account must survive in the pending slot, while the same account or an empty slot leaves nothing
// to park.
TEST_F(StorePairingTest, JoiningStoresTheIdentityAndParksOnlyAnotherAccounts) {
    struct Case {
        const char* name;
        enum { none, same, other } before;
    };
    const Case cases[] = {{"first join", Case::none}, {"same account again", Case::same}, {"another account", Case::other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FriendsIdentity::remove(secrets, kAccount);
        FriendsIdentity::remove(secrets, kPending);
        // The hooks' records live in the fixture, so without this reset the counts below would
        // include the previous case.
        fishSyncs.clear();
        fishStarts = 0;
        auto received = FriendsIdentity::generate();
        ASSERT_TRUE(received.has_value());
        std::optional<std::string> previous;
        if (c.before == Case::same) {
            ASSERT_TRUE(received->save(secrets, kAccount).has_value());
        }
        if (c.before == Case::other) previous = keyID(storeIdentity(kAccount));
        // Both flags start as true, so finding them false afterwards shows that the join cleared
        // them.
        standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
        standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
        make();
        serve(sealedBundle(*received));

        const auto changesBefore = store->pairingChanged().value();
        // The blanks and line breaks around the link stand for pasted text and must not make it
        // invalid.
        const auto result = join("  \n" + link() + "\n");
        ASSERT_TRUE(result.has_value()) << describe(result.error());
        EXPECT_GT(store->pairingChanged().value(), changesBefore);
        EXPECT_EQ(accountKeyID(), keyID(*received));
        // The fallback of true means that a missing flag fails here: the join has to leave an
        // explicit false.
        EXPECT_FALSE(standard.boolOr(MacPresenceStore::kStandaloneIdentityKey, true));
        EXPECT_FALSE(standard.boolOr(MacPresenceStore::kCloudSyncPausedKey, true));
        EXPECT_TRUE(standard.boolOr(MacPresenceStore::kPairedViaCodeKey, false));
        EXPECT_EQ(store->activeIdentityID(), keyID(*received));
        EXPECT_NE(coordinator().relay, nullptr);
        EXPECT_EQ(fishStarts, 1);
        if (c.before == Case::other) {
            // The old wallet facts left under the old key, then the old identity was parked
            // (the merge failed with the 500, so it still waits).
            ASSERT_EQ(fishSyncs.size(), 2u);
            EXPECT_TRUE(fishSyncs[0].flush);
            EXPECT_FALSE(fishSyncs[0].settle);
            EXPECT_FALSE(fishSyncs[0].pendingAtThatTime);
            // The first flush still saw the old account and an empty pending slot, so the old
            // account's facts went out while its key was in use. Parking first would have sent
            // them under the wrong account.
            EXPECT_EQ(fishSyncs[0].accountAtThatTime, previous);
            EXPECT_EQ(pendingKeyID(), previous);
        } else {
            ASSERT_EQ(fishSyncs.size(), 1u);
            EXPECT_FALSE(pendingStored());
        }
        // The last flush in each case ran with the new identity already stored, so it signs as the
        // account just joined.
        EXPECT_TRUE(fishSyncs.back().flush);
        EXPECT_FALSE(fishSyncs.back().settle);
        EXPECT_EQ(fishSyncs.back().accountAtThatTime, keyID(*received));
        store.reset();
        settle();
    }
}

TEST_F(StorePairingTest, RedeemAndKeyringFailuresComeBackWithNothingChanged) {
    const FriendsIdentity own = storeIdentity(kAccount);
    auto received = FriendsIdentity::generate();
    ASSERT_TRUE(received.has_value());
    make();

    serve(std::nullopt, 404);
    auto result = join(link());
    ASSERT_FALSE(result.has_value());
    const FriendsError* e = friendsError(result.error());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->status, 404);

    // A bundle sealed under another key.
    serve("AAAA" + sealedBundle(*received).substr(4));
    // Four Base64 characters stand for three bytes, so the text keeps its length and still
    // decodes. The failure comes from opening the box, not from reading it.
    EXPECT_FALSE(join(link()).has_value());

    // The keyring refuses the new identity.
    serve(sealedBundle(*received));
    // Refuses writes to the account service alone. Other secrets can still be written, so the
    // keychain error must come from saving the received identity.
    secrets.setWriteFailure([](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        if (key.service == IdentityLocation::accountService) return SecretStoreError{secret_status::ioError, "no"};
        return std::nullopt;
    });
    result = join(link());
    ASSERT_FALSE(result.has_value());
    e = friendsError(result.error());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, FriendsError::Case::keychain);

    // All three failures ran against the same store, one after the other, so this also shows that
    // none of them left half a join behind.
    EXPECT_EQ(accountKeyID(), keyID(own));
    EXPECT_FALSE(standard.contains(MacPresenceStore::kPairedViaCodeKey));
    // make() alone does not activate a stored identity, and a failed join must not do so either.
    EXPECT_FALSE(store->activeIdentityID().has_value());
}

// ---- QR key adoption

TEST_F(StorePairingTest, AdoptingAKeyParksOnlyAStandaloneIdentityOfAnotherAccount) {
    // The first three flags set up the case and the last three state the outcome. An own identity
    // of another owner is parked and the flag cleared; if the parking write fails, identity and
    // flag stay together, so the own account is not lost.
    struct Case {
        const char* name;
        bool standalone;
        bool ownerIsIdentity;
        bool parkFails;
        bool identityStays;
        bool parked;
        bool standaloneAfter;
    };
    const Case cases[] = {
        {"joined identity is left alone", false, false, false, true, false, false},
        {"own account of another owner is parked", true, false, false, false, true, false},
        {"own account that is the owner stays", true, true, false, true, false, false},
        {"parking fails: identity and flag stay", true, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A write refusal set by an earlier case would still be in force and could spoil this
        // one's preparation.
        secrets.setWriteFailure({});
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(secrets, kAccount);
        FriendsIdentity::remove(secrets, kPending);
        const FriendsIdentity identity = storeIdentity(kAccount);
        standard.setBool(MacPresenceStore::kStandaloneIdentityKey, c.standalone);
        standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
        make();
        // Set after the identity is stored and the store is built, so the adoption is what runs
        // into it.
        if (c.parkFails) {
            secrets.setWriteFailure([](const SecretItemKey& key) -> std::optional<SecretStoreError> {
                if (key.service == IdentityLocation::pendingMergeService) return SecretStoreError{secret_status::ioError, "no"};
                return std::nullopt;
            });
        }
        auto signing = Ed25519::PrivateKey::generate();
        ASSERT_TRUE(signing.has_value());
        const std::string owner = c.ownerIsIdentity ? keyID(identity) : "acct-phone";

        const auto changesBefore = store->pairingChanged().value();
        // The key comes without an owner and the owner as a separate argument; the stored key must
        // hold the two combined. The call succeeds even where parking fails, because the key
        // itself could be stored.
        ASSERT_TRUE(store->adoptDeviceKey(PelkoDeviceKey{*signing, "dev-qr", std::nullopt}, owner).has_value());
        EXPECT_GT(store->pairingChanged().value(), changesBefore);
        const auto stored = PelkoDeviceKeyStore{}.load(secrets);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->ownerID, owner);
        EXPECT_EQ(stored->deviceID, "dev-qr");
        EXPECT_EQ(accountKeyID().has_value(), c.identityStays);
        EXPECT_EQ(pendingKeyID(), c.parked ? std::optional(keyID(identity)) : std::nullopt);
        EXPECT_FALSE(standard.boolOr(MacPresenceStore::kCloudSyncPausedKey, true));
        EXPECT_EQ(standard.boolOr(MacPresenceStore::kStandaloneIdentityKey, true), c.standaloneAfter);
        store.reset();
        settle();
    }
}

TEST_F(StorePairingTest, AKeyThatCannotBeStoredChangesNothing) {
    storeIdentity(kAccount);
    standard.setBool(MacPresenceStore::kStandaloneIdentityKey, true);
    standard.setBool(MacPresenceStore::kCloudSyncPausedKey, true);
    make();
    // This time each write is refused, so the device key itself cannot be saved. The flags and the
    // account identity must then be as they were, which means the key has to be stored before
    // anything else is touched.
    secrets.setWriteFailure([](const SecretItemKey&) -> std::optional<SecretStoreError> {
        return SecretStoreError{secret_status::ioError, "no"};
    });
    auto signing = Ed25519::PrivateKey::generate();
    ASSERT_TRUE(signing.has_value());
    const auto result = store->adoptDeviceKey(PelkoDeviceKey{*signing, "dev-qr", std::nullopt}, "acct-phone");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, FriendsError::Case::keychain);
    EXPECT_FALSE(deviceKeyStored());
    EXPECT_TRUE(accountKeyID().has_value());
    EXPECT_TRUE(standard.boolOr(MacPresenceStore::kStandaloneIdentityKey, false));
    EXPECT_TRUE(standard.boolOr(MacPresenceStore::kCloudSyncPausedKey, false));
}

// ---- exit pairing

TEST_F(StorePairingTest, ExitPairingAlwaysEndsUnlinkedAndForgetsOnlyWhatWasReceived) {
    // The first group of fields describes the computer before the exit, the later ones what is
    // expected after it. In this table `identityLeft` and `pausedAfter` agree in each row: cloud
    // sync can be resumed exactly where an identity is left to resume with.
    struct Case {
        const char* name;
        bool deviceKey;        // else the account identity signs
        bool pairedViaCode;
        bool linked;           // the relay is wired
        int removalStatus;     // 0: the network is down
        bool petHere;
        // One leave intent is expected where a device key signs, the removal cannot reach the
        // server and the pet is here. A removal answered with 200 needs none, and neither does a
        // pet that is on another computer.
        std::size_t intents;
        bool identityLeft;
        bool pausedAfter;
        bool identity = true;  // an account identity is stored beside the key
    };
    const Case cases[] = {
        {"own account, no relay", false, false, false, 200, true, 0, true, true},
        {"joined by link, no relay", false, true, false, 200, true, 0, false, false},
        {"own account, removed", false, false, true, 200, true, 0, true, true},
        {"joined by link, removal fails", false, true, true, 500, true, 0, false, false},
        {"device key, removed", true, false, true, 200, true, 0, true, true},
        {"device key, server unreachable, pet here", true, false, true, 0, true, 1, true, true},
        {"device key, removal fails, pet elsewhere", true, false, true, 500, false, 0, true, true},
        {"device key alone, server unreachable", true, false, true, 0, true, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secrets.remove(PelkoDeviceKeyStore{}.baseQuery());
        FriendsIdentity::remove(secrets, kAccount);
        // The exit of the previous case may have set this flag, and a leftover true would hide an
        // exit that forgets to set it.
        standard.remove(MacPresenceStore::kCloudSyncPausedKey);
        if (c.identity) storeIdentity(kAccount);
        // A pending identity is there in each case, so its disappearance can be seen where it is
        // expected.
        storeIdentity(kPending);
        if (c.deviceKey) {
            auto signing = Ed25519::PrivateKey::generate();
            ASSERT_TRUE(signing.has_value());
            ASSERT_TRUE(
                PelkoDeviceKeyStore{}.save(secrets, PelkoDeviceKey{*signing, "dev-qr", "acct-phone"}).has_value());
        }
        standard.setBool(MacPresenceStore::kPairedViaCodeKey, c.pairedViaCode);
        // Where the pet is comes from the cache file that the coordinator loads in make(), so it
        // has to be written before that call.
        if (c.petHere) {
            seed(petAt(PetLocation::mac, kLocalId));
        } else {
            seed(petAt(PetLocation::windows, "pc-9"), {storeDevice("pc-9", PetDeviceKind::windows)});
        }
        make();
        const int removal = c.removalStatus;
        transport.setResponder([removal](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            if (r.method == "DELETE" && r.url.find("/v1/me/devices/") != std::string::npos) {
                // Zero is a connection failure with no answer at all, unlike a 500, where the
                // server was reached but refused.
                if (removal == 0) {
                    return FakeHttpTransport::Answer(
                        std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "down"}));
                }
                return FakeHttpTransport::Answer(HttpResponse{removal, {}, removal == 200 ? removedBody() : "{}"});
            }
            // When the network is down the leave intent fails too, and the exit must still finish
            // and end unlinked.
            if (r.url.ends_with("/v1/me/pet/intents") && removal == 0) {
                return FakeHttpTransport::Answer(
                    std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "down"}));
            }
            return FakeHttpTransport::Answer(HttpResponse{500, {}, R"({"error":"internal"})"});
        });
        // Without this call the stored credentials stay unused and the relay is null, which is how
        // the cases without a relay are made.
        if (c.linked) {
            store->refreshIdentityLink(true, {});
            settle();
        }
        ASSERT_EQ(coordinator().relay != nullptr, c.linked);
        // Linking has already sent requests. Counting starts here so that just the exit's own
        // requests are checked.
        const std::size_t before = transport.requestCount();

        const auto changesBefore = store->pairingChanged().value();
        bool done = false;
        store->exitPairing([&] { done = true; });
        // The completion must not run inside the call, not even when there is no relay and so
        // nothing to wait for.
        EXPECT_FALSE(done);
        settle();
        EXPECT_TRUE(done);
        EXPECT_GT(store->pairingChanged().value(), changesBefore);
        std::size_t removals = 0, intents = 0;
        for (std::size_t i = before; i < transport.requestCount(); ++i) {
            const HttpRequest& r = transport.request(i);
            if (r.method == "DELETE" && r.url.ends_with(std::string("/v1/me/devices/") + kLocalId)) ++removals;
            if (r.method == "POST" && r.url.ends_with("/v1/me/pet/intents")) {
                ++intents;
                // Compared as parsed JSON, so the order of the fields does not matter. A request
                // without a body becomes an empty object and fails the comparison instead of the
                // parsing.
                EXPECT_EQ(nlohmann::json::parse(r.body.value_or("{}")),
                          (nlohmann::json{{"intent", "leave"}, {"deviceId", kLocalId}, {"reason", "deviceAway"}}));
            }
        }
        // One attempt when the relay is wired, whatever its result: a failed removal is not
        // repeated and does not stop the exit.
        EXPECT_EQ(removals, c.linked ? 1u : 0u);
        EXPECT_EQ(intents, c.intents);
        EXPECT_FALSE(deviceKeyStored());
        EXPECT_EQ(accountKeyID().has_value(), c.identityLeft);
        // The pending identity must go together with a device key or a received identity. For an
        // own account without a device key nothing is demanded of it here.
        if (c.deviceKey || !c.identityLeft) {
            EXPECT_FALSE(pendingStored());
        }
        EXPECT_EQ(standard.boolOr(MacPresenceStore::kCloudSyncPausedKey, false), c.pausedAfter);
        EXPECT_EQ(store->canResumeCloudSync(), c.pausedAfter);
        EXPECT_FALSE(store->activeIdentityID().has_value());
        EXPECT_EQ(coordinator().relay, nullptr);
        EXPECT_FALSE(store->isCloudPaired().value());
        // The pet ends up on this computer even in the case where it started on the other one,
        // because an unlinked computer has no one to share it with.
        EXPECT_EQ(store->location().value(), MacPetLocation::mac);
        store.reset();
        settle();
        // Done after the store is gone, so the next case loads the cache its own seed() writes and
        // nothing from this one.
        std::filesystem::remove(folder.path() / PetPresenceCoordinator::cacheFileName(kLocalId));
    }
}

}  // namespace
}  // namespace nappaw::store_testing
