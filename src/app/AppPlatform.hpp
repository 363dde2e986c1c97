#pragma once
// The windowing platform Lumaro starts on. The desktop panel, the pet's furniture and every
// overlay take their click-through shapes, their stacking and their place on the screen from
// X11, so the app runs on X11 (through Xwayland in a Wayland session) unless the user named
// a Qt platform; with no X server to reach it says so and leaves with 2, before Qt would
// abort on its own.
#include <functional>
#include <string>
#include <string_view>

namespace nappaw {

// Shown on the terminal and in a desktop notification when no X server can be reached.
inline constexpr std::string_view kNeedsX11Text = "桌面宠物需要 X11（Xwayland）才能显示。";
// The exit status of a start without a display.
inline constexpr int kNoDisplayExitStatus = 2;

struct AppPlatformEnvironment {
    std::string qtPlatform;  // QT_QPA_PLATFORM; empty when unset
    std::string display;     // DISPLAY; empty when unset
};

struct AppPlatform {
    enum class Start {
        asTheUserChose,  // QT_QPA_PLATFORM is set: Qt takes it as it is
        onX11,           // the xcb platform, on the X server at DISPLAY
        impossible,      // no X server answers: nothing can be shown
    };
    Start start = Start::impossible;
    // Why it is impossible, in a few words for the terminal; empty otherwise.
    std::string reason;
    friend bool operator==(const AppPlatform&, const AppPlatform&) = default;
};

// xAnswers tells whether an X server answers at a display name; asked only when it matters.
AppPlatform chooseAppPlatform(const AppPlatformEnvironment& environment,
                              const std::function<bool(const std::string& display)>& xAnswers);

// This process's environment.
AppPlatformEnvironment currentAppPlatformEnvironment();
// Connects to the display and lets go again; false for a name nothing answers at.
bool xServerAnswers(const std::string& display);

// The one line the terminal gets for an impossible start.
std::string noX11Line(const AppPlatform& platform);
// For an impossible start: prints the line, shows the text as a desktop notification
// (waiting a bounded time for the notification server, whose failure is only skipped), and
// answers the exit status.
int reportNoX11(int& argc, char** argv, const AppPlatform& platform);

}  // namespace nappaw
