#pragma once
// The desk tab's rows as a person reads them: each row's symbol, title and subtitle, and
// the few other lines the rows show. Localized; the keys name this desktop's keys.
#include <optional>
#include <string>

#include "world/WandInputMonitor.hpp"

namespace nappaw {

struct MacDeskRowText {
    std::string icon;
    std::string title;
    std::string subtitle;
    friend bool operator==(const MacDeskRowText&, const MacDeskRowText&) = default;
};

namespace MacDenDeskTexts {

MacDeskRowText dockIconRow();
// Saved: the 3-second confirmation in place of the explanation.
MacDeskRowText petNameRow(bool saved);
std::string petNamePlaceholder();
std::string petNameSaveTitle();
// The pet's line after a save.
std::string petNameSavedLine(const std::string& name);
MacDeskRowText wandKeyRow();
// Without trackpad feedback on this machine the subtitle says the strengths are not offered.
MacDeskRowText hapticsRow(bool trackpadAvailable);
// The subtitle names the key that lets the pointer through for a moment: Ctrl while the
// wand key is Super, Super otherwise.
MacDeskRowText passThroughRow(WandModifierKey wandKey);
MacDeskRowText hideRow();
MacDeskRowText fullscreenRow();
// message: a change's outcome in place of the explanation until the next change.
MacDeskRowText launchAtLoginRow(const std::optional<std::string>& message);
std::string launchAtLoginApprovalMessage();
std::string launchAtLoginFailureMessage();

}  // namespace MacDenDeskTexts
}  // namespace nappaw
