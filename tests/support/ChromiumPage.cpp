/*
 * Serves a page from this process, shows it in Chromium on a private desktop and collects what the
 * page posts back. start() registers the server's handlers first, then starts the desktop, then
 * the browser, because each step needs what the one before it provides. The handlers only set
 * pageServed_ and append to reports_; start() and waitForReport() look at these while the Qt event
 * loop runs.
 */
#include "support/ChromiumPage.hpp"

#include <QDir>
#include <cstdlib>

namespace nappaw::testing {

namespace {

constexpr int kFirstDisplay = 142;
constexpr int kDisplayCount = 50;
constexpr int kXvfbAttempts = 4;

}  // namespace

ChromiumPage::ChromiumPage() = default;

ChromiumPage::~ChromiumPage() { stop(); }

std::int64_t ChromiumPage::browserPid() const { return browser_.processId(); }

bool ChromiumPage::start(const Options& options) {
    ensureQtApplication();
    // The page, and the page's reports.
    server_ = std::make_unique<LoopbackServer>();
    pageServed_ = false;
    // Copied into the handler: the page can be asked for again after start() has returned and the
    // caller's options are gone.
    const std::string html = options.html;
    server_->on("GET", "/page.html", [html, this](const LoopbackServer::Request&) {
        pageServed_ = true;
        LoopbackServer::Reply reply{200, html};
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    });
    // Only bodies sent to these four paths are kept. The handler holds its own copy of the path,
    // since the loop variable ends with each turn.
    for (const std::string path : {"/report", "/report/geometry", "/report/focus", "/report/selection"}) {
        server_->on("POST", path, [this, path](const LoopbackServer::Request& request) {
            reports_[path].push_back(request.body);
            return LoopbackServer::Reply{204, ""};
        });
    }

    // The desktop: on the display asked for, else on a free one.
    int forced = options.display > 0 ? options.display : 0;
    // Options::display wins over the variable. Both ":150" and "150" give 150; text that gives no
    // positive number fails here instead of quietly taking a free display.
    if (const char* wanted = std::getenv("LUMARO_CHROMIUM_DISPLAY"); forced == 0 && wanted && *wanted) {
        forced = std::atoi(wanted[0] == ':' ? wanted + 1 : wanted);
        if (forced <= 0) return desktop_.fail("LUMARO_CHROMIUM_DISPLAY names no display");
    }
    if (!desktop_.start({.firstDisplay = kFirstDisplay,
                         .displayCount = kDisplayCount,
                         .xvfbAttempts = kXvfbAttempts,
                         .display = forced,
                         .startTimeoutMs = options.startTimeoutMs,
                         .dpi = options.dpi,
                         .screenWidth = options.screenWidth,
                         .screenHeight = options.screenHeight})) {
        return false;
    }
    // A profile inside the desktop's folder keeps the run apart from the profile of whoever runs
    // the tests.
    const QString profile = desktop_.path(QStringLiteral("profile"));
    QDir().mkpath(profile);

    // The browser.
    const QString url = QString::fromStdString(server_->baseURL()) + QStringLiteral("/page.html");
    // Unlike a Qt program (see qtAccessibleEnvironment()), the browser gets the accessibility bus
    // address directly.
    const QStringList browserEnv = environmentWith(
        desktop_.environment(), {QStringLiteral("AT_SPI_BUS_ADDRESS=") + QString::fromStdString(accessibilityBusAddress())});
    if (!desktop_.startProcess(browser_, QStringLiteral("/usr/bin/chromium"),
                               {QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
                                QStringLiteral("--no-sandbox"), QStringLiteral("--no-default-browser-check"),
                                QStringLiteral("--password-store=basic"), QStringLiteral("--disable-background-networking"),
                                QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                QStringLiteral("--disable-features=Translate,MediaRouter"),
                                QStringLiteral("--window-position=0,0"),
                                QStringLiteral("--window-size=%1,%2").arg(options.windowWidth).arg(options.windowHeight),
                                QStringLiteral("--user-data-dir=") + profile, url},
                               browserEnv)) {
        return false;
    }
    // The browser's exit ends the wait too, so a crash at startup fails at once and not after the
    // whole timeout. The wait can therefore succeed without a page, which is why pageServed_ is
    // looked at again.
    if (!waitOnEventLoop([&] { return pageServed_ || browser_.state() == QProcess::NotRunning; }, options.startTimeoutMs) ||
        !pageServed_) {
        return desktop_.fail("Chromium did not load the page");
    }
    return true;
}

// A copy, so reports that arrive later do not change it; empty for a path that got none.
std::vector<std::string> ChromiumPage::reports(const std::string& path) const {
    const auto it = reports_.find(path);
    return it == reports_.end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::string> ChromiumPage::waitForReport(const std::string& path,
                                                       const std::function<bool(const std::string&)>& accept,
                                                       int timeoutMs) {
    std::optional<std::string> found;
    // Kept between looks, so `accept` sees each report once. It starts at 0: reports that came
    // before the call count too, and a repeated call can return the same one again.
    std::size_t seen = 0;
    waitOnEventLoop(
        [&] {
            const auto& list = reports_[path];
            for (; seen < list.size(); ++seen) {
                if (accept(list[seen])) {
                    found = list[seen];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

void ChromiumPage::stop() {
    // The browser ends first, while the X server and the buses it talks to are still there.
    endProcessGroup(browser_);
    desktop_.stop();
}

}  // namespace nappaw::testing
