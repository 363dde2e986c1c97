#pragma once
// The first-run onboarding window as the den and the how-to-play window reach it. The
// onboarding itself comes later; until then showing it only notes the request in the log
// and opens nothing. Main actor only. The app makes one and passes it by reference.
#include <string>

#include "base/Log.hpp"

namespace nappaw {

class MacOnboardingWindowController {
public:
    // Whether this run is a replay the user asked for (the den and the how-to-play window
    // ask for one), as opposed to the first run after installation.
    enum class Run { firstRun, replay };

    void show(Run run) {
        ++requests_;
        lastRun_ = run;
        logLine(std::string("onboarding: show requested (") + (run == Run::replay ? "replay" : "first run") +
                "); no onboarding window on this build yet");
    }

    // How many times it was asked to show, and the last run asked for (for the callers' tests).
    int requests() const { return requests_; }
    Run lastRun() const { return lastRun_; }

private:
    int requests_ = 0;
    Run lastRun_ = Run::firstRun;
};

}  // namespace nappaw
