// The erase row over the real presence store (memory keyring and suites, the recording HTTP
// transport, virtual time): the mode follows the keys the store holds, and each way the
// erase ends shows its line, with the keys kept or gone as the server answered.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presence/store/StoreFixture.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/erase/MacAccountDeletion.hpp"
#include "den/settings/erase/MacPresenceStoreErase.hpp"
#include "server/FriendsIdentity.hpp"
#include "server/PelkoAuthSigner.hpp"

namespace nappaw::store_testing {
namespace {

const IdentityLocation kAccountKey = IdentityLocation::account(std::nullopt);

// What this computer holds before the erase.
enum class Keys { none, account, foreignDeviceKey };

struct EraseCase {
    const char* name;
    Keys keys;
    // The answer to "DELETE /v1/me" (and to the device removal); 0: the connection fails.
    int status;
    std::string body;
    MacAccountDeletionMode mode;
    const char* line;
    // The account identity is still stored afterwards.
    bool identityKept;
    MacAccountDeletionMode modeAfter;
};

class StoreEraseTest : public StoreFixture, public ::testing::WithParamInterface<EraseCase> {
protected:
    ~StoreEraseTest() override {
        // A stopped LAN peer's last step waits on the run loop: run it while the fakes live.
        store.reset();
        runLoop.runPending();
    }
    // The deletion requests get the case's answer; the relay's sync traffic a plain 200.
    void answer(int status, std::string body) {
        transport.setResponder([status, body](const HttpRequest& r) -> std::optional<FakeHttpTransport::Answer> {
            if (r.method != "DELETE") return FakeHttpTransport::Answer(HttpResponse{200, {}, "{}"});
            if (status == 0) {
                return FakeHttpTransport::Answer(std::unexpected(HttpFailure{HttpFailure::Kind::connectionFailed, "down"}));
            }
            return FakeHttpTransport::Answer(HttpResponse{status, {}, body});
        });
    }
    std::size_t deletes() const {
        std::size_t n = 0;
        for (std::size_t i = 0; i < transport.requestCount(); ++i) n += transport.request(i).method == "DELETE";
        return n;
    }
    bool identityStored() { return FriendsIdentity::load(secrets, kAccountKey).has_value(); }

    MemoryDefaults denStandard;
    AppGroupSuite denSuites{denStandard, std::make_unique<MemoryDefaults>()};
    MacDenViewState den{MacDenViewState::Inputs{denSuites, 0, false}};
};

TEST_P(StoreEraseTest, TheRowShowsHowTheStoresEraseEnded) {
    const EraseCase& c = GetParam();
    answer(c.status, c.body);
    if (c.keys == Keys::account) {
        auto identity = FriendsIdentity::generate();
        ASSERT_TRUE(identity && identity->save(secrets, kAccountKey));
    } else if (c.keys == Keys::foreignDeviceKey) {
        auto signing = Ed25519::PrivateKey::generate();
        ASSERT_TRUE(signing.has_value());
        ASSERT_TRUE(PelkoDeviceKeyStore{}.save(secrets, PelkoDeviceKey{*signing, "dev-qr", "acct-phone"}));
    }
    make();
    store->refreshIdentityLink(true, {});
    settle();

    MacPresenceStoreErase erase{*store};
    int told = 0;
    const Subscription watch = erase.subscribeChanges([&] { ++told; });
    MacAccountDeletion deletion{erase, den};
    EXPECT_EQ(deletion.mode(), c.mode);

    const std::size_t deletesBefore = deletes();
    deletion.confirmAccountDeletion();
    EXPECT_TRUE(den.isDeletingAccount.value());
    settle();
    EXPECT_FALSE(den.isDeletingAccount.value());
    EXPECT_EQ(den.accountDeleteMessage.value(), std::optional<std::string>(c.line));
    EXPECT_EQ(identityStored(), c.identityKept);
    EXPECT_EQ(deletion.mode(), c.modeAfter);
    // The outcome line stays while the row's title follows what the store left.
    EXPECT_EQ(deletion.row().title, MacAccountDeletionTexts::rowTitle(c.modeAfter));
    EXPECT_EQ(deletion.row().subtitle, c.line);
    if (c.keys == Keys::none) {
        EXPECT_EQ(deletes(), deletesBefore) << "nothing to delete on the server";
    } else {
        EXPECT_GT(deletes(), deletesBefore);
    }
    if (c.modeAfter != c.mode) {
        EXPECT_GT(told, 0) << "the row was not told the keys went";
    }
    if (c.modeAfter == MacAccountDeletionMode::local) {
        EXPECT_FALSE(store->isCloudPaired().value());
        EXPECT_EQ(store->location().value(), MacPetLocation::mac);
        EXPECT_FALSE(PelkoDeviceKeyStore{}.load(secrets).has_value());
    }
}

constexpr const char* kDone = "已清空账号与本机数据。";
constexpr const char* kDeviceDone = "已断开连接并清空本机数据；如需删除云端账号，请在 iPhone 端操作。";
constexpr const char* kFailed = "删除未完成，请检查网络后再试。";
using Mode = MacAccountDeletionMode;

INSTANTIATE_TEST_SUITE_P(
    Ends, StoreEraseTest,
    ::testing::Values(
        EraseCase{"NothingStored", Keys::none, 200, "{}", Mode::local, kDone, false, Mode::local},
        EraseCase{"AccountDeleted", Keys::account, 200, "{}", Mode::account, kDone, false, Mode::local},
        // A wrong clock says nothing about the account: it and its key stay.
        EraseCase{"ClockSkew", Keys::account, 401, R"({"error":"clock_skew"})", Mode::account, kFailed, true,
                  Mode::account},
        EraseCase{"NetworkDown", Keys::account, 0, "", Mode::account, kFailed, true, Mode::account},
        EraseCase{"DeviceKeyOnly", Keys::foreignDeviceKey, 200, R"({"removed":true})", Mode::deviceKey, kDeviceDone,
                  false, Mode::local}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nappaw::store_testing
