// The page over the real devices section: the devices tab's card, and the QR pairing sheet
// whose clipboard action closes it and runs the den's clipboard pairing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <string>

#include "base/Defaults.hpp"
#include "den/MacDenRouter.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"
#include "den/settings/devices/MacDevicesSection.hpp"
#include "den/settings/devices/view/MacDevicesSectionView.hpp"
#include "den/settings/view/MacSettingsPage.hpp"
#include "den/settings/view/MacSettingsTabSections.hpp"
#include "platform/fake/FakeClipboard.hpp"
#include "platform/fake/FakeHostName.hpp"
#include "platform/fake/FakeHttpTransport.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "presence/view/MacQRPairingSheet.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw {
namespace {

using test::clickMiddle;

// Not paired; every claim fails, and is counted.
class SettingsUnpairedPresence final : public MacDevicesPresence {
public:
    MacDevicesFacts facts() const override { return {}; }
    std::string petName() const override { return "77"; }
    // Subscribers want a bare call, so the published number is dropped. The fake publishes nothing
    // after construction.
    Subscription subscribeChanges(std::function<void()> changed) const override {
        return changes_.subscribe([changed](const int&) { changed(); });
    }
    void setFollowYouEnabled(bool) override {}
    void claimPairingCode(std::string_view, PairingDone done) override {
        ++claims;
        // The failure is delivered before claimPairingCode returns, so a caller must already be in
        // its claiming state when it makes the call.
        done(std::unexpected(FriendsError::notConfigured()));
    }
    void exitPairing(std::function<void()> done) override { done(); }
    void resumeCloudSync(std::function<void()> done) override { done(); }
    // Lets a test prove that a press was turned away before it reached the presence.
    int claims = 0;

private:
    Published<int> changes_{0};
};

class SettingsPageDevicesTest : public ::testing::Test {
protected:
    SettingsPageDevicesTest()
        : suites(standard, std::make_unique<MemoryDefaults>()),
          state(MacDenViewState::Inputs{suites, 0, false}),
          devices(MacDevicesSection::Inputs{presence, clipboard, state}) {
        // The tab is chosen before the page is built, so the first content the page makes is the
        // devices section.
        router.settingsTab.set(MacSettingsTab::syncPro);
        const PaperEnvironment environment{&loop, &reduceMotion, nullptr, nullptr};
        // The card and the sheet are made over the same devices object, which is how the sheet's
        // clipboard action ends in the state that the tests read.
        page = std::make_unique<MacSettingsPage>(MacSettingsPage::Services{
            router, state, environment, suites, [] { return std::string("77"); }, nullptr, nullptr, {}, {},
            settingsDevicesSectionMaker(devices, environment), settingsQRPairingSheetMaker(devices, sheetMaker()),
            {}, {}});
        page->resize(900, 700);
        page->show();
        // Lets Qt deliver the show and layout events, so that the buttons have places to be
        // clicked.
        QApplication::processEvents();
    }

    // The real sheet over a relay that is never reached (no server configured).
    DevicesQRPairingSheetMaker sheetMaker() {
        // The flow gets the manual loop and the fake transport, so its work waits until a test
        // runs the loop. With std::nullopt in the config there is no server for it to ask.
        return devicesQRPairingSheetMaker(
            MacQRPairingFlow::Services{.runLoop = loop,
                                       .http = http,
                                       .hostName = hostName,
                                       .config = FriendsConfig{std::nullopt, "production"},
                                       .localDevice = [] { return QRPairingLocalDevice{"mac-1", "Mac"}; },
                                       .adoptDeviceKey = {},
                                       .finishPairing = {},
                                       .playCue = {}},
            PaperEnvironment{&loop, &reduceMotion, nullptr, nullptr});
    }

    MacQRPairingSheet* openSheet() {
        // The page presents the sheet by watching this flag, the same path the app takes. The
        // result is null when no sheet came up or when it is another kind of widget, so callers
        // assert on it first.
        state.showQRPairingSheet.set(true);
        QApplication::processEvents();
        return dynamic_cast<MacQRPairingSheet*>(page->sheet());
    }

    // Members are destroyed in reverse order. The page comes last so that it goes before the
    // section, state, router and loop it refers to; the loop stands first because the transport is
    // built on it.
    ManualRunLoop loop;
    FakeHttpTransport http{loop};
    FakeHostName hostName{std::string("Studio")};
    // Reduce motion is on, so the tests need not step through animations.
    FakeReduceMotionSetting reduceMotion{true};
    MemoryDefaults standard;
    AppGroupSuite suites;
    MacDenRouter router;
    MacDenViewState state;
    SettingsUnpairedPresence presence;
    FakeClipboard clipboard;
    MacDevicesSection devices;
    std::unique_ptr<MacSettingsPage> page;
};

TEST_F(SettingsPageDevicesTest, DevicesTabShowsTheDevicesCard) {
    ASSERT_NE(page->tabContent(), nullptr);
    // Checks the type of the widget: a plain placeholder would also be non-null.
    EXPECT_NE(dynamic_cast<MacDevicesSectionView*>(page->tabContent()), nullptr);
}

TEST_F(SettingsPageDevicesTest, ClipboardActionWithAnEmptyClipboardClosesTheSheetAndSaysSo) {
    MacQRPairingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Whitespace alone has to count as an empty clipboard, which gives its own message instead of
    // the failure line.
    clipboard.setPlainText(" \n ");
    clickMiddle(sheet->clipboardButton());
    QApplication::processEvents();
    EXPECT_FALSE(state.showQRPairingSheet.value());
    EXPECT_EQ(page->sheet(), nullptr);
    EXPECT_EQ(state.pairStatusMessage.value(), std::optional<std::string>("剪贴板里还没有配对码。"));
    EXPECT_FALSE(state.isClaimingPair.value());
    // An empty clipboard is settled before the presence is asked for anything.
    EXPECT_EQ(presence.claims, 0);
}

TEST_F(SettingsPageDevicesTest, ClipboardActionWithAPlainWordGivesTheFailureLine) {
    MacQRPairingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    clipboard.setPlainText("hello");
    clickMiddle(sheet->clipboardButton());
    // Work that the press left on the manual loop runs here; without it the outcome might not have
    // been written yet.
    loop.runPending();
    QApplication::processEvents();
    EXPECT_EQ(page->sheet(), nullptr);
    EXPECT_EQ(state.pairStatusMessage.value(),
              std::optional<std::string>("配对没成功，可在手机上重新生成一次再试。"));
    EXPECT_FALSE(state.isClaimingPair.value());
}

TEST_F(SettingsPageDevicesTest, ClipboardActionDuringAClaimStartsNoSecondOne) {
    // Stands in for a claim that is already running. The message is cleared next, so anything the
    // second press wrote would show.
    state.isClaimingPair.set(true);
    state.pairStatusMessage.set(std::nullopt);
    MacQRPairingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    clipboard.setPlainText("lumaro-pair-code");
    clickMiddle(sheet->clipboardButton());
    loop.runPending();
    EXPECT_EQ(presence.claims, 0);
    // The press is turned away before the clipboard is read, not merely before the claim is sent.
    EXPECT_EQ(clipboard.reads(), 0);
    EXPECT_EQ(state.pairStatusMessage.value(), std::nullopt);
    // The flag belongs to the first claim; a refused press that cleared it would open the way for
    // a second one.
    EXPECT_TRUE(state.isClaimingPair.value());
}

TEST_F(SettingsPageDevicesTest, OverlongClipboardTextIsRefusedBeforeAnyRequest) {
    MacQRPairingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The length is what gets this text refused: the message is the usual failure line, but the
    // claim count stays at zero.
    clipboard.setPlainText(std::string(4096, 'x'));
    clickMiddle(sheet->clipboardButton());
    loop.runPending();
    EXPECT_EQ(presence.claims, 0);
    EXPECT_EQ(state.pairStatusMessage.value(),
              std::optional<std::string>("配对没成功，可在手机上重新生成一次再试。"));
    EXPECT_FALSE(state.isClaimingPair.value());
}

TEST_F(SettingsPageDevicesTest, CloseButtonDismissesTheSheet) {
    MacQRPairingSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    clickMiddle(sheet->closeButton());
    QApplication::processEvents();
    EXPECT_FALSE(state.showQRPairingSheet.value());
    EXPECT_EQ(page->sheet(), nullptr);
    // Closing shares the dismissal with the clipboard action but must leave the clipboard unread.
    EXPECT_EQ(clipboard.reads(), 0);
}

TEST_F(SettingsPageDevicesTest, APageKeepsASharedSectionUntilItGoes) {
    // The fixture's section is handed over by reference; this one is handed over as a shared
    // pointer, so its lifetime depends on who holds it.
    auto shared = std::make_shared<MacDevicesSection>(MacDevicesSection::Inputs{presence, clipboard, state});
    const std::weak_ptr<MacDevicesSection> watch = shared;
    const PaperEnvironment environment{&loop, &reduceMotion, nullptr, nullptr};
    auto own = std::make_unique<MacSettingsPage>(MacSettingsPage::Services{
        router, state, environment, suites, {}, nullptr, nullptr, {}, {},
        settingsDevicesSectionMaker(shared, environment), settingsQRPairingSheetMaker(shared, sheetMaker()), {}, {}});
    // From here on the test holds just the weak pointer, so what the page was given has to keep
    // the section alive.
    shared.reset();
    own->show();
    // Old columns and a dismissed sheet wait for deletion while the page goes.
    state.showQRPairingSheet.set(true);
    state.showQRPairingSheet.set(false);
    // Leaving the devices tab and coming back replaces the content twice, so a view made earlier
    // over the section may still be around when the page goes.
    router.settingsTab.set(MacSettingsTab::more);
    router.settingsTab.set(MacSettingsTab::syncPro);
    EXPECT_FALSE(watch.expired());
    own.reset();
    // Checked before events run again: widgets still waiting for deletion must not hold the
    // section past the page's end.
    EXPECT_TRUE(watch.expired());
    // Events left over from the page must find nothing that leads back to it.
    QApplication::processEvents();
}

}  // namespace
}  // namespace nappaw
