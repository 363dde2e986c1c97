// The devices card over the real presence store (memory keyring and suites, the recording
// HTTP transport, virtual time): what the card reads follows the store, the clipboard
// pairing refuses stray text before any request, and leaving and resuming the pairing of a
// computer with an account of its own.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "presence/store/StoreFixture.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/devices/MacClipboardPairing.hpp"
#include "den/settings/devices/MacDevicesBlock.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/devices/MacPresenceStoreDevices.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "server/FriendsIdentity.hpp"

namespace nappaw::store_testing {
namespace {

class StoreDevicesTest : public StoreFixture {
protected:
    ~StoreDevicesTest() override {
        section.reset();
        watch = Subscription();
        devices.reset();
        // A stopped LAN peer's last step waits on the run loop: run it while the fakes live.
        store.reset();
        runLoop.runPending();
    }
    // Every request gets `status` with an empty object (the relay's sync passes included).
    void answerAll(int status) {
        transport.setResponder([status](const HttpRequest&) -> std::optional<FakeHttpTransport::Answer> {
            return FakeHttpTransport::Answer(HttpResponse{status, {}, "{}"});
        });
    }
    // The store, the card's adapter over it and the section, counting the adapter's news.
    void build() {
        make();
        devices = std::make_unique<MacPresenceStoreDevices>(*store);
        watch = devices->subscribeChanges([this] { ++changes; });
        section = std::make_unique<MacDevicesSection>(MacDevicesSection::Inputs{*devices, clipboard, state});
    }
    FriendsIdentity storeAccountIdentity() {
        auto identity = FriendsIdentity::generate();
        EXPECT_TRUE(identity.has_value());
        EXPECT_TRUE(identity->save(secrets, IdentityLocation::account(std::nullopt)).has_value());
        return *identity;
    }
    void refresh() {
        store->refreshIdentityLink(true, {});
        settle();
    }

    MemoryDefaults denStandard;
    AppGroupSuite denSuites{denStandard, std::make_unique<MemoryDefaults>()};
    MacDenViewState state{MacDenViewState::Inputs{denSuites, 0, false}};
    FakeClipboard clipboard;
    std::unique_ptr<MacPresenceStoreDevices> devices;
    std::unique_ptr<MacDevicesSection> section;
    Subscription watch;
    int changes = 0;
};

TEST_F(StoreDevicesTest, TheFactsAreTheStoresAndItsRegistrys) {
    PetState fresh;
    seed(fresh, {storeDevice("watch-1", PetDeviceKind::watch, "Watch"),
                 storeDevice("phone-1", PetDeviceKind::iphone, "iPhone")});
    build();
    settle();
    MacDevicesFacts facts = devices->facts();
    EXPECT_EQ(facts.registeredWatchCount, 1);
    // Other devices count only once this computer is paired.
    EXPECT_FALSE(facts.isCloudPaired);
    EXPECT_FALSE(facts.hasOtherRegisteredDevice);
    EXPECT_FALSE(facts.canResumeCloudSync);

    store->setPetName("年糕");
    EXPECT_EQ(devices->petName(), "年糕");

    const int before = changes;
    section->setFollowYouEnabled(!facts.followYouEnabled);
    EXPECT_EQ(devices->facts().followYouEnabled, !facts.followYouEnabled);
    EXPECT_EQ(store->followYouEnabled().value(), !facts.followYouEnabled);
    EXPECT_GT(changes, before);

    answerAll(200);
    storeAccountIdentity();
    refresh();
    facts = devices->facts();
    EXPECT_TRUE(facts.isCloudPaired);
    EXPECT_TRUE(facts.hasOtherRegisteredDevice);
    EXPECT_EQ(facts.registeredWatchCount, 1);
}

TEST_F(StoreDevicesTest, StrayClipboardTextFailsBeforeAnyRequest) {
    build();
    settle();
    const std::size_t requests = transport.requestCount();
    for (const char* text : {"hello", "pelko-pair://v2/join?c=abc&k=x"}) {
        SCOPED_TRACE(text);
        clipboard.setPlainText(text);
        EXPECT_EQ(section->pairFromClipboard(), MacClipboardPairing::Start::claiming);
        EXPECT_TRUE(state.isClaimingPair.value());
        settle();
        EXPECT_FALSE(state.isClaimingPair.value());
        EXPECT_EQ(state.pairStatusMessage.value(), MacClipboardPairing::failureLine());
    }
    EXPECT_EQ(transport.requestCount(), requests);
    EXPECT_FALSE(devices->facts().isCloudPaired);
}

TEST_F(StoreDevicesTest, LeavingKeepsTheOwnAccountPausedAndResumingRelinks) {
    answerAll(200);
    const FriendsIdentity identity = storeAccountIdentity();
    build();
    refresh();
    ASSERT_TRUE(devices->facts().isCloudPaired);

    const int before = changes;
    section->exitPairing();
    settle();
    EXPECT_EQ(state.pairStatusMessage.value(), MacDevicesTexts::exitedLine());
    MacDevicesFacts facts = devices->facts();
    EXPECT_FALSE(facts.isCloudPaired);
    EXPECT_TRUE(facts.canResumeCloudSync);
    EXPECT_EQ(facts.location, MacPetLocation::mac);
    EXPECT_GT(changes, before) << "the card was not told";
    // The computer's own identity stays for the resume.
    EXPECT_TRUE(FriendsIdentity::load(secrets, IdentityLocation::account(std::nullopt)).has_value());
    EXPECT_TRUE(makeMacDevicesBlock({facts, state.pairStatusMessage.value(), false}).showsReconnectButton);

    section->reconnect();
    settle();
    facts = devices->facts();
    EXPECT_TRUE(facts.isCloudPaired);
    EXPECT_FALSE(facts.canResumeCloudSync);
    EXPECT_EQ(state.pairStatusMessage.value(), MacDevicesTexts::reconnectedLine());
}

}  // namespace
}  // namespace nappaw::store_testing
