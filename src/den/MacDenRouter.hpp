#pragma once
// The den's navigation, shared by every den view and kept by the window controller for the
// whole process: the category shown, the settings tab, and the item whose profile page
// covers the den. Main actor only.
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "den/MacDenCategory.hpp"
#include "den/MacSettingsTab.hpp"

namespace nappaw {

class MacDenRouter {
public:
    MacDenRouter() = default;
    MacDenRouter(const MacDenRouter&) = delete;
    MacDenRouter& operator=(const MacDenRouter&) = delete;

    // Set by the controller's show and by the sidebar.
    Published<MacDenCategory> category{kInitialMacDenCategory};
    // Set by the settings page.
    Published<MacSettingsTab> settingsTab{kInitialMacSettingsTab};
    // Set by a shelf to open an item's profile page; cleared by the page's back action, by
    // every show of the den and when the window closes.
    Published<std::optional<std::string>> profileItemID{std::nullopt};
    // The item not redeemed yet whose in-place redeem strip the shelves show. Picking a
    // locked item sets it (and clears the strip's feedback line); a successful redeem of
    // that item clears it.
    Published<std::optional<std::string>> inlineLockedItemID{std::nullopt};
};

}  // namespace nappaw
