#pragma once
// The desktop settings window's language facts over the application's language manager.
// Header only: whoever includes it links the language manager's library.
#include "den/plays/MacSettingsWindowModel.hpp"
#include "menubar/language/MacLanguageManager.hpp"

namespace nappaw {

inline MacSettingsWindowLanguage settingsWindowLanguage(const MacLanguageManager& manager) {
    return {
        [&manager] { return manager.relaunchNotice().value(); },
        [&manager] { return manager.needsRelaunch(); },
        [&manager](std::function<void()> changed) { return manager.observeChanges(std::move(changed)); },
    };
}

}  // namespace nappaw
