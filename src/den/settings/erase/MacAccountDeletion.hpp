#pragma once
// The last row of the settings' more group: it erases what this computer holds
// and, when this computer signs as the account, the account and its cloud data.
// The wording follows one of three modes, read from the presence store each
// time the row or the confirmation is built. A confirmed erase runs once at a
// time; its outcome stays as the row's subtitle for as long as the den's state
// lives, even when the settings page goes away meanwhile. Main actor only.
#include <optional>
#include <string>

namespace nappaw {

class MacAccountErasePresence;
struct MacDenViewState;

enum class MacAccountDeletionMode {
    account,    // signs as the account: the account and its cloud data go
    deviceKey,  // joined with a device key: only this computer is disconnected
    local,      // no server identity: only the local records
};

// The first that applies: account identity, any signer, none.
MacAccountDeletionMode macAccountDeletionMode(bool signsWithAccountIdentity, bool hasSigner);

namespace MacAccountDeletionTexts {
std::string rowTitle(MacAccountDeletionMode mode);
std::string rowSubtitle(MacAccountDeletionMode mode);
// "删除…", or "处理中…" while an erase runs.
std::string buttonTitle(bool isDeleting);
std::string alertMessage(MacAccountDeletionMode mode);
std::string alertInformativeText(MacAccountDeletionMode mode);
std::string cancelTitle();
std::string confirmTitle();
// The outcome lines.
std::string deviceKeyDoneLine();
std::string doneLine();
std::string failedLine();
}  // namespace MacAccountDeletionTexts

// The row as it shows at one moment.
struct MacAccountDeletionRow {
    static constexpr const char* kSymbol = "trash";
    MacAccountDeletionMode mode = MacAccountDeletionMode::local;
    std::string title;
    // The outcome line while one is set, else the mode's text.
    std::string subtitle;
    std::string buttonTitle;
    bool buttonEnabled = true;
    friend bool operator==(const MacAccountDeletionRow&, const MacAccountDeletionRow&) = default;
};

// The critical confirmation: "取消" (Escape) first, the destructive "确认删除"
// second.
struct MacAccountDeletionAlert {
    MacAccountDeletionMode mode = MacAccountDeletionMode::local;
    std::string message;
    std::string informativeText;
    std::string cancelTitle;
    std::string confirmTitle;
    friend bool operator==(const MacAccountDeletionAlert&, const MacAccountDeletionAlert&) = default;
};

class MacAccountDeletion {
public:
    // Both outlive this object; the erase's answer only needs the den's state,
    // which it holds weakly through the state's lifetime token.
    MacAccountDeletion(MacAccountErasePresence& presence, MacDenViewState& state);
    MacAccountDeletion(const MacAccountDeletion&) = delete;
    MacAccountDeletion& operator=(const MacAccountDeletion&) = delete;

    MacAccountDeletionMode mode() const;
    MacAccountDeletionRow row() const;
    MacAccountDeletionAlert alert() const;

    // The delete button. Returns the alert to show, and marks it shown
    // (`showDeleteAccountAlert`), or nothing while an erase runs or an alert is
    // already up.
    std::optional<MacAccountDeletionAlert> beginConfirmation();
    // The alert closed: its flag goes down, and only the confirming answer starts
    // the erase.
    void endConfirmation(bool confirmed);

    // Starts the erase unless one is running: clears the outcome line, sets the
    // busy flag, and writes the outcome when the store answers.
    void confirmAccountDeletion();

private:
    MacAccountErasePresence& presence_;
    MacDenViewState& state_;
};

}  // namespace nappaw
