#pragma once
// The session a tray test runs in: a private Xvfb (the display named by LUMARO_TEST_DISPLAY
// only when none can be started), a private D-Bus session bus, and the program's
// QApplication on both.
#include <string>

namespace nappaw::tray_testing {

// The bus's address; empty when it could not be started.
const std::string& busAddress();
// The X display the application runs on; empty when none could be had (offscreen).
const std::string& displayName();

}  // namespace nappaw::tray_testing
