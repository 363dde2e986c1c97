#pragma once
// The status item's side of the menu bar: shows the head for the menu state, gives the
// state's title as tool tip, and opens or closes the popover on every activation.
#include <optional>
#include <string>

#include "base/Published.hpp"
#include "menubar/icon/MacMenuBarIcon.hpp"
#include "platform/StatusItem.hpp"

namespace nappaw {

class ColorScheme;
class RunLoop;

// What the label shows, taken from the menu state.
struct MenuBarLabel {
    std::string title;  // "●"/"○", a space and the pet's name
    bool isOnMac = true;
    bool hasUpdateBadge = false;
    friend bool operator==(const MenuBarLabel&, const MenuBarLabel&) = default;
};

// Draws the head; the drawing side keeps its own caches.
class MenuBarIconRenderer {
public:
    virtual ~MenuBarIconRenderer() = default;
    virtual StatusItemIcon render(const MenuBarIconVariant& variant) = 0;
};

enum class PopoverCloseCause : std::uint8_t { outsidePress, other };

// What the extra needs of the popover window.
class MenuBarPopover {
public:
    virtual ~MenuBarPopover() = default;
    virtual bool isShown() const = 0;
    virtual void show(const StatusItemActivation& where) = 0;
    virtual void close() = 0;
};

class MacMenuBarExtra {
public:
    // A press outside the open popover closes it; when that press was on the tray icon, the
    // host's activation follows within a moment and must not open it again.
    static constexpr double kReopenGuardSeconds = 0.4;

    MacMenuBarExtra(StatusItem& item, MenuBarIconRenderer& renderer, const ColorScheme& scheme,
                    MenuBarPopover& popover, const RunLoop& clock);
    MacMenuBarExtra(const MacMenuBarExtra&) = delete;
    MacMenuBarExtra& operator=(const MacMenuBarExtra&) = delete;

    bool available() const { return item_.available(); }

    // The menu state changed (or the first one): icon and tool tip follow. The first call
    // also puts the icon in the tray.
    void show(const MenuBarLabel& label);
    // The popover tells how it closed.
    void popoverDidClose(PopoverCloseCause cause);

    const std::optional<MenuBarIconVariant>& shownVariant() const { return shownVariant_; }

private:
    void applyIcon();
    void activated(const StatusItemActivation& activation);

    StatusItem& item_;
    MenuBarIconRenderer& renderer_;
    const ColorScheme& scheme_;
    MenuBarPopover& popover_;
    const RunLoop& clock_;
    std::optional<MenuBarLabel> label_;
    std::optional<MenuBarIconVariant> shownVariant_;
    std::optional<double> outsideCloseUptime_;
    Subscription schemeSubscription_;
    Subscription activationSubscription_;
};

}  // namespace nappaw
