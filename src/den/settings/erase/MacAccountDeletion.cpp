/*
 * Works out which kind of erase applies to this computer, words the settings row and its
 * confirmation to match, and carries a confirmed erase through to its outcome. The mode is
 * computed afresh from two answers of the presence store and is not cached here. What changes over
 * time sits in the den's view state: the alert flag, the busy flag and the outcome line. A press
 * goes through beginConfirmation, the caller shows the alert, and endConfirmation may lead on to
 * the erase, whose answer is written back into the same state.
 */
#include "den/settings/erase/MacAccountDeletion.hpp"

#include <memory>
#include <utility>

#include "base/Text.hpp"
#include "den/MacDenViewState.hpp"
#include "den/settings/erase/MacAccountErasePresence.hpp"

namespace nappaw {

// The account test must come first, because an account identity also counts as a signer: (true,
// true) has to give account, and asking hasSigner first would make it deviceKey. (false, true)
// gives deviceKey and (false, false) gives local.
MacAccountDeletionMode macAccountDeletionMode(bool signsWithAccountIdentity, bool hasSigner) {
    if (signsWithAccountIdentity) return MacAccountDeletionMode::account;
    if (hasSigner) return MacAccountDeletionMode::deviceKey;
    return MacAccountDeletionMode::local;
}

namespace MacAccountDeletionTexts {

std::string rowTitle(MacAccountDeletionMode mode) {
    switch (mode) {
        case MacAccountDeletionMode::account:
            return localized("删除账号与云端数据", "主窗口设置行：删除账号与云端数据");
        case MacAccountDeletionMode::deviceKey:
            return localized("断开连接并清空本机数据", "主窗口设置行：扫码设备钥匙模式清空本机数据");
        case MacAccountDeletionMode::local: return localized("重置本机记录", "主窗口设置行：重置本机记录");
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside the
    // enum. It falls back to the local wording, as do the other texts chosen by mode.
    return localized("重置本机记录", "主窗口设置行：重置本机记录");
}

std::string rowSubtitle(MacAccountDeletionMode mode) {
    switch (mode) {
        case MacAccountDeletionMode::account:
            return localized("永久删除云端档案、小鱼干记录并断开设备同步，不可撤销。",
                             "主窗口设置行说明：删除账号说明");
        case MacAccountDeletionMode::deviceKey:
            return localized("清空这台电脑的连接钥匙与本地记录（云端账号保留在 iPhone 上）。",
                             "主窗口设置行说明：扫码设备钥匙清空本机");
        case MacAccountDeletionMode::local:
            return localized("清空本机缓存的小鱼干快照与今日记录。", "主窗口设置行说明：重置本机记录");
    }
    return localized("清空本机缓存的小鱼干快照与今日记录。", "主窗口设置行说明：重置本机记录");
}

std::string buttonTitle(bool isDeleting) {
    return isDeleting ? localized("处理中…", "删除账号处理中") : localized("删除…", "删除账号触发按钮");
}

std::string alertMessage(MacAccountDeletionMode mode) {
    switch (mode) {
        case MacAccountDeletionMode::account: return localized("确定删除账号与云端数据？", "删除账号二次确认标题");
        case MacAccountDeletionMode::deviceKey:
            return localized("确定断开连接并清空本机数据？", "扫码设备钥匙清空本机二次确认标题");
        case MacAccountDeletionMode::local: return localized("确定重置本机记录？", "重置本机记录二次确认标题");
    }
    return localized("确定重置本机记录？", "重置本机记录二次确认标题");
}

std::string alertInformativeText(MacAccountDeletionMode mode) {
    switch (mode) {
        case MacAccountDeletionMode::account:
            return localized("云端档案、好友、设备配对与小鱼干余额会被永久清除且无法恢复。", "删除账号二次确认说明");
        case MacAccountDeletionMode::deviceKey:
            return localized(
                "这台电脑的设备连接钥匙、小鱼干缓存与今日计数将被清空；如"
                "需彻底删除云端账号，请在 "
                "iPhone 端操作。",
                "扫码设备钥匙清空本机二次确认说明");
        case MacAccountDeletionMode::local:
            return localized("本机缓存的小鱼干快照与今日计数将被清空。", "重置本机记录二次确认说明");
    }
    return localized("本机缓存的小鱼干快照与今日计数将被清空。", "重置本机记录二次确认说明");
}

std::string cancelTitle() { return localized("取消", "取消按钮"); }
std::string confirmTitle() { return localized("确认删除", "删除账号确认按钮"); }

std::string deviceKeyDoneLine() {
    return localized("已断开连接并清空本机数据；如需删除云端账号，请在 iPhone 端操作。",
                     "扫码设备钥匙模式下清空本机数据提示");
}
std::string doneLine() { return localized("已清空账号与本机数据。", "删除账号完成提示"); }
std::string failedLine() { return localized("删除未完成，请检查网络后再试。", "删除账号失败提示"); }

}  // namespace MacAccountDeletionTexts

MacAccountDeletion::MacAccountDeletion(MacAccountErasePresence& presence, MacDenViewState& state)
    : presence_(presence), state_(state) {}

MacAccountDeletionMode MacAccountDeletion::mode() const {
    return macAccountDeletionMode(presence_.signsWithAccountIdentity(), presence_.hasSigner());
}

MacAccountDeletionRow MacAccountDeletion::row() const {
    const MacAccountDeletionMode current = mode();
    const bool deleting = state_.isDeletingAccount.value();
    MacAccountDeletionRow row;
    row.mode = current;
    row.title = MacAccountDeletionTexts::rowTitle(current);
    // A finished erase may itself change the mode, so the title can already be that of the new
    // mode while this still shows the outcome of the old one. During an erase the message is empty
    // and the mode's text shows.
    row.subtitle = state_.accountDeleteMessage.value().value_or(MacAccountDeletionTexts::rowSubtitle(current));
    row.buttonTitle = MacAccountDeletionTexts::buttonTitle(deleting);
    row.buttonEnabled = !deleting;
    return row;
}

MacAccountDeletionAlert MacAccountDeletion::alert() const {
    const MacAccountDeletionMode current = mode();
    return {current, MacAccountDeletionTexts::alertMessage(current),
            MacAccountDeletionTexts::alertInformativeText(current), MacAccountDeletionTexts::cancelTitle(),
            MacAccountDeletionTexts::confirmTitle()};
}

std::optional<MacAccountDeletionAlert> MacAccountDeletion::beginConfirmation() {
    // Whoever receives an alert must lower the flag again, normally through endConfirmation; while
    // it stays up, each further press gets nothing.
    if (state_.isDeletingAccount.value() || state_.showDeleteAccountAlert.value()) return std::nullopt;
    // The texts are a snapshot: a mode change while the alert is open does not reword it.
    MacAccountDeletionAlert built = alert();
    state_.showDeleteAccountAlert.set(true);
    return built;
}

void MacAccountDeletion::endConfirmation(bool confirmed) {
    // Lowered for both answers and before the erase starts; from then on the busy flag is what
    // turns presses away.
    state_.showDeleteAccountAlert.set(false);
    if (confirmed) confirmAccountDeletion();
}

void MacAccountDeletion::confirmAccountDeletion() {
    // Checked and set in one turn of the main run loop: two confirmations start
    // one erase.
    if (state_.isDeletingAccount.value()) return;
    // Both writes come before the request, so they cannot overwrite its answer.
    state_.isDeletingAccount.set(true);
    state_.accountDeleteMessage.set(std::nullopt);
    // The erase outlives the settings page (and this object); only the den's
    // state must still be there when it answers.
    MacDenViewState* state = &state_;
    // The weak token does not keep the state alive. It tells the callback whether the raw pointer
    // may still be used, which is why the callback checks it before touching anything.
    std::weak_ptr<const bool> lifetime = state_.lifetime;
    presence_.deleteAccountAndLocalData([state, lifetime](std::expected<bool, ServerCallError> result) {
        if (!lifetime.lock()) return;
        // This asks whether the erase succeeded, not what the bool says: an expected that holds
        // false is still a success and gets doneLine, while true gets deviceKeyDoneLine.
        if (result) {
            state->accountDeleteMessage.set(*result ? MacAccountDeletionTexts::deviceKeyDoneLine()
                                                    : MacAccountDeletionTexts::doneLine());
            // Cleared on success only; after a failure the pairing message stays as it was.
            state->pairStatusMessage.set(std::nullopt);
        } else {
            // The store keeps whatever state the failure left; the reason is not
            // shown.
            state->accountDeleteMessage.set(MacAccountDeletionTexts::failedLine());
        }
        // Reached on success and failure alike, or the button would stay disabled. It comes last
        // so that a subscriber woken by this change already reads the outcome line.
        state->isDeletingAccount.set(false);
    });
}

}  // namespace nappaw
