/*
 * Rebuilds the whole screen list from Qt at each reported change and finds each screen's id by
 * matching its name to a RandR output. Application and per-screen signals both lead to
 * scheduleRefresh, which folds them into one zero-delay timer run of refresh. The constructor
 * calls refresh directly, so the list is filled before it returns.
 */
#include "linux/X11ScreenList.hpp"

#include <cmath>
#include <cstdlib>

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace nappaw {

namespace {
// Far more outputs than a graphics card has; a longer answer is not believed.
constexpr int kMaxOutputs = 64;

Rect toRect(const QRect& r) { return Rect(r.x(), r.y(), r.width(), r.height()); }
}  // namespace

X11ScreenList::X11ScreenList(const std::string& displayName)
    : connection_(displayName), appContext_(std::make_unique<QObject>()) {
    if (connection_.ok()) {
        const auto* ext = xcb_get_extension_data(connection_.get(), &xcb_randr_id);
        if (ext && ext->present) {
            xcb_generic_error_t* error = nullptr;
            auto* version = xcb_randr_query_version_reply(
                connection_.get(), xcb_randr_query_version(connection_.get(), 1, 3), &error);
            std::free(error);
            // Current screen resources need 1.3.
            randr_ = version && (version->major_version > 1 || version->minor_version >= 3);
            std::free(version);
        }
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // appContext_ is the receiver of these connections and of the refresh timer. Destroying it
        // drops them, so none of the lambdas runs with a dangling this.
        auto again = [this] { scheduleRefresh(); };
        QObject::connect(app, &QGuiApplication::screenAdded, appContext_.get(), again);
        QObject::connect(app, &QGuiApplication::screenRemoved, appContext_.get(), again);
        QObject::connect(app, &QGuiApplication::primaryScreenChanged, appContext_.get(), again);
    }
    refresh();
}

X11ScreenList::~X11ScreenList() = default;

// Names and ids of the outputs a CRTC is driving; empty without RandR 1.3 or when the resources
// cannot be read.
std::vector<std::pair<std::string, std::uint32_t>> X11ScreenList::outputs() {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    if (!randr_) return out;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, connection_.root()), &error);
    std::free(error);
    if (!resources) return out;
    const int count = std::min(xcb_randr_get_screen_resources_current_outputs_length(resources), kMaxOutputs);
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(resources);
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    // All questions are sent before the first answer is awaited, so several outputs cost about one
    // round trip, not one each.
    for (int i = 0; i < count; ++i) cookies.push_back(xcb_randr_get_output_info(c, ids[i], resources->config_timestamp));
    for (int i = 0; i < count; ++i) {
        error = nullptr;
        auto* info = xcb_randr_get_output_info_reply(c, cookies[i], &error);
        std::free(error);
        if (!info) continue;
        const int length = xcb_randr_get_output_info_name_length(info);
        // The name in the reply is not zero-terminated, so the string is built with the reply's
        // own length.
        if (info->crtc != XCB_NONE && length > 0) {
            const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
            out.emplace_back(std::string(name, static_cast<std::size_t>(length)), ids[i]);
        }
        std::free(info);
    }
    std::free(resources);
    return out;
}

void X11ScreenList::scheduleRefresh() {
    // One read after a burst of signals, and never inside the signal of a screen whose
    // connections the read replaces.
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, appContext_.get(), [this] {
        // Cleared before the read, so a signal raised during refresh schedules another one and is
        // not lost.
        refreshPending_ = false;
        refresh();
    });
}

void X11ScreenList::refresh() {
    // Each screen's own signals are connected afresh, so a removed screen leaves nothing.
    screenContext_ = std::make_unique<QObject>();
    std::vector<DesktopScreen> list;
    std::vector<PixelScreen> pixels;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a QGuiApplication both lists stay empty and are published that way.
    if (app) {
        const auto named = outputs();
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (QScreen* screen : QGuiApplication::screens()) {
            DesktopScreen s;
            s.name = screen->name().toStdString();
            // A screen whose name matches no output keeps the default id; this is also the case
            // for every screen when RandR is missing.
            for (const auto& [name, id] : named)
                if (name == s.name) s.displayID = id;
            s.frame = toRect(screen->geometry());
            s.visibleFrame = toRect(screen->availableGeometry());
            s.isPrimary = screen == primary;
            // Qt keeps each screen's corner in root pixels and scales its size by the ratio.
            const QRect g = screen->geometry();
            const double ratio = screen->devicePixelRatio();
            // The corner is taken as it is and only the size is scaled: 1280 by 720 points at x
            // 1920 with ratio 1.5 becomes 1920 by 1080 pixels, still at x 1920.
            pixels.push_back(PixelScreen{Rect(g.x(), g.y(), std::round(g.width() * ratio), std::round(g.height() * ratio)),
                                         ratio});
            list.push_back(std::move(s));
            auto again = [this] { scheduleRefresh(); };
            QObject::connect(screen, &QScreen::geometryChanged, screenContext_.get(), again);
            QObject::connect(screen, &QScreen::availableGeometryChanged, screenContext_.get(), again);
        }
    }
    // The conversion changes before the points are told, so a reader of the new screens
    // converts with their ratios.
    pixelSpace_->set(DesktopPixelSpace(std::move(pixels)));
    screens_.set(std::move(list));
}

}  // namespace nappaw
