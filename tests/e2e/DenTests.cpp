// The den end to end: the real lumaro with a panel's tray on the accessibility desktop. The
// tray popover's den button opens the den at its restored size, centred on the pointer's
// screen; its sidebar and shelves are pressed by their accessible names (a bed is stored
// and the panorama strip answers, a companion is stored); a resize is stored and the
// reopened den takes it; a maximise request takes the den to its zoom frame; a second start
// while the den is closed opens it again. One app start for the whole walk; every wait is
// on a condition.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include "e2e/LumaroProcess.hpp"
#include "e2e/DenDesktop.hpp"
#include "e2e/TrayDesktop.hpp"

using namespace nappaw;
using namespace nappaw::e2e;

namespace {

// Sidebar rows.
constexpr const char* kBedsRow = "猫窝";
constexpr const char* kCompanionsRow = "伙伴";
// A bed that is not the default one, and what the strip says once it is set out.
constexpr const char* kBedTitle = "编织篮";
constexpr const char* kBedStyleID = "mat3";
constexpr const char* kBedLine = "新窝摆好了。等会儿过去眯一下。";
// The companion tile in use carries this subtitle (its accessible description).
constexpr const char* kCompanionInUse = "当前伙伴";
// Stored keys.
constexpr const char* kMatKey = "mac.props.mat.v1";
constexpr const char* kSkinKey = "character.currentSkin.v1";
constexpr const char* kWidthKey = "mac.den.window.width.v2";
constexpr const char* kHeightKey = "mac.den.window.height.v2";
// The den's sizes: the first one, the largest, and the screen margin they keep.
constexpr int kDefaultWidth = 980, kDefaultHeight = 720;
constexpr int kLargestWidth = 1360, kLargestHeight = 940;
constexpr int kScreenMargin = 48;
// The user's own size.
constexpr int kResizedWidth = 1100, kResizedHeight = 800;
// _NET_WM_STATE's "add".
constexpr std::uint32_t kStateAdd = 1;

// The screen's usable area: the window manager's work area, else the whole root.
QRect workArea(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t atom = internAtom(c, "_NET_WORKAREA");
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QRect area;
    if (reply && xcb_get_property_value_length(reply) >= 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        area = QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
    }
    std::free(reply);
    if (area.isEmpty()) {
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr);
        if (geometry) area = QRect(0, 0, geometry->width, geometry->height);
        std::free(geometry);
    }
    return area;
}

// A size fitted to the area, then centred in it, rounded halves away from zero.
QRect centred(const QRect& area, int width, int height) {
    width = std::min(std::max(width, 760), std::min(kLargestWidth, std::max(area.width() - kScreenMargin, 760)));
    height = std::min(std::max(height, 560), std::min(kLargestHeight, std::max(area.height() - kScreenMargin, 560)));
    const double midX = area.x() + area.width() / 2.0;
    const double midY = area.y() + area.height() / 2.0;
    return QRect(static_cast<int>(std::lround(midX - width / 2.0)), static_cast<int>(std::lround(midY - height / 2.0)),
                 width, height);
}

// Whether the window manager holds the window maximised (either way).
bool maximised(xcb_connection_t* c, xcb_window_t window) {
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t vertical = internAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t horizontal = internAtom(c, "_NET_WM_STATE_MAXIMIZED_HORZ");
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 32), nullptr);
    bool found = false;
    if (reply) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i) found = found || atoms[i] == vertical || atoms[i] == horizontal;
    }
    std::free(reply);
    return found;
}

bool near(const QRect& a, const QRect& b) {
    return std::abs(a.x() - b.x()) <= kPlaceSlack && std::abs(a.y() - b.y()) <= kPlaceSlack &&
           std::abs(a.width() - b.width()) <= kPlaceSlack && std::abs(a.height() - b.height()) <= kPlaceSlack;
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The root's child that holds `window` (the window manager's frame, or the window itself).
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    for (int depth = 0; depth < 8; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree) return window;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) return window;
        window = parent;
    }
    return window;
}

// Whether `upper` is stacked above `lower` (the root's children run bottom to top).
bool stackedAbove(xcb_connection_t* c, xcb_window_t root, xcb_window_t upper, xcb_window_t lower) {
    const xcb_window_t a = topLevelOf(c, root, upper);
    const xcb_window_t b = topLevelOf(c, root, lower);
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int at = -1, bt = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (children[i] == a) at = i;
        if (children[i] == b) bt = i;
    }
    std::free(tree);
    return at >= 0 && bt >= 0 && at > bt;
}

class DenWalk : public DenWithHost {
protected:
    // The bed the walk sets out is one the account has redeemed (one not redeemed yet opens
    // its redeem strip instead).
    nlohmann::json initialDefaults() const override { return {{"mac.fish.owned.v1", nlohmann::json::array({"furn.mac.mat3"})}}; }
    // The den's stored size, when both keys are there.
    std::optional<QSize> storedSize() {
        const auto standard = standardDefaults(lumaro->home());
        if (!standard.is_object() || !standard.contains(kWidthKey) || !standard.contains(kHeightKey)) return std::nullopt;
        if (!standard[kWidthKey].is_number() || !standard[kHeightKey].is_number()) return std::nullopt;
        return QSize(static_cast<int>(std::lround(standard[kWidthKey].get<double>())),
                     static_cast<int>(std::lround(standard[kHeightKey].get<double>())));
    }

    // For review: the screen once the den has laid itself out at its size (the fish capsule
    // shows at the strip's top right corner), kept in $LUMARO_TEST_SHOTS when it is set.
    void keepDenShot(const XWindowInfo& window, const char* name) {
        const char* folder = std::getenv("LUMARO_TEST_SHOTS");
        if (!folder) return;
        std::optional<QImage> shot;
        until([&] { return (shot = camera_->shot()) && capsuleInCorner(*shot, window); });
        if (shot) shot->save(QString::fromUtf8(folder) + QStringLiteral("/") + QString::fromUtf8(name));
    }

    // Whether the fish capsule shows at the strip's top right corner of the den's frame: the
    // strip is laid out for the window's size.
    static bool capsuleInCorner(const QImage& shot, const XWindowInfo& window) {
        const QRect corner(window.frame.right() - 220, window.frame.top() + 8, 210, 60);
        if (!shot.rect().contains(corner)) return false;
        for (int y = corner.top(); y <= corner.bottom(); y += 2)
            for (int x = corner.left(); x <= corner.right(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 230 && c.green() > 150 && c.green() < 215 && c.blue() < 140) return true;
            }
        return false;
    }

    bool closeDen(const XWindowInfo& window) {
        closeWindow(x_, root_, window.window);
        return until([&] { return !den(); });
    }
};

TEST_F(DenWalk, OpensFromTheTrayStoresChoicesAndItsSizeZoomsAndComesBackOnASecondStart) {
    if (IsSkipped() || HasFatalFailure()) return;
    const auto registered = registeredItem();
    ASSERT_TRUE(registered) << "no item registered" << context();
    const QRect area = workArea(x_, root_);

    // The den button: the den at its first size, centred on the pointer's screen.
    auto window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    const QRect first = centred(area, kDefaultWidth, kDefaultHeight);
    EXPECT_TRUE(until([&] { return (window = den()) && near(window->frame, first); }))
        << (window ? text(window->frame) : "gone") << " wanted " << text(first);
    ASSERT_TRUE(window);

    // Beds: a bed tile sets the bed out, stored, and the strip says so.
    const auto beds = control(named(kBedsRow), window->frame);
    ASSERT_TRUE(beds) << "no beds row" << context();
    ASSERT_TRUE(press(*beds));
    const auto bed = control(named(kBedTitle), window->frame);
    ASSERT_TRUE(bed) << "no bed tile " << kBedTitle << context();
    ASSERT_TRUE(press(*bed));
    EXPECT_TRUE(until([&] { return storedString(kMatKey) == std::optional<std::string>(kBedStyleID); }))
        << standardDefaults(lumaro->home()).dump();
    EXPECT_TRUE(until([&] { return denSays(kBedLine, window->frame); })) << "the strip did not say " << kBedLine;

    // Companions: the tile pressed is stored as the current skin.
    const auto companions = control(named(kCompanionsRow), window->frame);
    ASSERT_TRUE(companions) << "no companions row" << context();
    ASSERT_TRUE(press(*companions));
    std::optional<Control> companion;
    ASSERT_TRUE(until([&] {
        companion = showingControl(lumaro->pid(), [](const std::string& n) { return !n.empty(); }, [&](const Control& c) {
            return window->frame.contains(c.extents.center()) && c.description.starts_with(kCompanionInUse);
        });
        return companion.has_value();
    })) << "no companion tile" << context();
    ASSERT_TRUE(press(*companion));
    std::optional<std::string> skin;
    EXPECT_TRUE(until([&] { return (skin = storedString(kSkinKey)).has_value() && !skin->empty(); }))
        << standardDefaults(lumaro->home()).dump();

    // The user's size: stored, and the den reopened from the tray takes it.
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("windowsize"), QString::number(window->window),
                                 QString::number(kResizedWidth), QString::number(kResizedHeight)}));
    EXPECT_TRUE(until([&] { return storedSize() == std::optional<QSize>(QSize(kResizedWidth, kResizedHeight)); }))
        << standardDefaults(lumaro->home()).dump();
    ASSERT_TRUE(closeDen(*window)) << "the den did not close";
    window = openDenFromTray(*registered);
    ASSERT_TRUE(window);
    const QRect resized = centred(area, kResizedWidth, kResizedHeight);
    EXPECT_TRUE(until([&] { return (window = den()) && near(window->frame, resized); }))
        << (window ? text(window->frame) : "gone") << " wanted " << text(resized);
    ASSERT_TRUE(window);
    EXPECT_EQ(storedSize(), std::optional<QSize>(QSize(kResizedWidth, kResizedHeight)));

    // A maximise request is the zoom button: the largest den that fits, centred, stored at
    // once; the den is not left maximised.
    sendToWindowManager(x_, root_, window->window, "_NET_WM_STATE", kStateAdd,
                        internAtom(x_, "_NET_WM_STATE_MAXIMIZED_VERT"), internAtom(x_, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                        2);
    const QRect zoomed = centred(area, kLargestWidth, kLargestHeight);
    EXPECT_TRUE(until([&] { return (window = den()) && near(window->frame, zoomed); }))
        << (window ? text(window->frame) : "gone") << " wanted " << text(zoomed);
    EXPECT_TRUE(until([&] { return storedSize() == std::optional<QSize>(zoomed.size()); }))
        << standardDefaults(lumaro->home()).dump();
    ASSERT_TRUE(window);
    EXPECT_TRUE(until([&] { return !maximised(x_, window->window); })) << "the den stayed maximised";

    // At this size the den reaches the pet's tree: while the den is active the desktop
    // panel goes below it, so the pet and its furniture never cover the den's controls.
    std::optional<XWindowInfo> panel;
    for (auto& w : viewableWindowsOf(x_, root_, static_cast<std::uint32_t>(lumaro->pid())))
        if (!w.overrideRedirect && w.frame.width() >= area.width() && w.frame.height() >= area.height()) panel = w;
    ASSERT_TRUE(panel) << "no desktop panel" << context();
    EXPECT_TRUE(until([&] { return stackedAbove(x_, root_, window->window, panel->window); }))
        << "the desktop panel covers the active den" << context();
    keepDenShot(*window, "den-zoomed.png");

    // The window manager shrinks the zoomed den straight to its least size: the den lays
    // itself out for that size (its strip's capsule at the new top right corner).
    ASSERT_TRUE(desktop.xdotool({QStringLiteral("windowsize"), QString::number(window->window), QStringLiteral("760"),
                                 QStringLiteral("560")}));
    EXPECT_TRUE(until([&] { return (window = den()) && window->frame.size() == QSize(760, 560); }))
        << (window ? text(window->frame) : "gone");
    ASSERT_TRUE(window);
    EXPECT_TRUE(until([&] {
        const auto shot = camera_->shot();
        return shot && capsuleInCorner(*shot, *window);
    })) << "the den kept the zoom's layout at " << text(window->frame);
    keepDenShot(*window, "den-shrunk.png");

    // Closed, a second start opens the den again and leaves with 0.
    ASSERT_TRUE(closeDen(*window)) << "the den did not close";
    std::string second;
    EXPECT_EQ(lumaro->runAnother(kStartSeconds, &second), std::optional<int>(0)) << second;
    EXPECT_TRUE(waitForDen()) << "a second start did not bring the den" << context();
}

}  // namespace
