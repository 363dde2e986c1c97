#pragma once
// The window manager's client list in stacking order (EWMH _NET_CLIENT_LIST_STACKING),
// each window read with its frame, process, opacity, state, class, title and type.
// Every value comes from another client, so each read is bounded and checked.
#include <string>

#include "linux/X11Connection.hpp"
#include "platform/WindowList.hpp"

namespace nappaw {

class X11WindowList final : public WindowList {
public:
    // displayName empty: $DISPLAY.
    explicit X11WindowList(const std::string& displayName = {});

    // True with a display; the lists answer nullopt while no EWMH window manager runs.
    bool available() const override { return connection_.ok(); }
    std::optional<std::vector<DesktopWindow>> windows(const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsBelow(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;
    std::optional<std::vector<DesktopWindow>> windowsAbove(DesktopWindowId reference,
                                                           const WindowListOptions& options) override;

    // Window title bytes of the given property type as UTF-8 (Latin-1 and UTF-8 text
    // are converted; invalid bytes become U+FFFD; the text ends at the first NUL).
    static std::string textFrom(const x11::Connection::Property& property, std::uint32_t utf8Type);

private:
    std::optional<std::vector<DesktopWindow>> stack();
    static std::vector<DesktopWindow> filtered(std::vector<DesktopWindow> windows, const WindowListOptions& options);

    x11::Connection connection_;
};

}  // namespace nappaw
