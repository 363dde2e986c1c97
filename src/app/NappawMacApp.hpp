#pragma once
// The application: every long-lived object, created once here in dependency order and
// passed by reference. Construction builds, in this order, the application delegate, the
// playground world and its coordinator, so the pet's world exists before launching has
// finished; the panel itself appears when the delegate's launch duties run.
#include <memory>
#include <optional>

namespace nappaw {

class AppRelauncher;
class MacAppDelegate;
class PlaygroundCoordinator;
class PlaygroundWorld;
class RunLoop;

class NappawMacApp {
public:
    // mainLoop: the Qt run loop of the GUI thread; relauncher: starts the app again after a
    // language change (none: the change waits for the next start). Both outlive the app.
    explicit NappawMacApp(RunLoop& mainLoop, AppRelauncher* relauncher = nullptr);
    ~NappawMacApp();
    NappawMacApp(const NappawMacApp&) = delete;
    NappawMacApp& operator=(const NappawMacApp&) = delete;

    MacAppDelegate& delegate();
    PlaygroundCoordinator& coordinator();
    PlaygroundWorld& world();
    // Another start of the app asked this one to show itself.
    void reopen();

private:
    // The window scenes the app declares: how to play, desktop settings, about.
    void declareScenes();
    // Counts a pairing made from the den or the desktop settings.
    void recordDevicePaired();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace nappaw
