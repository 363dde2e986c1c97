#pragma once
// Starting this application afresh: a new process of the same program with the same arguments, so
// that settings read only at start (the display language) take effect. Main actor only.
#include <functional>

namespace nappaw {

class AppRelauncher {
public:
    virtual ~AppRelauncher() = default;

    // Starts the new process. `done` runs once, on the main actor, with whether it started; after a
    // failure this process is left as it was (it still answers later starts).
    virtual void startNewInstance(std::function<void(bool started)> done) = 0;
    // Ends this process the orderly way, as quitting from the tray does.
    virtual void quit() = 0;
};

}  // namespace nappaw
