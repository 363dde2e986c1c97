#pragma once
// The set of the application's open windows that count as "the app is in use": while any
// is open the application shows as a regular application (task bar entry), else it lives
// in the tray only. Windows report themselves by a fixed identifier. Main actor only.
#include <set>
#include <string>
#include <string_view>

#include "base/Published.hpp"

namespace nappaw {

class MacDockActivationCoordinator {
public:
    // Adds the window to the open set; the caller brings the window to the front itself.
    void windowDidOpen(std::string_view identifier) {
        openWindows_.emplace(identifier);
        isRegular_.set(!openWindows_.empty());
    }
    // Removes the window; with none left the application goes back to the tray only.
    void windowDidClose(std::string_view identifier) {
        if (const auto it = openWindows_.find(std::string(identifier)); it != openWindows_.end())
            openWindows_.erase(it);
        isRegular_.set(!openWindows_.empty());
    }

    const std::set<std::string>& openWindows() const { return openWindows_; }
    bool isOpen(std::string_view identifier) const { return openWindows_.contains(std::string(identifier)); }
    // True while some window is open (regular application), false for tray only.
    const Published<bool>& isRegular() const { return isRegular_; }

private:
    std::set<std::string> openWindows_;
    Published<bool> isRegular_{false};
};

}  // namespace nappaw
