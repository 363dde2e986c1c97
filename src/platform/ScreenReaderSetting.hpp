#pragma once
// Whether a screen reader is running, followed live. Lines the pet says stay on screen
// while one runs, so the reader can get to them.
#include "base/Published.hpp"

namespace nappaw {

class ScreenReaderSetting {
public:
    virtual ~ScreenReaderSetting() = default;

    // True while the desktop reports a running screen reader; false when it cannot tell.
    // Changes arrive on the main actor.
    virtual const Published<bool>& screenReaderEnabled() const = 0;
};

}  // namespace nappaw
