/*
 * Checks how the account identity and the device key are saved, loaded and removed, using a secret
 * store held in memory. An identity is stored as two items, a sign half and a box half, and much
 * of the code here guards one rule: halves that were not made together must not be loaded as a
 * pair. Failures are set up through the store's read and write rules; the tests then look at the
 * stored items and count the writes, which shows a change that a returned value would hide. Items
 * lie either in an access group or outside any group, and with a group given both places matter.
 * The device key is a single JSON record, where a missing item and a failed read have to be told
 * apart.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ServerFixtures.hpp"
#include "crypto/Base64.hpp"
#include "platform/fake/MemorySecretStore.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw {
namespace {

using testing::counting;
using namespace std::string_literals;

const std::string kGroup = "ABCDE12345.com.quorvel.nappaw";

// Spells out the service and account names by hand instead of asking IdentityLocation for them. A
// changed name then fails here, where it would otherwise leave identities already stored under the
// old name unfound.
SecretItemKey item(const char* name, std::optional<std::string> group = std::nullopt,
                   std::string service = "pelko.friends.identity.v1") {
    return {std::move(service), std::string("production.") + name, std::move(group)};
}

Bytes rawSign(const FriendsIdentity& identity) { return identity.signing.raw().unprotectedCopy(); }
Bytes rawBox(const FriendsIdentity& identity) { return identity.box.raw().unprotectedCopy(); }

struct GroupCase {
    std::optional<std::string> setting;
    std::optional<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter with it. The quotes
// make blanks in a setting visible.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << "\"" << c.setting.value_or("(none)") << "\""; }

class AccessGroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(AccessGroupTest, FollowsTheTeamPrefixRule) {
    EXPECT_EQ(keychainAccessGroup(GetParam().setting), GetParam().expected);
}

// After trimming, the rule wants ten capital letters or digits, a dot and something behind it.
// ABCDE1234 has nine and ABCDE123456 has eleven, so both are refused, as are lower case letters
// and an empty rest. Extra dots before the prefix or after it do no harm, and the text comes back
// with them in place.
INSTANTIATE_TEST_SUITE_P(
    Settings, AccessGroupTest,
    ::testing::Values(GroupCase{std::nullopt, std::nullopt}, GroupCase{"   \n", std::nullopt},
                      GroupCase{"$(AppIdentifierPrefix)com.quorvel", std::nullopt},
                      GroupCase{"  ABCDE12345.com.quorvel.shared \n", "ABCDE12345.com.quorvel.shared"},
                      GroupCase{"abcde12345.com.quorvel", std::nullopt}, GroupCase{"ABCDE1234.com", std::nullopt},
                      GroupCase{"ABCDE123456.com", std::nullopt}, GroupCase{"ABCDE12345.", std::nullopt},
                      GroupCase{"ABCDE12345", std::nullopt}, GroupCase{"..ABCDE12345.x", "..ABCDE12345.x"},
                      GroupCase{"ABCDE12345..x", "ABCDE12345..x"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Identity, LoadOrCreateStoresRawKeysAndLoadsTheSameIdentityBack) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    const auto created = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(store.peek(item("sign")), rawSign(*created));
    EXPECT_EQ(store.peek(item("box")), rawBox(*created));

    const auto loaded = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(rawSign(*loaded), rawSign(*created));
    // Both writes come from the first call, one for each half; loading the identity back wrote
    // nothing.
    EXPECT_EQ(store.writes().size(), 2u);
}

TEST(Identity, MissingBoxHalfIsReplacedByAWholeNewPair) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    ASSERT_TRUE(store.write(item("sign"), counting(7), "x"));
    // Half an identity counts as absent, which is why loadOrCreate may go on and make a new one.
    EXPECT_FALSE(FriendsIdentity::load(store, location).has_value());
    const auto created = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_TRUE(created.has_value());
    // The lone half is overwritten, not completed: a new box beside the old sign would join keys
    // that were not made together.
    EXPECT_NE(store.peek(item("sign")), counting(7));
    EXPECT_EQ(store.peek(item("box")), rawBox(*created));
}

TEST(Identity, ReadFailureIsAnErrorAndNeverReplacesTheStoredIdentity) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    const auto original = *FriendsIdentity::loadOrCreate(store, location);
    // Each read fails from here on. The status has to reach the caller, because an identity that
    // merely cannot be read is still there and must not be replaced.
    store.setReadFailure([](const SecretItemKey&) { return SecretStoreError{secret_status::authFailed, "locked"}; });

    EXPECT_FALSE(FriendsIdentity::load(store, location).has_value());
    const auto result = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ServerCallError{FriendsError::keychain(secret_status::authFailed)});

    store.setReadFailure(nullptr);
    EXPECT_EQ(store.peek(item("sign")), rawSign(original));
    // Still the two writes of the first creation, so the failed call did not even try to save.
    EXPECT_EQ(store.writes().size(), 2u);
}

// Fails only the n-th read from now on (counting from 1), as a keyring that hiccups once.
MemorySecretStore::FailureRule failingRead(int n, std::int32_t status = secret_status::authFailed) {
    // The counter is shared, so copies of the lambda go on with the same count, and it can be
    // raised although the lambda is not mutable.
    auto count = std::make_shared<int>(0);
    return [count, n, status](const SecretItemKey&) -> std::optional<SecretStoreError> {
        // Testing for equality makes the failure a single one: with n = 2, read 1 passes, read 2
        // fails and read 3 passes again.
        if (++*count == n) return SecretStoreError{status, "read failed once"};
        return std::nullopt;
    };
}

// failingRead is a position within one loadOrCreate call, so the cases rest on the order in which
// a load reads its items.
struct OneShotCase {
    const char* name;
    std::optional<std::string> group;  // the identity itself is stored outside any group
    int failingRead;
};

void PrintTo(const OneShotCase& c, std::ostream* os) { *os << c.name; }

class OneShotReadFailureTest : public ::testing::TestWithParam<OneShotCase> {};

// A load that took the failed read for "absent" would make and save a new identity, and
// the save's own later read would go through: the account key would be replaced.
TEST_P(OneShotReadFailureTest, LoadOrCreateFailsAndKeepsTheStoredIdentity) {
    MemorySecretStore store;
    const auto original = testing::freshIdentity();
    ASSERT_TRUE(original.save(store, IdentityLocation::account(std::nullopt)));
    // Taken after the save, so that only a write made by the failing call can change the number.
    const auto writes = store.writes().size();
    const auto location = IdentityLocation::account(GetParam().group);

    // Set after the save as well, because the reads a save makes would otherwise use up the count.
    store.setReadFailure(failingRead(GetParam().failingRead));
    const auto result = FriendsIdentity::loadOrCreate(store, location);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ServerCallError{FriendsError::keychain(secret_status::authFailed)});
    EXPECT_EQ(store.writes().size(), writes);
    EXPECT_EQ(store.peek(item("sign")), rawSign(original));
    EXPECT_EQ(store.peek(item("box")), rawBox(original));

    // The rule's single failure is spent, so these reads pass and must still find the identity
    // saved at the start.
    const auto again = FriendsIdentity::loadOrCreate(store, location);  // the keyring answers again
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(rawSign(*again), rawSign(original));
    EXPECT_EQ(rawBox(*again), rawBox(original));
}

// Without a group a load reads sign (1), then box (2). With one it first reads the group's sign
// (1); nothing is there, so it goes on to the sign (2) and the box (3) outside the group. If that
// order changes, these numbers have to change with it, or a case fails a different read than its
// name says.
INSTANTIATE_TEST_SUITE_P(Reads, OneShotReadFailureTest,
                         ::testing::Values(OneShotCase{"SignRead", std::nullopt, 1},
                                           OneShotCase{"BoxRead", std::nullopt, 2},
                                           OneShotCase{"GroupSignRead", kGroup, 1},
                                           OneShotCase{"OutsideSignRead", kGroup, 2},
                                           OneShotCase{"OutsideBoxRead", kGroup, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the old "sign" a failed "box" write could not be undone, so nothing is written.
TEST(Identity, SaveWritesNothingWhenTheOldSignHalfCannotBeRead) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    const auto original = *FriendsIdentity::loadOrCreate(store, location);
    // A save reads the old sign half before its first write, so failing read 1 hits exactly that
    // step.
    store.setReadFailure(failingRead(1, secret_status::ioError));
    const auto saved = testing::freshIdentity().save(store, location);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), FriendsError::keychain(secret_status::ioError));
    EXPECT_EQ(store.writes().size(), 2u);
    EXPECT_EQ(store.peek(item("sign")), rawSign(original));
    EXPECT_EQ(store.peek(item("box")), rawBox(original));
}

TEST(Identity, NoKeyringMeansKeychainErrorAndNothingStored) {
    MemorySecretStore store;
    store.setUnavailable(secret_status::notAvailable);
    const auto result = FriendsIdentity::loadOrCreate(store, IdentityLocation::account(std::nullopt));
    ASSERT_FALSE(result.has_value());
    // The store's own status is passed on, and no identity is handed out that could not be found
    // again at the next start.
    EXPECT_EQ(result.error(), ServerCallError{FriendsError::keychain(secret_status::notAvailable)});
    EXPECT_EQ(store.itemCount(), 0u);
}

TEST(Identity, FailedBoxWriteRestoresThePreviousSignHalf) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    const auto original = *FriendsIdentity::loadOrCreate(store, location);

    // The sign half is written first and passes, so the save breaks off with the new sign already
    // lying over the old one.
    store.setWriteFailure([](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        if (key.account == "production.box") return SecretStoreError{-25299, "duplicate"};
        return std::nullopt;
    });
    const auto replacement = testing::freshIdentity();
    const auto saved = replacement.save(store, location);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), FriendsError::keychain(-25299));

    store.setWriteFailure(nullptr);
    const auto loaded = FriendsIdentity::load(store, location);
    ASSERT_TRUE(loaded.has_value());
    // Both halves are the old ones again: the save put the old sign back after the box had failed.
    EXPECT_EQ(rawSign(*loaded), rawSign(original));
    EXPECT_EQ(rawBox(*loaded), rawBox(original));
}

TEST(Identity, FailedBoxWriteWhoseUndoFailsLeavesNoMixedPair) {
    MemorySecretStore store;
    const auto location = IdentityLocation::account(std::nullopt);
    const auto original = *FriendsIdentity::loadOrCreate(store, location);
    auto signWrites = std::make_shared<int>(0);
    store.setWriteFailure([signWrites](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        if (key.account == "production.box") return SecretStoreError{secret_status::ioError, "box"};
        // Sign write 1 stores the new half and write 2 is the undo, so this fails only the undo.
        if (++*signWrites == 2) return SecretStoreError{secret_status::ioError, "the old sign cannot go back"};
        return std::nullopt;
    });
    const auto saved = testing::freshIdentity().save(store, location);
    EXPECT_EQ(saved.error(), FriendsError::keychain(secret_status::ioError));

    store.setWriteFailure(nullptr);
    // When the old sign cannot go back, the new one is removed. A missing half reads as no
    // identity, whereas a new sign beside the old box would load as a pair that does not belong
    // together.
    EXPECT_FALSE(store.contains(item("sign")));
    EXPECT_EQ(store.peek(item("box")), rawBox(original));
    EXPECT_FALSE(FriendsIdentity::load(store, location).has_value());
}

TEST(Identity, FailedBoxWriteOfAFirstSaveLeavesNoHalfBehind) {
    MemorySecretStore store;
    store.setWriteFailure([](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        if (key.account == "production.box") return SecretStoreError{secret_status::ioError, "io"};
        return std::nullopt;
    });
    // There was no earlier sign to put back, so undoing this save means removing the one just
    // written.
    EXPECT_FALSE(FriendsIdentity::loadOrCreate(store, IdentityLocation::account(std::nullopt)).has_value());
    EXPECT_EQ(store.itemCount(), 0u);
}

TEST(Identity, FoundOutsideTheGroupIsCopiedIntoIt) {
    MemorySecretStore store;
    const auto identity = testing::fixedIdentity();
    ASSERT_TRUE(identity.save(store, IdentityLocation::account(std::nullopt)));

    const auto location = IdentityLocation::account(kGroup);
    // This load also writes: an identity found only outside the group is copied into the group,
    // both halves of it.
    const auto first = FriendsIdentity::load(store, location);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(store.peek(item("sign", kGroup)), rawSign(identity));
    EXPECT_EQ(store.peek(item("box", kGroup)), rawBox(identity));
    EXPECT_TRUE(store.contains(item("sign")));  // the old items stay

    // The second load finds the group's own items, so it has nothing left to copy.
    const auto writes = store.writes().size();
    EXPECT_TRUE(FriendsIdentity::load(store, location).has_value());
    EXPECT_EQ(store.writes().size(), writes);
}

TEST(Identity, WithoutTheGroupEntitlementBothHalvesGoOutsideAnyGroup) {
    MemorySecretStore store;
    // Refuses any key that names a group, as the system does for a program without the
    // entitlement.
    store.setWriteFailure([](const SecretItemKey& key) -> std::optional<SecretStoreError> {
        if (key.accessGroup) return SecretStoreError{secret_status::missingEntitlement, "entitlement"};
        return std::nullopt;
    });
    const auto identity = testing::fixedIdentity();
    // With this status the save goes on without the group and succeeds, while an I/O error on the
    // box makes it fail.
    ASSERT_TRUE(identity.save(store, IdentityLocation::account(kGroup)));
    EXPECT_EQ(store.peek(item("sign")), rawSign(identity));
    EXPECT_EQ(store.peek(item("box")), rawBox(identity));
    // The sign half must not stay behind in the group, or the two halves would lie in different
    // places.
    EXPECT_FALSE(store.contains(item("sign", kGroup)));
}

TEST(Identity, RemoveClearsBothPlacesAndIgnoresMissingItems) {
    MemorySecretStore store;
    FriendsIdentity::remove(store, IdentityLocation::account(kGroup));  // nothing stored: no failure
    ASSERT_TRUE(testing::fixedIdentity().save(store, IdentityLocation::account(std::nullopt)));
    ASSERT_TRUE(testing::fixedIdentity().save(store, IdentityLocation::account(kGroup)));
    // Four items are stored now, two in each place. Removing only the group's pair would let the
    // next load find the other one and copy it back.
    FriendsIdentity::remove(store, IdentityLocation::account(kGroup));
    EXPECT_EQ(store.itemCount(), 0u);
}

TEST(DeviceKey, RoundTripsWithAndWithoutOwner) {
    MemorySecretStore store;
    const PelkoDeviceKeyStore keys;
    EXPECT_FALSE(keys.load(store).has_value());
    // No owner, an empty owner and a real one: the empty text has to come back as empty and not
    // turn into no owner.
    for (std::optional<std::string> owner : {std::optional<std::string>{}, std::optional<std::string>{""},
                                             std::optional<std::string>{"acct-1"}}) {
        // The quotes in the device ID have to be escaped in the stored JSON, or the record could
        // not be read back.
        ASSERT_TRUE(keys.save(store, PelkoDeviceKey{testing::rfcSigningKey(), "dev-\"1\"", owner}));
        const auto stored = store.peek(keys.baseQuery());
        ASSERT_TRUE(stored.has_value());
        const std::string json(stored->begin(), stored->end());
        // Without an owner the member is left out altogether, not written as null.
        EXPECT_EQ(json.find("ownerID") != std::string::npos, owner.has_value()) << json;
        const auto loaded = keys.load(store);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(loaded->deviceID, "dev-\"1\"");
        EXPECT_EQ(loaded->ownerID, owner);
        EXPECT_EQ(loaded->signing.raw(), testing::rfcSigningKey().raw());
    }
    // Pins the names the record lies under; with any of them changed, device keys already stored
    // would no longer be found.
    EXPECT_EQ(keys.baseQuery(), (SecretItemKey{"pelko.device.key.v2", "production.deviceKey", std::nullopt}));
}

TEST(DeviceKey, SignTextInEitherBase64FormLoadsAndDamagedRecordsReadAsAbsent) {
    MemorySecretStore store;
    const PelkoDeviceKeyStore keys;
    const Bytes seed = testing::fromHex(testing::kRfcSecret);
    const std::string standard = Base64::encode(seed);
    // An ASSERT inside a lambda returns from the lambda only, so after a failed write the test
    // would still run on.
    auto put = [&](const std::string& json) { ASSERT_TRUE(store.write(keys.baseQuery(), bytesOf(json), "x")); };

    // The unknown member extra is ignored, and sign text in the standard Base64 form is accepted.
    put(R"({"deviceID":"d","sign":")" + standard + R"(","extra":1})");
    ASSERT_TRUE(keys.load(store).has_value());
    EXPECT_EQ(keys.load(store)->signing.raw(), testing::rfcSigningKey().raw());

    // One damaged part is enough to drop the record: text that is not JSON, a missing sign, sign
    // text cut off after ten characters, or a numeric deviceID beside a good sign.
    for (const std::string& bad : {std::string("not json"), R"({"deviceID":"d"})"s,
                                  R"({"sign":")" + standard.substr(0, 10) + " " + R"(","deviceID":"d"})",
                                  R"({"sign":")" + Base64::encodeUrl(testing::counting(1, 31)) + R"(","deviceID":"d"})",
                                  R"({"sign":")" + Base64::encodeUrl(seed) + R"(","deviceID":5})"}) {
        put(bad);
        EXPECT_FALSE(keys.load(store).has_value()) << bad;
    }
}

TEST(DeviceKey, AReadFailureIsAnErrorAndOnlyAMissingItemIsAbsent) {
    MemorySecretStore store;
    const PelkoDeviceKeyStore keys;
    // The result is nested: the outer level says whether the read worked, the inner one whether
    // there was an item. A missing item is therefore a success with nothing inside.
    const auto missing = keys.loadChecked(store);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());

    ASSERT_TRUE(keys.save(store, PelkoDeviceKey{testing::rfcSigningKey(), "dev", std::string("acct")}));
    store.setReadFailure([](const SecretItemKey&) { return SecretStoreError{secret_status::ioError, "locked"}; });
    const auto failed = keys.loadChecked(store);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), FriendsError::keychain(secret_status::ioError));
    // load gives no value in both cases, so code that makes a new key when none exists has to ask
    // loadChecked, or a locked keyring would cost it the old key.
    EXPECT_FALSE(keys.load(store).has_value()) << "load keeps reading a failure as absent";

    store.setReadFailure({});
    const auto loaded = keys.loadChecked(store);
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ((*loaded)->ownerID, "acct");
}

TEST(DeviceKey, FailedSaveKeepsTheOldKey) {
    MemorySecretStore store;
    const PelkoDeviceKeyStore keys;
    ASSERT_TRUE(keys.save(store, PelkoDeviceKey{testing::rfcSigningKey(), "old", std::nullopt}));
    store.setWriteFailure([](const SecretItemKey&) { return SecretStoreError{secret_status::ioError, "io"}; });
    const auto saved = keys.save(store, PelkoDeviceKey{testing::freshSigningKey(), "new", std::nullopt});
    EXPECT_EQ(saved.error(), FriendsError::keychain(secret_status::ioError));
    // The record is one item and needs one write, so a failed write leaves the old key whole. No
    // undo is needed, unlike with the two halves of an identity.
    EXPECT_EQ(keys.load(store)->deviceID, "old");
}

}  // namespace
}  // namespace nappaw
