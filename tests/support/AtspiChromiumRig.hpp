#pragma once
// A suite's shared desktop for reading Chromium's page through AT-SPI: the browser on its
// page (ChromiumPage), the page's first geometry report, and the run loop, screen and
// window lists, screen probes and accessibility tree over that private display. Header
// only: the test program links the Linux backends it uses (lumaro_linux_a11y,
// lumaro_linux_probes, lumaro_linux_desktop, lumaro_linux_core).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "linux/AtspiAccessibilityTree.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/X11ScreenList.hpp"
#include "linux/X11ScreenProbes.hpp"
#include "linux/X11WindowList.hpp"
#include "support/ChromiumPage.hpp"

namespace nappaw::testing {

class AtspiChromiumRig {
public:
    // Starts the page; on failure the rest stays unmade and failure/skip say why.
    explicit AtspiChromiumRig(const std::string& html) {
        if (!page.start({.html = html})) {
            failure = page.failure();
            skip = page.missingProgram();
            return;
        }
        page.useFromThisProcess();
        geometryReport = page.waitForReport("/report/geometry", [](const std::string&) { return true; });
        loop = std::make_unique<QtRunLoop>();
        screens = std::make_unique<X11ScreenList>(page.displayName());
        windows = std::make_unique<X11WindowList>(page.displayName());
        probes = std::make_unique<X11ScreenProbes>(*loop, *screens, *windows, nullptr, page.displayName());
        tree = std::make_unique<AtspiAccessibilityTree>(
            AtspiAccessibilityTree::Options{.pixelSpace = {}, .frontmostPID = [this] { return probes->frontmostPID(); }});
    }
    AtspiChromiumRig(const AtspiChromiumRig&) = delete;
    AtspiChromiumRig& operator=(const AtspiChromiumRig&) = delete;

    // Why the suite's tests cannot run (empty when they can): the start failed, the page
    // reported no geometry, or there is no accessibility bus. Tests skip when `skip`.
    std::string problem() const {
        if (!failure.empty()) return failure;
        if (!geometryReport) return "the page reported no geometry";
        if (!tree->waitForConnection(20)) return "no accessibility bus at " + page.accessibilityBusAddress();
        return {};
    }
    std::int32_t browserPid() const { return static_cast<std::int32_t>(page.browserPid()); }

    // Members end in reverse order: the tree first, the page (and its processes) last.
    ChromiumPage page;
    std::unique_ptr<QtRunLoop> loop;
    std::unique_ptr<X11ScreenList> screens;
    std::unique_ptr<X11WindowList> windows;
    std::unique_ptr<X11ScreenProbes> probes;
    std::unique_ptr<AtspiAccessibilityTree> tree;
    std::optional<std::string> geometryReport;
    std::string failure;
    bool skip = false;
};

}  // namespace nappaw::testing
