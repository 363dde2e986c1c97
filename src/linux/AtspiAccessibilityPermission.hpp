#pragma once
// The desktop-play permissions on this desktop. Accessibility: the accessibility bus
// launcher (org.a11y.Bus on the session bus) answers and reports assistive technologies
// enabled (property IsEnabled of org.a11y.Status); asking for it sets that property, the
// desktop's own assistive-technology switch. Screen capture: any X11 client may read the
// screen, so it is allowed exactly in an X11 session.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/AccessibilityPermission.hpp"

namespace nappaw {

// Whether this process runs in an X11 session: XDG_SESSION_TYPE says so, or, where the
// session does not say, DISPLAY is set and WAYLAND_DISPLAY is not.
bool isX11DesktopSession();
// The same decision over the three variables' values (empty: unset).
bool isX11DesktopSession(std::string_view sessionType, std::string_view display, std::string_view waylandDisplay);

class AtspiAccessibilityPermission final : public AccessibilityPermission {
public:
    // The launcher announces each change of the property, and the answer follows those
    // announcements: while it does and it answered within this long, a refresh asks
    // nothing (the hub refreshes every second). A change it did not announce is read back
    // by the first refresh after this.
    static constexpr double kAnswerFreshSeconds = 30.0;

    // Main actor, with the Qt event loop running. Starts the first read at once.
    // busAddress empty: the session bus. clock: seconds of a steady clock (empty: the
    // system's).
    explicit AtspiAccessibilityPermission(bool x11Session, const std::string& busAddress = {},
                                          std::function<double()> clock = {});
    ~AtspiAccessibilityPermission() override;
    AtspiAccessibilityPermission(const AtspiAccessibilityPermission&) = delete;
    AtspiAccessibilityPermission& operator=(const AtspiAccessibilityPermission&) = delete;

    bool accessibilityEnabled() const override;
    void refresh() override;
    void requestEnable() override;
    bool screenCaptureAllowed() const override { return x11Session_; }
    // Reads sent to the launcher so far.
    std::uint64_t reads() const;

    class Reader;

private:
    bool x11Session_;
    std::unique_ptr<Reader> reader_;
};

}  // namespace nappaw
