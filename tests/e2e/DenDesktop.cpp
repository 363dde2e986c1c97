/*
 * Drives the den window for the end-to-end tests: it opens the den from the tray popover, finds it
 * among the app's X windows, and reads or presses its controls through the accessibility tree.
 * Opening yields a window record whose frame the later presses and text checks use to tell the
 * den's controls from others of the same app. Steps that depend on the app poll until a condition
 * holds, and failures are reported with the desktop's context.
 */
#include "e2e/DenDesktop.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>

namespace nappaw::e2e {

std::optional<XWindowInfo> DenWithHost::den() {
    // Override-redirect windows bypass the window manager, as popups do, so they are passed over
    // even when their title matches.
    for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(appPid())))
        if (!w.overrideRedirect && w.title == kDenTitle) return w;
    return std::nullopt;
}

std::optional<XWindowInfo> DenWithHost::waitForDen(int timeoutMs) {
    std::optional<XWindowInfo> shown;
    // The lambda stores each look in shown, so the window returned is the one that ended the wait,
    // or none after the timeout.
    until([&] { return (shown = den()).has_value(); }, timeoutMs);
    return shown;
}

std::optional<XWindowInfo> DenWithHost::openDenFromTray(const nappaw::testing::StatusNotifierProbe& item) {
    const auto frame = openPopover(item, Closed::justByAPressOutside);
    EXPECT_TRUE(frame) << "the popover did not open" << context();
    if (!frame) return std::nullopt;
    const auto button = control(named(kDenButton), *frame);
    EXPECT_TRUE(button) << "no den button" << context();
    if (!button || !press(*button)) return std::nullopt;
    auto shown = waitForDen(kStartMs);
    EXPECT_TRUE(shown) << "the den did not open" << context();
    // The popover has to be gone before the caller presses in the den, or it could take the click.
    // If it stays, the test is marked failed but the window is still returned.
    EXPECT_TRUE(until([&] { return !popover(); })) << "the popover stayed over the den";
    return shown;
}

// Looks once without waiting, so callers poll it. The text must equal a name or description
// exactly, and the control's centre must lie in the given frame.
bool DenWithHost::denSays(const std::string& line, const QRect& within) {
    return showingControl(
               appPid(), [](const std::string&) { return true; },
               [&](const Control& c) {
                   return within.contains(c.extents.center()) && (c.name == line || c.description == line);
               })
        .has_value();
}

std::optional<std::string> DenWithHost::storedString(const char* key) {
    const auto standard = standardDefaults(lumaro->home());
    if (!standard.is_object() || !standard.contains(key) || !standard[key].is_string()) return std::nullopt;
    return standard[key].get<std::string>();
}

bool DenWithHost::pressInDen(const XWindowInfo& window, const char* name) {
    constexpr std::size_t kFirstFew = 3;
    std::vector<Control> found;
    until([&] {
        // The frame is the caller's record of the den and is not read again here.
        found = showingControls(
            lumaro->pid(), named(name),
            [&](const Control& c) { return window.frame.contains(c.extents.center()); }, kFirstFew);
        return !found.empty();
    });
    EXPECT_FALSE(found.empty()) << "no " << name << " in the den" << context();
    if (found.empty()) return false;
    // A caption and its button can share a name; the first control that is not a label wins, and a
    // label is pressed only when nothing else matched.
    const auto pressable = std::ranges::find_if(found, [](const Control& c) { return !c.label; });
    const Control& target = pressable != found.end() ? *pressable : found.front();
    // The desktop panel goes below the den only once the den is active: until then the
    // tree or the cat drawn there would take the click.
    const QPoint at = target.extents.center();
    EXPECT_TRUE(until([&] { return !coveredAt(x_, root_, lumaro->pid(), window.window, at); }))
        << "something of the app stayed over " << name << context();
    return press(target);
}

bool DenWithHost::setClipboard(const std::string& text) {
    QProcess xclip;
    // The child gets the test desktop's display, otherwise the text would go to the clipboard of
    // the display the tests were started from.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(desktop.displayName()));
    xclip.setProcessEnvironment(env);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (!xclip.waitForStarted(kActMs)) return false;
    xclip.write(text.data(), static_cast<qint64>(text.size()));
    // xclip reads its input to the end, so without closing the channel it would keep waiting and
    // the wait below would time out.
    xclip.closeWriteChannel();
    return xclip.waitForFinished(kActMs) && xclip.exitCode() == 0;
}

}  // namespace nappaw::e2e
