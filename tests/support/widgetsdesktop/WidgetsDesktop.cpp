/*
 * Brings up a private desktop, runs a helper window program on it and turns the lines that program
 * prints into rectangles the tests can ask for. start() comes first: the desktop, then the window
 * with its rectangle as an argument, then the ready line, then the widgets. Lines read during a
 * wait pass through takeLine, which fills the widget map and the cursor, so both are as fresh as
 * the last wait. stop() ends the window before the desktop it is shown on.
 */
#include "WidgetsDesktop.hpp"

#include <sstream>

namespace nappaw::testing {

namespace {

// Display numbers tried: a range of their own, entered at a place that differs between
// programs started side by side. The desktop is private (its window manager and buses are
// the test's own), so the shared $LUMARO_TEST_DISPLAY is not used.
constexpr int kWidgetsFirstDisplay = 142;
// From 142, forty numbers make the range 142 to 181.
constexpr int kWidgetsDisplayCount = 40;
constexpr int kWidgetsStartMs = 30000;
constexpr int kWidgetsXvfbAttempts = 6;

}  // namespace

void WidgetsDesktop::stop() {
    endProcessGroup(window_);
    desktop_.stop();
}

bool WidgetsDesktop::start(const std::string& testWindowProgram, Rect clientRect) {
    if (!desktop_.start({.firstDisplay = kWidgetsFirstDisplay,
                         .displayCount = kWidgetsDisplayCount,
                         .xvfbAttempts = kWidgetsXvfbAttempts,
                         .startTimeoutMs = kWidgetsStartMs})) {
        return false;
    }

    // The helper window, publishing its widgets (Qt does so on the bus with this switch).
    client_ = clientRect;
    const QString rect = QStringLiteral("%1,%2,%3,%4")
                             .arg(clientRect.minX())
                             .arg(clientRect.minY())
                             .arg(clientRect.width())
                             .arg(clientRect.height());
    if (!desktop_.startProcess(window_, QString::fromStdString(testWindowProgram), {QStringLiteral("--test-rect"), rect},
                               desktop_.qtAccessibleEnvironment())) {
        return false;
    }
    const auto ready = waitForLine("ready ", kWidgetsStartMs);
    if (!ready) return desktop_.fail("the test window did not report ready");
    {
        // Skips the six characters of "ready ". For "ready 77 10 20 300 200" the id 77 is read to
        // get past it and client_ becomes (10, 20, 300, 200). If a field does not parse, client_
        // keeps the requested rectangle.
        std::istringstream in(ready->substr(6));
        std::uint64_t id = 0;
        double x = 0, y = 0, w = 0, h = 0;
        if (in >> id >> x >> y >> w >> h) client_ = Rect(x, y, w, h);
    }
    // Widget lines that come before "widgets done" are stored by takeLine during this wait.
    if (!command("widgets", "widgets done", kWidgetsStartMs)) return desktop_.fail("the test window did not show its widgets");
    return true;
}

bool WidgetsDesktop::click(double x, double y) {
    // The casts cut the fraction off, so 10.9 becomes 10.
    return desktop_.xdotool({QStringLiteral("mousemove"), QString::number(static_cast<int>(x)),
                             QString::number(static_cast<int>(y)), QStringLiteral("click"), QStringLiteral("1")});
}

std::optional<Rect> WidgetsDesktop::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    if (it == widgets_.end()) return std::nullopt;
    return it->second;
}

void WidgetsDesktop::takeLine(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    double x = 0, y = 0, w = 0, h = 0;
    if (verb == "widget") {
        std::string name;
        if (in >> name >> x >> y >> w >> h) widgets_[name] = Rect(x, y, w, h);
    } else if (verb == "cursor" && (in >> x >> y >> w >> h)) {
        cursor_ = Rect(x, y, w, h);
    }
}

std::optional<std::string> WidgetsDesktop::waitForLine(const std::string& prefix, int timeoutMs) {
    std::optional<std::string> found;
    waitOnEventLoop(
        [&] {
            // Stops at the first match, which leaves later lines buffered for the next wait. Lines
            // are trimmed before the comparison, so a bare "ready" does not match the prefix
            // "ready ".
            while (!found && window_.canReadLine()) {
                const std::string line = QString::fromUtf8(window_.readLine()).trimmed().toStdString();
                takeLine(line);
                if (line.rfind(prefix, 0) == 0) found = line;
            }
            // A window that has exited ends the wait early with no result instead of using up the
            // timeout.
            return found.has_value() || window_.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return found;
}

std::optional<std::string> WidgetsDesktop::command(const std::string& line, const std::string& expect, int timeoutMs) {
    if (window_.state() != QProcess::Running) return std::nullopt;
    window_.write((line + "\n").c_str());
    window_.waitForBytesWritten(2000);
    // An empty string means sent without waiting, which differs from nullopt for a failure.
    if (expect.empty()) return std::string();
    return waitForLine(expect, timeoutMs);
}

}  // namespace nappaw::testing
