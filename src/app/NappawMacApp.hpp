#pragma once
// The application: every long-lived object, created once here in dependency order and
// passed by reference. Construction builds, in this order, the application delegate, the
// playground world and its coordinator, so the pet's world exists before launching has
// finished; the panel itself appears when the delegate's launch duties run.
#include <memory>
#include <optional>

namespace nappaw {

class MacAppDelegate;
class PlaygroundCoordinator;
class PlaygroundWorld;
class RunLoop;

class NappawMacApp {
public:
    // mainLoop: the Qt run loop of the GUI thread; must outlive the app.
    explicit NappawMacApp(RunLoop& mainLoop);
    ~NappawMacApp();
    NappawMacApp(const NappawMacApp&) = delete;
    NappawMacApp& operator=(const NappawMacApp&) = delete;

    MacAppDelegate& delegate();
    PlaygroundCoordinator& coordinator();
    PlaygroundWorld& world();
    // Another start of the app asked this one to show itself.
    void reopen();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace nappaw
