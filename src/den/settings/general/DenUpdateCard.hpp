#pragma once
// The more tab's software update entry below its widget: which layout the updater's phase
// asks for and its texts. While nothing is on offer it is a plain row with a check button;
// a known release turns it into a card with the version, the summary, a download button,
// the release notes and a way to postpone the version; a download shows its percentage and
// a downloaded package a button that opens it. The card decides nothing: every press goes
// to the updater. Main actor only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "updater/MacUpdatePhase.hpp"

namespace nappaw {

struct DenUpdateCardContent {
    enum class Layout { row, available, downloading, ready };
    Layout layout = Layout::row;

    // --- row (idle, checking, up to date, error) ---
    std::string title;     // "软件更新"
    std::string subtitle;  // by phase; an error's message as the updater wrote it
    std::string checkTitle;
    bool checkEnabled = true;

    // --- available ---
    std::string headline;  // "发现新版本 v…", "正在下载 v… · n%", "v… 安装包已准备好"
    // Postponed (never for a forced update): paper instead of honey, "已稍后" instead of "NEW".
    bool isDismissed = false;
    std::string tag;
    std::string currentVersion;  // "当前 v…"
    std::optional<std::string> summary;
    std::string downloadTitle;
    std::string notesTitle;
    // Neither postponed nor forced.
    bool offersPostpone = false;
    std::string postponeTitle;

    // --- downloading and ready ---
    std::string note;
    std::string pill;  // downloading: the status pill
    std::string openTitle;  // ready: the open button

    static DenUpdateCardContent make(const MacUpdatePhase& phase, const std::optional<std::string>& dismissedVersion,
                                     std::string_view currentAppVersion);
};

class DenUpdateCard {
public:
    // The updater outlives the card.
    explicit DenUpdateCard(MacUpdaterControls& updater) : updater_(updater) {}

    DenUpdateCardContent content() const {
        return DenUpdateCardContent::make(updater_.phase().value(), updater_.dismissedVersion().value(),
                                          updater_.currentAppVersion());
    }
    MacUpdaterControls& updater() const { return updater_; }

    // The row's check button (disabled while a check runs, so this never runs twice).
    void check();
    // The download and open buttons.
    void primaryAction() { updater_.performPrimaryAction(); }
    void openReleaseNotes() { updater_.openReleaseNotes(); }
    void postpone() { updater_.dismissCurrentVersion(); }

private:
    MacUpdaterControls& updater_;
};

}  // namespace nappaw
