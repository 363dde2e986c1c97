// The erase row's modes and texts, the confirmation's flags, one erase at a
// time and its outcome lines, over a steered store; and the interim store's
// local erase over real suites.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "base/Calendar.hpp"
#include "den/settings/erase/MacAccountDeletion.hpp"
#include "den/settings/erase/MacPresenceExtrasErase.hpp"
#include "denerase/EraseFakes.hpp"
#include "menubar/interim/MacPresenceExtras.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"
#include "world/PlaygroundPresence.hpp"

namespace nappaw {
namespace {

// One row of the mode table: the two flags the store reports, then the mode and texts expected
// from them. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct ModeCase {
    const char* name;
    bool account;
    bool signer;
    MacAccountDeletionMode mode;
    const char* title;
    const char* subtitle;
    const char* message;
    const char* informative;
};

class DeletionModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DeletionModeTest, RowAndAlertFollowTheStore) {
    const ModeCase& c = GetParam();
    EraseDenState den;
    FakeErasePresence presence;
    // The two flags are the only inputs that differ between rows, so each difference in mode or
    // text comes from them.
    presence.account = c.account;
    presence.signer = c.signer;
    MacAccountDeletion deletion(presence, den.state);

    EXPECT_EQ(deletion.mode(), c.mode);
    const MacAccountDeletionRow row = deletion.row();
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.subtitle, c.subtitle);
    EXPECT_EQ(row.buttonTitle, "删除…");
    // No erase is running in a fresh state, so the button is ready in each mode, with the same
    // title.
    EXPECT_TRUE(row.buttonEnabled);

    const MacAccountDeletionAlert alert = deletion.alert();
    EXPECT_EQ(alert.message, c.message);
    EXPECT_EQ(alert.informativeText, c.informative);
    EXPECT_EQ(alert.cancelTitle, "取消");
    EXPECT_EQ(alert.confirmTitle, "确认删除");
}

// The rows cover all four combinations of the two flags. An account identity gives account mode
// with or without the signer flag, a signer alone gives deviceKey, and neither gives local. The
// lambda at the end names each test after its row instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Modes, DeletionModeTest,
    ::testing::Values(ModeCase{"account", true, true, MacAccountDeletionMode::account, "删除账号与云端数据",
                               "永久删除云端档案、小鱼干记录并断开设备同步，不可撤销。", "确定删除账号与云端数据？",
                               "云端档案、好友、设备配对与小鱼干余额会被永久清除且无法恢复。"},
                      // The account identity wins even when the store reports no other
                      // signer.
                      ModeCase{"accountWithoutSignerFlag", true, false, MacAccountDeletionMode::account,
                               "删除账号与云端数据", "永久删除云端档案、小鱼干记录并断开设备同步，不可撤销。",
                               "确定删除账号与云端数据？",
                               "云端档案、好友、设备配对与小鱼干余额会被永久清除且无法恢复。"},
                      ModeCase{"deviceKey", false, true, MacAccountDeletionMode::deviceKey, "断开连接并清空本机数据",
                               "清空这台电脑的连接钥匙与本地记录（云端账号保留在 iPhone 上）。",
                               "确定断开连接并清空本机数据？",
                               "这台电脑的设备连接钥匙、小鱼干缓存与今日计数将被清空；如需彻底删除"
                               "云端账号，请在 iPhone "
                               "端操作。"},
                      ModeCase{"local", false, false, MacAccountDeletionMode::local, "重置本机记录",
                               "清空本机缓存的小鱼干快照与今日记录。", "确定重置本机记录？",
                               "本机缓存的小鱼干快照与今日计数将被清空。"}),
    [](const auto& info) { return std::string(info.param.name); });

// The fake presence keeps its default flags here, which gives local mode unless a test sets one.
// That is why the busy row below shows the local subtitle.
class DeletionFlowTest : public ::testing::Test {
protected:
    EraseDenState den;
    FakeErasePresence presence;
    MacAccountDeletion deletion{presence, den.state};
    // Only a shorter name for den.state. It must stay below den, which has to exist before a
    // reference to its member is bound.
    MacDenViewState& state = den.state;
};

TEST_F(DeletionFlowTest, ConfirmedEraseShowsBusyThenTheOutcome) {
    // Both lines are filled as if left by earlier actions, so that their clearing can be seen:
    // this one when the erase starts, the pairing line by the time it has succeeded.
    state.accountDeleteMessage.set("删除未完成，请检查网络后再试。");
    state.pairStatusMessage.set("已退出配对。");

    // Returns the alert's texts and raises the show flag in one step. An empty result means that
    // the confirmation was refused.
    const auto alert = deletion.beginConfirmation();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(state.showDeleteAccountAlert.value());
    // True stands for the confirm button: the flag is lowered and the erase starts. False would
    // only lower the flag.
    deletion.endConfirmation(true);
    EXPECT_FALSE(state.showDeleteAccountAlert.value());

    // The fake holds the request until answer() is called, which gives the test time to look at
    // the busy row.
    ASSERT_EQ(presence.pending.size(), 1u);
    // Busy: the earlier outcome line is gone, so the subtitle is the mode's text
    // again.
    const MacAccountDeletionRow busy = deletion.row();
    EXPECT_EQ(busy.buttonTitle, "处理中…");
    EXPECT_FALSE(busy.buttonEnabled);
    EXPECT_EQ(busy.subtitle, "清空本机缓存的小鱼干快照与今日记录。");

    // A successful answer carries a bool. False means that the data was erased without a
    // device-key disconnect, and it selects the plain outcome line.
    presence.answer(false);
    const MacAccountDeletionRow done = deletion.row();
    // The outcome is kept in the den's state and takes the place of the mode's subtitle.
    EXPECT_EQ(done.subtitle, "已清空账号与本机数据。");
    EXPECT_EQ(done.buttonTitle, "删除…");
    EXPECT_TRUE(done.buttonEnabled);
    EXPECT_FALSE(state.isDeletingAccount.value());
    // Success removes the old pairing line. The failure test below shows that it stays otherwise.
    EXPECT_EQ(state.pairStatusMessage.value(), std::nullopt);
}

TEST_F(DeletionFlowTest, DeviceKeyEraseEndsWithThePhoneHint) {
    presence.signer = true;
    deletion.confirmAccountDeletion();
    // True marks a device-key disconnect, so the outcome line adds that the cloud account has to
    // be deleted on the phone.
    presence.answer(true);
    EXPECT_EQ(deletion.row().subtitle, "已断开连接并清空本机数据；如需删除云端账号，请在 iPhone 端操作。");
}

TEST_F(DeletionFlowTest, FailureLeavesTheButtonReadyAndThePairingLine) {
    state.pairStatusMessage.set("已退出配对。");
    deletion.confirmAccountDeletion();
    // An error ends the busy state just as success does, so the user can try again at once.
    presence.answer(std::unexpected(FriendsError::transport()));
    const MacAccountDeletionRow row = deletion.row();
    EXPECT_EQ(row.subtitle, "删除未完成，请检查网络后再试。");
    EXPECT_EQ(row.buttonTitle, "删除…");
    EXPECT_TRUE(row.buttonEnabled);
    EXPECT_EQ(state.pairStatusMessage.value(), "已退出配对。");
}

TEST_F(DeletionFlowTest, TwoConfirmationsStartOneErase) {
    deletion.confirmAccountDeletion();
    // The second call comes while the first request is still unanswered and is dropped. The
    // pending count of one below proves that it never reached the presence.
    deletion.confirmAccountDeletion();
    // The row's own confirmation is refused too while the erase runs.
    EXPECT_FALSE(deletion.beginConfirmation());
    EXPECT_FALSE(state.showDeleteAccountAlert.value());
    ASSERT_EQ(presence.pending.size(), 1u);
    presence.answer(false);
    EXPECT_EQ(state.accountDeleteMessage.value(), "已清空账号与本机数据。");
    // Ready again afterwards.
    EXPECT_TRUE(deletion.beginConfirmation());
}

TEST_F(DeletionFlowTest, CancelChangesNothing) {
    state.accountDeleteMessage.set("删除未完成，请检查网络后再试。");
    // Opening the alert leaves the earlier outcome line alone. It is cleared only once an erase
    // really starts, as the check after the cancel confirms.
    ASSERT_TRUE(deletion.beginConfirmation());
    // A second press while the alert is up shows no second alert.
    EXPECT_FALSE(deletion.beginConfirmation());
    deletion.endConfirmation(false);
    EXPECT_FALSE(state.showDeleteAccountAlert.value());
    EXPECT_TRUE(presence.pending.empty());
    EXPECT_EQ(state.accountDeleteMessage.value(), "删除未完成，请检查网络后再试。");
    EXPECT_FALSE(state.isDeletingAccount.value());
}

TEST(DeletionLifetimeTest, AnAnswerAfterTheDenWentWritesNothing) {
    FakeErasePresence presence;
    // Held on the heap so that the test can free the state while the request is still pending.
    auto den = std::make_unique<EraseDenState>();
    {
        // The row (and its model) go first, as when the settings page closes.
        MacAccountDeletion deletion(presence, den->state);
        deletion.confirmAccountDeletion();
    }
    // Freed only after the model, which was built on this state. The presence outlives both and
    // still holds the callback.
    den.reset();
    ASSERT_EQ(presence.pending.size(), 1u);
    presence.answer(false);  // must not touch the freed state (the sanitizers watch)
}

// The counterpart of the test above: here the row is gone but the state lives on. The outcome must
// still be written, so the callback has to depend on the lifetime of the state and not on that of
// the model.
TEST(DeletionLifetimeTest, TheEraseOutlivesTheRow) {
    FakeErasePresence presence;
    EraseDenState den;
    {
        MacAccountDeletion deletion(presence, den.state);
        deletion.confirmAccountDeletion();
    }
    presence.answer(false);
    EXPECT_EQ(den.state.accountDeleteMessage.value(), "已清空账号与本机数据。");
    EXPECT_FALSE(den.state.isDeletingAccount.value());
}

// The interim store: no signer, so the erase clears today's counts of the day
// record.
class InterimEraseTest : public ::testing::Test {
protected:
    // Fills the day with counts through the same snapshot that the store reads. Every write uses
    // the loop's clock, so the records fall on the day that localTallies() is asked about.
    void SetUp() override {
        const std::int64_t now = loop.epochMillis();
        WidgetSnapshot::update(widgets, suites.appGroupDefaults(), now, false, [&](WidgetDraft& draft) {
            draft.recordDrink(std::nullopt, 8, 3, 750, now);
            draft.recordStand(2, 12, false, std::nullopt);
        });
        WidgetSnapshot::recordStretchSet(widgets, suites.appGroupDefaults(), now, false, 4);
        const MacTodayTally before = store.localTallies(now);
        // Guards the tests below: if the counts were zero already, finding zeros after the erase
        // would mean nothing. A fatal failure in SetUp() also keeps the test body from running.
        ASSERT_EQ(before.drink, 3);
        ASSERT_EQ(before.stretch, 4);
    }

    ManualRunLoop loop;
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, loop, timelines};
    WidgetContext widgets{suites, Calendar::fixed("UTC0"), reloads};
    HerePresence presence{"团子"};
    MacPresenceExtras store{presence, widgets, loop};
    // Adapts the real store to the interface that the deletion model uses, so it must be declared
    // after the store.
    MacPresenceExtrasErase erase{store};
};

TEST_F(InterimEraseTest, LocalEraseClearsTheDayAndAnswersLater) {
    // With both answers false, the deletion model picks its local mode.
    EXPECT_FALSE(erase.hasSigner());
    EXPECT_FALSE(erase.signsWithAccountIdentity());
    int cleared = 0;
    store.setOnLocalRecordsCleared([&] { ++cleared; });

    // Three layers to read: no answer yet, failed or succeeded, and for a success whether it was a
    // device-key disconnect.
    std::optional<std::expected<bool, FriendsError>> result;
    erase.deleteAccountAndLocalData([&](std::expected<bool, FriendsError> r) { result = r; });
    EXPECT_FALSE(result) << "answered before returning";
    loop.runPending();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->has_value());
    EXPECT_FALSE(**result) << "not a device-key disconnect";
    EXPECT_EQ(cleared, 1);

    const MacTodayTally after = store.localTallies(loop.epochMillis());
    EXPECT_EQ(after.stand, 0);
    EXPECT_EQ(after.stretch, 0);
    EXPECT_EQ(after.drink, 0);
    EXPECT_EQ(after.waterML, 0);
}

// Runs the deletion model over the real store in place of the fake. One turn of the loop is enough
// to carry the erase through to its outcome line.
TEST_F(InterimEraseTest, TheRowEndsWithTheLocalLine) {
    EraseDenState den;
    MacAccountDeletion deletion(erase, den.state);
    EXPECT_EQ(deletion.row().title, "重置本机记录");
    deletion.confirmAccountDeletion();
    loop.runPending();
    EXPECT_EQ(den.state.accountDeleteMessage.value(), "已清空账号与本机数据。");
    EXPECT_EQ(store.localTallies(loop.epochMillis()).drink, 0);
}

TEST(InterimEraseWithoutLoopTest, FailsAndKeepsTheDay) {
    MemoryDefaults defaults;
    AppGroupSuite suites{defaults, std::make_unique<MemoryDefaults>()};
    ManualRunLoop reloadLoop;
    UnavailableWidgetTimelineCenter timelines;
    WidgetReloadCoordinator reloads{suites, reloadLoop, timelines};
    WidgetContext widgets{suites, Calendar::fixed("UTC0"), reloads};
    const std::int64_t now = reloadLoop.epochMillis();
    WidgetSnapshot::recordStretchSet(widgets, suites.appGroupDefaults(), now, false, 2);
    HerePresence presence{"团子"};
    // Built without the loop argument. The loop above belongs to the widget reloads only, so the
    // store has no later turn on which to answer.
    MacPresenceExtras store{presence, widgets};

    std::optional<std::expected<bool, FriendsError>> result;
    store.deleteAccountAndLocalData([&](std::expected<bool, FriendsError> r) { result = r; });
    // The answer is there as soon as the call returns, unlike in the tests with a loop.
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
    // The two stretches recorded above are still counted, so the failure came without clearing
    // them.
    EXPECT_EQ(store.localTallies(now).stretch, 2);
}

}  // namespace
}  // namespace nappaw
