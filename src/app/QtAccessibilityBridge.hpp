#pragma once
// Qt's own accessibility bridge (what shows the app's own windows to screen readers)
// connects to the accessibility bus on the main thread and waits for it: as the first
// question about accessibility is asked when $AT_SPI_BUS_ADDRESS or the root window names
// the bus, else when the bus launcher on the session bus gives its address. A bus that takes
// the connection and never answers then holds the start for libdbus's time-outs (25 s a
// call). Before the application is made, the buses the bridge would use are asked briefly,
// without libdbus; when one does not answer, the bridge is made with an address nothing can
// connect to (the variable overrides every other source, so it tries nothing else), and the
// environment is put back right after, naming the silent bus where it named none: the app's
// own reader of other programs' trees checks the bus the variable names on its own thread,
// and would otherwise find the same bus through the launcher and wait on it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nappaw {

// Where the bridge would learn the bus's address from.
struct QtAccessibilityBusSources {
    std::string named;       // $AT_SPI_BUS_ADDRESS; the bridge takes it over everything else
    std::string rootWindow;  // the X root window's AT_SPI_BUS property
    std::string launcher;    // what org.a11y.Bus's GetAddress answers on the session bus

    friend bool operator==(const QtAccessibilityBusSources&, const QtAccessibilityBusSources&) = default;
};

enum class QtAccessibilityBridge {
    asQtChooses,  // every bus the bridge would use answers (or there is none)
    keptOff,      // one does not: the bridge gets no bus for this run
};

// The addresses the bridge would connect to, in its order.
std::vector<std::string> qtAccessibilityBusAddresses(const QtAccessibilityBusSources& sources);

struct QtAccessibilityBridgeChoice {
    QtAccessibilityBridge bridge = QtAccessibilityBridge::asQtChooses;
    std::string silentAddress;  // the first bus that did not answer, when kept off

    friend bool operator==(const QtAccessibilityBridgeChoice&, const QtAccessibilityBridgeChoice&) = default;
};

// `answers` tells whether the bus at an address answers; asked of each address the bridge
// would use until one does not.
QtAccessibilityBridgeChoice chooseQtAccessibilityBridge(const QtAccessibilityBusSources& sources,
                                                        const std::function<bool(const std::string& address)>& answers);

// This session's sources: the environment, the root window of `display` (none when empty)
// and the bus launcher, asked within `limitSeconds` each (the launcher only when nothing is
// named: it is not started for the question).
QtAccessibilityBusSources currentQtAccessibilityBusSources(const std::string& display, double limitSeconds);

// An address no connection can be made to: its path lies under a file, not a folder.
inline constexpr const char* kNoAccessibilityBusAddress = "unix:path=/dev/null/lumaro-no-accessibility-bus";

// While it lives, $AT_SPI_BUS_ADDRESS names kNoAccessibilityBusAddress; afterwards the
// variable is as it was when it was set, else it names `silentAddress` (none when empty).
class QtAccessibilityBridgeOff {
public:
    explicit QtAccessibilityBridgeOff(std::string silentAddress);
    ~QtAccessibilityBridgeOff();
    QtAccessibilityBridgeOff(const QtAccessibilityBridgeOff&) = delete;
    QtAccessibilityBridgeOff& operator=(const QtAccessibilityBridgeOff&) = delete;

private:
    std::optional<std::string> saved_;
    std::string silentAddress_;
};

}  // namespace nappaw
