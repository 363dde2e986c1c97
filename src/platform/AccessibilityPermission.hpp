#pragma once
// The two permissions the desktop plays depend on. Accessibility: the desktop's
// assistive-technology support is switched on, so other applications publish their
// interfaces on the accessibility bus for the scans to read. Screen capture: this session
// lets the application read other applications' pixels (an X11 session does; a Wayland
// session does not without a portal prompt).
//
// Reads never prompt and never block: a backend that has to ask another process keeps the
// last answer and fetches the next one in the background.
namespace nappaw {

class AccessibilityPermission {
public:
    virtual ~AccessibilityPermission() = default;

    // The last known answer: the accessibility bus answers and reports assistive
    // technologies enabled. False until an answer arrived, and while nobody answers.
    virtual bool accessibilityEnabled() const = 0;

    // Asks afresh without changing anything. The answer reaches accessibilityEnabled()
    // when it arrives (at once for a backend that knows it already).
    virtual void refresh() = 0;

    // Turns the desktop's assistive-technology switch on, then asks afresh. Only ever on
    // the user's explicit request: it changes a desktop-wide setting.
    virtual void requestEnable() = 0;

    // Whether any client may read the screen in this session. Fixed for the session.
    virtual bool screenCaptureAllowed() const = 0;
};

}  // namespace nappaw
