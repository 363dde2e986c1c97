#include "linux/X11WindowList.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace nappaw {

namespace {
// Many more top-level windows than any desktop has; a longer list is not believed.
constexpr std::uint32_t kMaxClientWindows = 4096;
// Titles and class names beyond this are cut off by their owners anyway.
constexpr std::uint32_t kMaxTextBytes = 4096;
// Window types and states a window lists; EWMH defines fewer than twenty of each.
constexpr std::uint32_t kMaxAtomListBytes = 64 * 4;
constexpr double kOpaque = 4294967295.0;

struct TypeRule {
    const char* atom;
    DesktopWindowKind kind;
};
// In EWMH's order of preference: a window lists its types most specific first.
constexpr TypeRule kTypeRules[] = {
    {"_NET_WM_WINDOW_TYPE_DESKTOP", DesktopWindowKind::desktop},
    {"_NET_WM_WINDOW_TYPE_DOCK", DesktopWindowKind::dock},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", DesktopWindowKind::notification},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR", DesktopWindowKind::toolbar},
    {"_NET_WM_WINDOW_TYPE_MENU", DesktopWindowKind::menu},
    {"_NET_WM_WINDOW_TYPE_UTILITY", DesktopWindowKind::utility},
    {"_NET_WM_WINDOW_TYPE_SPLASH", DesktopWindowKind::splash},
    {"_NET_WM_WINDOW_TYPE_DIALOG", DesktopWindowKind::dialog},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", DesktopWindowKind::popUp},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", DesktopWindowKind::popUp},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", DesktopWindowKind::popUp},
    {"_NET_WM_WINDOW_TYPE_COMBO", DesktopWindowKind::popUp},
    {"_NET_WM_WINDOW_TYPE_DND", DesktopWindowKind::popUp},
    {"_NET_WM_WINDOW_TYPE_NORMAL", DesktopWindowKind::normal},
};

int layerOf(DesktopWindowKind kind) {
    switch (kind) {
        case DesktopWindowKind::normal:
        case DesktopWindowKind::dialog: return window_layer::kNormal;
        case DesktopWindowKind::utility:
        case DesktopWindowKind::toolbar:
        case DesktopWindowKind::menu:
        case DesktopWindowKind::splash: return window_layer::kFloating;
        case DesktopWindowKind::popUp: return window_layer::kPopUp;
        case DesktopWindowKind::dock: return window_layer::kDock;
        case DesktopWindowKind::notification: return window_layer::kNotification;
        case DesktopWindowKind::desktop: return window_layer::kDesktop;
    }
    return window_layer::kNormal;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Well-formed UTF-8 passes; every byte of a broken sequence becomes U+FFFD.
std::string sanitizedUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        std::size_t len = 0;
        std::uint32_t cp = 0, min = 0;
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            appendUtf8(out, kReplacement);
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return out;
}
}  // namespace

std::string X11WindowList::textFrom(const x11::Connection::Property& property, std::uint32_t utf8Type) {
    if (property.format != 8) return {};
    const auto* data = property.bytes.data();
    const std::size_t n = std::find(property.bytes.begin(), property.bytes.end(), 0) - property.bytes.begin();
    if (property.type == utf8Type) return sanitizedUtf8(data, n);
    std::string out;
    if (property.type == XCB_ATOM_STRING) {  // ISO Latin-1
        for (std::size_t i = 0; i < n; ++i) appendUtf8(out, data[i]);
        return out;
    }
    // Compound text and other encodings: only their ASCII part is certain.
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] < 0x80) out += static_cast<char>(data[i]);
        else appendUtf8(out, kReplacement);
    }
    return out;
}

X11WindowList::X11WindowList(const std::string& displayName) : connection_(displayName) {}

std::optional<std::vector<DesktopWindow>> X11WindowList::stack() {
    if (!available()) return std::nullopt;
    x11::Connection& x = connection_;
    xcb_connection_t* c = x.get();
    const auto list = x.readProperty(x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), kMaxClientWindows * 4);
    if (!list || list->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto ids = x11::cardinals(*list);

    const std::uint32_t pidAtom = x.atom("_NET_WM_PID");
    const std::uint32_t opacityAtom = x.atom("_NET_WM_WINDOW_OPACITY");
    const std::uint32_t stateAtom = x.atom("_NET_WM_STATE");
    const std::uint32_t hiddenAtom = x.atom("_NET_WM_STATE_HIDDEN");
    const std::uint32_t netNameAtom = x.atom("_NET_WM_NAME");
    const std::uint32_t utf8Atom = x.atom("UTF8_STRING");
    const std::uint32_t typeAtom = x.atom("_NET_WM_WINDOW_TYPE");
    const std::uint32_t extentsAtom = x.atom("_NET_FRAME_EXTENTS");
    std::vector<std::pair<std::uint32_t, DesktopWindowKind>> typeAtoms;
    for (const auto& rule : kTypeRules) typeAtoms.emplace_back(x.atom(rule.atom), rule.kind);

    // Every question for every window goes out first, so the whole list costs one round trip.
    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        x11::Connection::PendingProperty pid, opacity, state, wmClass, netName, name, type, extents;
    };
    std::vector<Pending> pending;
    pending.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        pending.push_back({xcb_get_window_attributes(c, id), xcb_get_geometry(c, id),
                           xcb_translate_coordinates(c, id, x.root(), 0, 0), x.requestProperty(id, pidAtom, 4),
                           x.requestProperty(id, opacityAtom, 4), x.requestProperty(id, stateAtom, kMaxAtomListBytes),
                           x.requestProperty(id, XCB_ATOM_WM_CLASS, kMaxTextBytes),
                           x.requestProperty(id, netNameAtom, kMaxTextBytes),
                           x.requestProperty(id, XCB_ATOM_WM_NAME, kMaxTextBytes),
                           x.requestProperty(id, typeAtom, kMaxAtomListBytes), x.requestProperty(id, extentsAtom, 16)});
    }

    std::vector<DesktopWindow> out;
    out.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Pending& p = pending[i];
        xcb_generic_error_t* error = nullptr;
        auto* attributes = xcb_get_window_attributes_reply(c, p.attributes, &error);
        std::free(error);
        error = nullptr;
        auto* geometry = xcb_get_geometry_reply(c, p.geometry, &error);
        std::free(error);
        error = nullptr;
        auto* origin = xcb_translate_coordinates_reply(c, p.origin, &error);
        std::free(error);
        const auto pid = x.takeProperty(p.pid);
        const auto opacity = x.takeProperty(p.opacity);
        const auto state = x.takeProperty(p.state);
        const auto wmClass = x.takeProperty(p.wmClass);
        const auto netName = x.takeProperty(p.netName);
        const auto name = x.takeProperty(p.name);
        const auto type = x.takeProperty(p.type);
        const auto extents = x.takeProperty(p.extents);
        // A window that went away while being read is simply not listed.
        if (attributes && geometry && origin) {
            DesktopWindow w;
            w.id = ids[i];
            if (pid && pid->type == XCB_ATOM_CARDINAL) {
                const auto v = x11::cardinals(*pid);
                if (v.size() == 1 && v[0] <= 0x7FFFFFFFu) w.ownerPID = static_cast<std::int32_t>(v[0]);
            }
            if (opacity && opacity->type == XCB_ATOM_CARDINAL) {
                const auto v = x11::cardinals(*opacity);
                if (v.size() == 1) w.alpha = v[0] / kOpaque;
            }
            bool hidden = false;
            if (state && state->type == XCB_ATOM_ATOM)
                for (const std::uint32_t a : x11::cardinals(*state)) hidden = hidden || (a == hiddenAtom && a != 0);
            w.isOnscreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;

            if (type && type->type == XCB_ATOM_ATOM) {
                bool found = false;
                for (const std::uint32_t a : x11::cardinals(*type)) {
                    for (const auto& [atom, kind] : typeAtoms)
                        if (atom != 0 && atom == a) {
                            w.kind = kind;
                            found = true;
                            break;
                        }
                    if (found) break;
                }
            }
            w.layer = layerOf(w.kind);

            switch (w.kind) {
                case DesktopWindowKind::dock: w.ownerName = window_owner::kDock; break;
                case DesktopWindowKind::notification: w.ownerName = window_owner::kNotifications; break;
                case DesktopWindowKind::desktop: w.ownerName = window_owner::kWallpaper; break;
                case DesktopWindowKind::normal:
                case DesktopWindowKind::dialog:
                case DesktopWindowKind::utility:
                case DesktopWindowKind::toolbar:
                case DesktopWindowKind::menu:
                case DesktopWindowKind::splash:
                case DesktopWindowKind::popUp:
                    // WM_CLASS is "instance\0class\0": the class names the application.
                    if (wmClass && wmClass->format == 8 && wmClass->type == XCB_ATOM_STRING) {
                        const auto& b = wmClass->bytes;
                        const auto firstEnd = std::find(b.begin(), b.end(), 0);
                        const std::string instance = textFrom(*wmClass, utf8Atom);
                        std::string className;
                        if (firstEnd != b.end()) {
                            x11::Connection::Property rest{wmClass->type, 8, {firstEnd + 1, b.end()}};
                            className = textFrom(rest, utf8Atom);
                        }
                        w.ownerName = className.empty() ? instance : className;
                    }
                    break;
            }
            if (netName && netName->type == utf8Atom) w.windowName = textFrom(*netName, utf8Atom);
            else if (name) w.windowName = textFrom(*name, utf8Atom);

            std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
            if (extents && extents->type == XCB_ATOM_CARDINAL) {
                const auto v = x11::cardinals(*extents);
                // Frames are at most a few dozen pixels; a larger claim is ignored.
                constexpr std::uint32_t kMaxExtent = 4096;
                if (v.size() == 4 && std::ranges::all_of(v, [](std::uint32_t e) { return e <= kMaxExtent; })) {
                    left = v[0], right = v[1], top = v[2], bottom = v[3];
                }
            }
            const double border = geometry->border_width;
            w.bounds = Rect(origin->dst_x - border - left, origin->dst_y - border - top,
                            geometry->width + 2 * border + left + right, geometry->height + 2 * border + top + bottom);
            out.push_back(std::move(w));
        }
        std::free(attributes);
        std::free(geometry);
        std::free(origin);
    }
    return out;
}

std::vector<DesktopWindow> X11WindowList::filtered(std::vector<DesktopWindow> windows,
                                                   const WindowListOptions& options) {
    std::erase_if(windows, [&](const DesktopWindow& w) { return !options.admits(w); });
    return windows;
}

std::optional<std::vector<DesktopWindow>> X11WindowList::windows(const WindowListOptions& options) {
    auto all = stack();
    if (!all) return std::nullopt;
    return filtered(std::move(*all), options);
}

std::optional<std::vector<DesktopWindow>> X11WindowList::windowsBelow(DesktopWindowId reference,
                                                                      const WindowListOptions& options) {
    auto all = stack();
    if (!all) return std::nullopt;
    const auto it = std::ranges::find(*all, reference, &DesktopWindow::id);
    if (it == all->end()) return std::nullopt;
    all->erase(it, all->end());
    return filtered(std::move(*all), options);
}

std::optional<std::vector<DesktopWindow>> X11WindowList::windowsAbove(DesktopWindowId reference,
                                                                      const WindowListOptions& options) {
    auto all = stack();
    if (!all) return std::nullopt;
    const auto it = std::ranges::find(*all, reference, &DesktopWindow::id);
    if (it == all->end()) return std::nullopt;
    all->erase(all->begin(), it + 1);
    return filtered(std::move(*all), options);
}

}  // namespace nappaw
