#pragma once
// The application's icon in the desktop's tray: a small picture, a tool tip, and the
// user's activations of it. The picture is handed over as pixels, so callers stay free of
// any toolkit.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Geometry.hpp"
#include "base/Published.hpp"

namespace nappaw {

// One square picture of the icon, premultiplied ARGB32 (0xAARRGGBB), row by row.
struct StatusItemPixmap {
    int sizePx = 0;
    std::vector<std::uint32_t> argb;  // sizePx * sizePx values
    friend bool operator==(const StatusItemPixmap&, const StatusItemPixmap&) = default;
};

// The icon at the sizes a tray may ask for. isMask tells hosts that tint icons that only
// the alpha channel matters. themeName names the same picture in the desktop's icon theme,
// for hosts that show a themed icon when there is one (empty: the pixels alone).
struct StatusItemIcon {
    std::vector<StatusItemPixmap> pixmaps;
    bool isMask = false;
    std::string themeName;
    friend bool operator==(const StatusItemIcon&, const StatusItemIcon&) = default;
};

// Where the user activated the icon. The icon's rectangle on screen (global logical
// pixels) when the tray tells it; otherwise the popover goes to the pointer.
struct StatusItemActivation {
    std::optional<Rect> iconGeometry;
    friend bool operator==(const StatusItemActivation&, const StatusItemActivation&) = default;
};

// One entry of the icon's own menu (the host shows it on a right click).
struct StatusItemMenuEntry {
    std::string title;
    std::function<void()> action;
};

class StatusItem {
public:
    using ActivationHandler = std::function<void(const StatusItemActivation&)>;

    virtual ~StatusItem() = default;

    // False when the desktop has no tray to show the icon in (no status-notifier host and
    // no system-tray manager). Decided when the item is made; it does not change later.
    virtual bool available() const = 0;
    // Why the item is unavailable, for the log (empty while available).
    virtual std::string unavailableReason() const = 0;

    virtual void setIcon(const StatusItemIcon& icon) = 0;
    // Plain text; the host shows it on hover and reads it to assistive technology.
    virtual void setToolTip(const std::string& text) = 0;
    // Shows or removes the icon from the tray. Nothing happens while unavailable.
    virtual void setVisible(bool visible) = 0;

    // Every activation (a click, a middle click, the keyboard, a host's Activate call).
    // Delivered on the main actor.
    [[nodiscard]] virtual Subscription onActivated(ActivationHandler handler) = 0;

    // The panel's colour, as far as the tray tells it: true on a dark panel, false on a
    // light one, none when the tray says nothing (the icon then follows the desktop's
    // scheme, with a ring of the other colour for either background).
    virtual std::optional<bool> panelIsDark() const = 0;

    // The icon's menu, in order; an empty list takes the menu away. Picking an entry runs its
    // action on the main actor. A right click then opens the menu, not the popover.
    virtual void setMenu(std::vector<StatusItemMenuEntry> entries) = 0;

    // The icon's rectangle on screen when the tray tells it (the system-tray fallback
    // does; status-notifier hosts do not).
    virtual std::optional<Rect> iconGeometry() const = 0;
};

}  // namespace nappaw
