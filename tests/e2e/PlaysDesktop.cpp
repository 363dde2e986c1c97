/*
 * Runs helper programs inside a private desktop and talks to them line by line over stdin and
 * stdout. Each stdout line goes through poll() into take(), which stores it and picks out window
 * and widget geometry. The waits and searches then match stored lines by prefix, and one shared
 * mark, waited_, records how far the waits have read. The desktop has to be started before a
 * window is opened, because windows take their environment and log folder from it.
 */
#include "e2e/PlaysDesktop.hpp"

#include "e2e/DesktopChecks.hpp"
#include "support/LoopbackServer.hpp"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <sstream>

namespace nappaw::e2e {

namespace {

// Display numbers tried: a range of their own, entered at a place that differs between
// programs started side by side.
constexpr int kPlaysFirstDisplay = 186;
constexpr int kPlaysDisplayCount = 40;
constexpr double kPlaysStartSeconds = 30;
constexpr int kPlaysXvfbAttempts = 6;

}  // namespace

bool playsWaitFor(const std::function<bool()>& pred, double seconds) {
    testing::ensureQtApplication();
    return waitOnQtLoop(pred, seconds);
}

// MARK: - One helper window

PlaysWindow::~PlaysWindow() { stop(); }

bool PlaysWindow::start(const QString& program, const QStringList& arguments, const QStringList& environment,
                        const QString& errorLog) {
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(errorLog);
    // Set before start(), so that stop() can end the helper together with whatever it has spawned.
    testing::ownProcessGroup(process_);
    process_.start();
    return process_.waitForStarted(10000);
}

// Each line is kept, recognised or not, so waits can match any report. "widget save 10 20 80 24"
// files QRect(10, 20, 80, 24) under "save", replacing an earlier report of that name. A line with
// missing numbers leaves the old geometry alone, as nothing is assigned until the whole line has
// parsed.
void PlaysWindow::take(const std::string& line) {
    lines_.push_back(line);
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    int x = 0, y = 0, w = 0, h = 0;
    if (verb == "widget") {
        std::string name;
        if (in >> name >> x >> y >> w >> h) widgets_[name] = QRect(x, y, w, h);
    } else if (verb == "ready") {
        std::uint64_t id = 0;
        if (in >> id >> x >> y >> w >> h) {
            xWindow_ = static_cast<std::uint32_t>(id);
            client_ = QRect(x, y, w, h);
        }
    } else if (verb == "geometry" && (in >> x >> y >> w >> h)) {
        client_ = QRect(x, y, w, h);
    }
}

void PlaysWindow::poll() {
    while (process_.canReadLine()) take(QString::fromUtf8(process_.readLine()).trimmed().toStdString());
    // Whatever the window wrote last before it ended.
    if (process_.state() == QProcess::NotRunning) {
        // canReadLine() wants a newline, so a last line without one is picked up here, once the
        // process has ended.
        const QByteArray rest = process_.readAll();
        for (const QByteArray& line : rest.split('\n'))
            if (!line.trimmed().isEmpty()) take(QString::fromUtf8(line).trimmed().toStdString());
    }
}

std::optional<std::string> PlaysWindow::waitForLine(const std::string& prefix, int timeoutMs) {
    std::optional<std::string> found;
    playsWaitFor(
        [&] {
            poll();
            // The mark passes the lines that don't match as well as the one that does. With lines
            // "a", "ready 1", "b" and the mark at 0, a wait for "ready" leaves it at 2, and the
            // next wait begins at "b".
            for (; !found && waited_ < lines_.size(); ++waited_) {
                if (lines_[waited_].rfind(prefix, 0) == 0) found = lines_[waited_];
            }
            // An ended helper finishes the wait early; poll() has already taken its last output by
            // then.
            return found.has_value() || process_.state() == QProcess::NotRunning;
        },
        timeoutMs / 1000.0);
    return found;
}

// Searches the whole history, lines used up by waits included, and leaves the mark where it is.
bool PlaysWindow::saw(const std::string& prefix) {
    poll();
    return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

std::optional<std::string> PlaysWindow::lastLine(const std::string& prefix) {
    poll();
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->rfind(prefix, 0) == 0) return *it;
    return std::nullopt;
}

std::optional<std::string> PlaysWindow::command(const std::string& line, const std::string& expect, int timeoutMs) {
    if (process_.state() != QProcess::Running) return std::nullopt;
    poll();
    // Everything reported before the command is marked as read, so an older line with the same
    // prefix is not taken for its reply.
    waited_ = lines_.size();
    process_.write((line + "\n").c_str());
    process_.waitForBytesWritten(2000);
    // An empty string here means the line was written and no reply was asked for; nullopt means no
    // running helper or no reply in time.
    if (expect.empty()) return std::string();
    return waitForLine(expect, timeoutMs);
}

// Gives the last geometry already read. It does not poll, so a fresh report shows up only after a
// poll() or a wait.
std::optional<QRect> PlaysWindow::widget(const std::string& name) const {
    const auto it = widgets_.find(name);
    if (it == widgets_.end()) return std::nullopt;
    return it->second;
}

std::string PlaysWindow::transcript() const {
    std::string all;
    for (const auto& l : lines_) all += "  " + l + "\n";
    return all;
}

void PlaysWindow::stop() { testing::endProcessGroup(process_); }

// MARK: - The desktop

void PlaysDesktop::stop() {
    // Tools and windows are clients of the X server, so they end before the desktop does.
    for (auto& t : tools_) testing::endProcessGroup(*t);
    tools_.clear();
    for (auto& w : windows_) w->stop();
    windows_.clear();
    desktop_.stop();
}

bool PlaysDesktop::start() {
    return desktop_.start({.firstDisplay = kPlaysFirstDisplay,
                           .displayCount = kPlaysDisplayCount,
                           .xvfbAttempts = kPlaysXvfbAttempts,
                           .startTimeoutMs = static_cast<int>(kPlaysStartSeconds * 1000)});
}

PlaysWindow* PlaysDesktop::openWindow(const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        desktop_.fail("missing program " + program.toStdString(), true);
        return nullptr;
    }
    auto window = std::make_unique<PlaysWindow>();
    const QString log = desktop_.path(QStringLiteral("window%1.log").arg(windows_.size()));
    if (!window->start(program, arguments, desktop_.qtAccessibleEnvironment(), log)) {
        desktop_.fail("could not start " + program.toStdString());
        return nullptr;
    }
    // A helper that never gets ready is still owned by the local pointer, so returning ends it.
    if (!window->waitForLine("ready ", static_cast<int>(kPlaysStartSeconds * 1000))) {
        desktop_.fail("the helper window did not report ready");
        return nullptr;
    }
    windows_.push_back(std::move(window));
    // The vector holds pointers, so this address stays valid as more windows open, until stop().
    return windows_.back().get();
}

bool PlaysDesktop::startXdotool(const QStringList& arguments) {
    auto tool = std::make_unique<QProcess>();
    tool->setProgram(QStringLiteral("xdotool"));
    tool->setArguments(arguments);
    tool->setEnvironment(
        testing::environmentWith(QProcess::systemEnvironment(), {QStringLiteral("DISPLAY=") + QString::fromStdString(display())}));
    tool->setStandardOutputFile(QProcess::nullDevice());
    tool->setStandardErrorFile(QProcess::nullDevice());
    testing::ownProcessGroup(*tool);
    tool->start();
    if (!tool->waitForStarted(5000)) return false;
    // Destroying a QProcess kills its program, so the tool has to be kept for xdotool to go on
    // running.
    tools_.push_back(std::move(tool));
    return true;
}

}  // namespace nappaw::e2e
