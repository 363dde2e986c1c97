#pragma once
// The application lives in the tray until one of its ordinary windows (the den, the about
// window, the onboarding window, the stretch window) opens; then it is a regular
// application with its icon applied, and back to the tray only on a later turn once the
// last window has closed. Also answers the second start of the program (the dock's reopen).
// One per process, made by the app. Main actor only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/AppPresence.hpp"

namespace nappaw {

class RunLoop;

class MacDockActivationCoordinator final : public AppWindowRegistry {
public:
    static constexpr std::string_view kDenWindowID = "mac.den.main";
    static constexpr std::string_view kAboutWindowID = "mac-about";
    static constexpr std::string_view kOnboardingWindowID = "mac.onboarding.main";
    static constexpr std::string_view kStretchWindowID = "mac.stretch";

    struct Services {
        RunLoop& runLoop;
        AppPresence& app;
        const AppWindowList& windows;
        // Applies the application icon; true forces it (the icon manager's applyDockIcon).
        std::function<void(bool force)> applyDockIcon;
    };

    explicit MacDockActivationCoordinator(Services services);
    ~MacDockActivationCoordinator() override;
    MacDockActivationCoordinator(const MacDockActivationCoordinator&) = delete;
    MacDockActivationCoordinator& operator=(const MacDockActivationCoordinator&) = delete;

    // Idempotent for an id already open. The caller fronts its window after this call.
    void windowDidOpen(std::string_view windowID) override;
    void windowDidClose(std::string_view windowID) override;

    // True when a window was brought to the front or the reopen action ran.
    bool handleDockReopen();
    // The program's reopen request: the den opens (openDen) when no window is open or
    // none could be brought forward.
    void reopen(const std::function<void()>& openDen);

    // What a reopen does when no window can be fronted (the den controller's bring-to-front).
    void setOnDockReopen(std::function<void()> action) { onDockReopen_ = std::move(action); }

    const std::set<std::string, std::less<>>& openWindowIDs() const { return openWindowIDs_; }

private:
    Services services_;
    std::set<std::string, std::less<>> openWindowIDs_;
    std::function<void()> onDockReopen_;
    // Deferred steps hold the coordinator weakly through this token.
    std::shared_ptr<MacDockActivationCoordinator*> alive_;
};

}  // namespace nappaw
