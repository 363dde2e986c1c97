// The erase row's modes and texts, the confirmation's flags, one erase at a
// time and its outcome lines, over a steered store.
#include <gtest/gtest.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "den/settings/erase/MacAccountDeletion.hpp"
#include "den/settings/erase/EraseFakes.hpp"

namespace nappaw {
namespace {

// Drives the erase model over a fake store whose requests wait until the test answers them, so the
// busy phase can be examined between confirmation and outcome. The parameterised test pins mode
// and wording for the store's account and signer flags. The flow tests follow one erase through
// the flags and messages of the shared den state, by way of beginConfirmation and endConfirmation
// or directly through confirmAccountDeletion. The lifetime tests let the model, or the state as
// well, go before the answer comes.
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
    presence.account = c.account;
    presence.signer = c.signer;
    MacAccountDeletion deletion(presence, den.state);

    // An account decides the mode first, then a signer, and with neither it is local. The four
    // cases cover every combination of the two flags.
    EXPECT_EQ(deletion.mode(), c.mode);
    const MacAccountDeletionRow row = deletion.row();
    EXPECT_EQ(row.title, c.title);
    EXPECT_EQ(row.subtitle, c.subtitle);
    // The button's title and the alert's two buttons read the same in each mode, so they are
    // written here and not in the cases.
    EXPECT_EQ(row.buttonTitle, "删除…");
    EXPECT_TRUE(row.buttonEnabled);

    const MacAccountDeletionAlert alert = deletion.alert();
    EXPECT_EQ(alert.message, c.message);
    EXPECT_EQ(alert.informativeText, c.informative);
    EXPECT_EQ(alert.cancelTitle, "取消");
    EXPECT_EQ(alert.confirmTitle, "确认删除");
}

// The name of a case becomes part of its test's name, so it must be unique and made of letters and
// digits.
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

class DeletionFlowTest : public ::testing::Test {
protected:
    // Order matters: the model and the state reference below are initialised from den and
    // presence, which must therefore come first.
    EraseDenState den;
    FakeErasePresence presence;
    MacAccountDeletion deletion{presence, den.state};
    MacDenViewState& state = den.state;
};

TEST_F(DeletionFlowTest, ConfirmedEraseShowsBusyThenTheOutcome) {
    // Two old lines are planted. The erase's own must vanish as soon as the new erase starts, and
    // the pairing line must be gone after success.
    state.accountDeleteMessage.set("删除未完成，请检查网络后再试。");
    state.pairStatusMessage.set("已退出配对。");

    const auto alert = deletion.beginConfirmation();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(state.showDeleteAccountAlert.value());
    // Confirming does two things in one call: it takes the alert flag down and starts the erase,
    // which is now waiting in presence.pending.
    deletion.endConfirmation(true);
    EXPECT_FALSE(state.showDeleteAccountAlert.value());

    ASSERT_EQ(presence.pending.size(), 1u);
    // Busy: the earlier outcome line is gone, so the subtitle is the mode's text
    // again.
    const MacAccountDeletionRow busy = deletion.row();
    EXPECT_EQ(busy.buttonTitle, "处理中…");
    EXPECT_FALSE(busy.buttonEnabled);
    // The fake has neither account nor signer by default, so this is the subtitle of the local
    // mode.
    EXPECT_EQ(busy.subtitle, "清空本机缓存的小鱼干快照与今日记录。");

    // The bool in a successful answer picks the closing line: false gives the plain one, true the
    // one that points to the phone.
    presence.answer(false);
    const MacAccountDeletionRow done = deletion.row();
    EXPECT_EQ(done.subtitle, "已清空账号与本机数据。");
    EXPECT_EQ(done.buttonTitle, "删除…");
    EXPECT_TRUE(done.buttonEnabled);
    EXPECT_FALSE(state.isDeletingAccount.value());
    // The erase also drops the pairing line, since it speaks of a pairing that belonged to the
    // erased data.
    EXPECT_EQ(state.pairStatusMessage.value(), std::nullopt);
}

TEST_F(DeletionFlowTest, DeviceKeyEraseEndsWithThePhoneHint) {
    // A signer without an account is the device key mode, where the cloud account stays behind;
    // hence the hint that it can be deleted on the phone.
    presence.signer = true;
    deletion.confirmAccountDeletion();
    presence.answer(true);
    EXPECT_EQ(deletion.row().subtitle, "已断开连接并清空本机数据；如需删除云端账号，请在 iPhone 端操作。");
}

TEST_F(DeletionFlowTest, FailureLeavesTheButtonReadyAndThePairingLine) {
    state.pairStatusMessage.set("已退出配对。");
    deletion.confirmAccountDeletion();
    presence.answer(std::unexpected(FriendsError::transport()));
    const MacAccountDeletionRow row = deletion.row();
    EXPECT_EQ(row.subtitle, "删除未完成，请检查网络后再试。");
    EXPECT_EQ(row.buttonTitle, "删除…");
    EXPECT_TRUE(row.buttonEnabled);
    // Nothing was erased, so the pairing line still holds and must survive, unlike after a
    // success.
    EXPECT_EQ(state.pairStatusMessage.value(), "已退出配对。");
}

TEST_F(DeletionFlowTest, TwoConfirmationsStartOneErase) {
    deletion.confirmAccountDeletion();
    // The second call finds an erase running and is dropped, not queued: one request is pending,
    // and one answer ends the busy phase.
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
    // An earlier failure line is planted to show that opening and cancelling the alert does not
    // clear it; that happens when an erase really starts.
    state.accountDeleteMessage.set("删除未完成，请检查网络后再试。");
    ASSERT_TRUE(deletion.beginConfirmation());
    // A second press while the alert is up shows no second alert.
    EXPECT_FALSE(deletion.beginConfirmation());
    // Passing false lowers the alert flag and sends nothing to the store.
    deletion.endConfirmation(false);
    EXPECT_FALSE(state.showDeleteAccountAlert.value());
    EXPECT_TRUE(presence.pending.empty());
    EXPECT_EQ(state.accountDeleteMessage.value(), "删除未完成，请检查网络后再试。");
    EXPECT_FALSE(state.isDeletingAccount.value());
}

TEST(DeletionLifetimeTest, AnAnswerAfterTheDenWentWritesNothing) {
    FakeErasePresence presence;
    // Held on the heap so that the state can be freed at a chosen moment while the request is
    // still waiting.
    auto den = std::make_unique<EraseDenState>();
    {
        // The row (and its model) go first, as when the settings page closes.
        MacAccountDeletion deletion(presence, den->state);
        deletion.confirmAccountDeletion();
    }
    den.reset();
    // Destroying the model does not withdraw its request, so the answer below really does arrive
    // after both the model and the state are gone.
    ASSERT_EQ(presence.pending.size(), 1u);
    presence.answer(false);  // must not touch the freed state (the sanitizers watch)
}

TEST(DeletionLifetimeTest, TheEraseOutlivesTheRow) {
    FakeErasePresence presence;
    EraseDenState den;
    {
        MacAccountDeletion deletion(presence, den.state);
        deletion.confirmAccountDeletion();
    }
    // The model is gone but the state lives, so the result must still be written. Whether the
    // answer takes effect therefore hangs on the state's lifetime and not on the model's;
    // otherwise the busy flag would stay set for the next row.
    presence.answer(false);
    EXPECT_EQ(den.state.accountDeleteMessage.value(), "已清空账号与本机数据。");
    EXPECT_FALSE(den.state.isDeletingAccount.value());
}

}  // namespace
}  // namespace nappaw
