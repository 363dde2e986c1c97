/*
 * Reads the window manager's stacking list and turns each X window into a DesktopWindow, sending
 * the questions for a whole list before taking the first answer. windows(), windowsBelow() and
 * windowsAbove() go through stack(), which reuses one read per turn of the main loop when there is
 * one; readStack() pairs request() with take() for each id. window() skips that cache and asks the
 * server about a single id. Desktop switches arrive on a second connection whose reader thread
 * posts each value to the main loop, where the observers are told. Property values are checked for
 * type, count or range before use, and a value that fails leaves the field at its default.
 */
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
// The opacity property is a 32-bit fraction whose largest value means fully opaque, so dividing by
// this gives 0 to 1: 0x7FFFFFFF comes out just under 0.5.
constexpr double kOpaque = 4294967295.0;
// Frames are at most a few dozen pixels; a larger claim is ignored.
constexpr std::uint32_t kMaxExtent = 4096;
// _NET_WM_DESKTOP of a window shown on every desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

// Pairs an atom's name with the kind it stands for. Several names may share one kind, as the
// short-lived pop-ups do; atoms() resolves the names to ids in table order.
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

// There is no default case, so a compiler can warn when a new kind is added without a layer. The
// return after the switch serves only a value outside the enumeration.
int kindLayer(DesktopWindowKind kind) {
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
        case DesktopWindowKind::desktop: return window_layer::kDesktopIcon;
    }
    return window_layer::kNormal;
}

// The manager keeps BELOW windows under the ordinary ones and ABOVE windows over them.
int layerOf(DesktopWindowKind kind, bool above, bool below) {
    // The desktop keeps its layer whatever its states say, and BELOW wins when a window claims
    // both states. For ABOVE the maximum is taken, so a window whose kind already sits higher than
    // the floating layer is not pulled down to it.
    const int layer = kindLayer(kind);
    if (kind == DesktopWindowKind::desktop) return layer;
    if (below) return window_layer::kBelow;
    if (above) return std::max(layer, window_layer::kFloating);
    return layer;
}

// Encodes one code point in one to four bytes, the first carrying the length and the rest six bits
// each: U+00E9 becomes C3 A9. It does no checking, so the caller must pass a valid code point;
// here that is a Latin-1 byte or U+FFFD.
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

// Takes three bytes in UTF-8 (EF BF BD), so cleaned text can be longer than its input.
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
        // The lead byte gives the sequence length and its first payload bits; min is the smallest
        // code point that needs that length. A stray continuation byte or one from F8 up matches
        // no branch and leaves len at 0, which marks it broken.
        if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
        // The length is checked before the loop runs, so a sequence cut off at the end of the
        // buffer is rejected without reading past it.
        bool ok = len != 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Refuses forms that decode but are not UTF-8: overlong ones (C0 80 gives 0, below its min
        // of 0x80), values past U+10FFFF, and surrogates (ED A0 80 gives U+D800).
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        // Only one byte is skipped, so decoding picks up again at the next one. E2 82 41 gives two
        // replacement characters and then a plain 'A', which a skip of the full claimed length
        // would have swallowed.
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

// The property's own type decides the decoding. Text is a list of bytes, so a property in 16- or
// 32-bit units yields an empty string.
std::string X11WindowList::textFrom(const x11::Connection::Property& property, std::uint32_t utf8Type) {
    if (property.format != 8) return {};
    const auto* data = property.bytes.data();
    // Without a NUL the search ends at the end of the bytes, and the whole value is text.
    const std::size_t n = std::find(property.bytes.begin(), property.bytes.end(), 0) - property.bytes.begin();
    if (property.type == utf8Type) return sanitizedUtf8(data, n);
    std::string out;
    // Latin-1 byte values equal their code points, so each byte can be encoded directly: E9
    // becomes C3 A9.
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

// Atom ids belong to the server and stay the same while it runs, so they are looked up once per
// list and kept. An id of 0 means no atom, and the code that compares ids must not let it match.
struct X11WindowList::Atoms {
    std::uint32_t pid = 0, opacity = 0, state = 0, hidden = 0, above = 0, below = 0, netName = 0, utf8 = 0, type = 0,
                  extents = 0, clientExtents = 0, desktop = 0, currentDesktop = 0, clientStacking = 0;
    std::vector<std::pair<std::uint32_t, DesktopWindowKind>> types;
};

// Every question for one window, sent before any answer is taken, so a whole list costs
// one round trip.
struct X11WindowList::Pending {
    // Cookies for requests already sent. Each reply has to be collected once, which take() does; a
    // reply nobody collects stays queued in xcb.
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    x11::Connection::PendingProperty pid, opacity, state, wmClass, netName, name, type, extents, desktop, clientExtents;
};

// Follows _NET_CURRENT_DESKTOP on the root window on a connection of its own (its reader
// thread owns every reply on it), and hands each new value to the main actor.
struct X11WindowList::SpaceWatch {
    SpaceWatch(RunLoop& loop, const std::string& displayName) : mainLoop(loop), connection(displayName) {}
    RunLoop& mainLoop;
    x11::Connection connection;
    Published<std::optional<std::uint32_t>> currentDesktop{std::nullopt};  // main actor
    x11::EventThread thread;  // last: stopped before the connection closes

    // Gives nullopt unless the property is exactly one cardinal. The constructor calls it before
    // the reader thread starts; after that only the reader thread may, since it waits for a reply
    // on this connection.
    std::optional<std::uint32_t> read() {
        const auto p = connection.readProperty(connection.root(), connection.atom("_NET_CURRENT_DESKTOP"), 4);
        if (!p || p->type != XCB_ATOM_CARDINAL) return std::nullopt;
        const auto v = x11::cardinals(*p);
        if (v.size() != 1) return std::nullopt;
        return v[0];
    }
};

// mainLoop_ stays null here, so stack() keeps nothing between calls and each call reads from the
// server.
X11WindowList::X11WindowList(const std::string& displayName, DesktopPixelSpaceRef pixelSpace)
    : connection_(displayName), pixelSpace_(std::move(pixelSpace)) {}

// The list works even if the watch can't be set up: each early return leaves spaceWatch_ empty,
// and only the switch notices are lost.
X11WindowList::X11WindowList(RunLoop& mainLoop, const std::string& displayName, DesktopPixelSpaceRef pixelSpace)
    : X11WindowList(displayName, std::move(pixelSpace)) {
    if (!available()) return;
    mainLoop_ = &mainLoop;
    auto watch = std::make_shared<SpaceWatch>(mainLoop, displayName);
    x11::Connection& wc = watch->connection;
    if (!wc.ok()) return;
    // Events are selected before the first read, so a switch between the two still arrives as an
    // event; the other way round it would be missed. An event mask belongs to one client, so the
    // window manager's own selection on the root is untouched.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(wc.get(), wc.root(), XCB_CW_EVENT_MASK, &mask);
    watch->currentDesktop.set(watch->read());  // also waits until the mask is in place
    // Looked up before the thread starts, because from then on the replies on this connection
    // belong to the reader.
    const std::uint32_t currentAtom = wc.atom("_NET_CURRENT_DESKTOP");
    // The callback holds no strong reference: the watch owns the thread that holds the callback,
    // so a shared pointer in it would keep the watch alive for good.
    std::weak_ptr<SpaceWatch> weak = watch;
    SpaceWatch* raw = watch.get();
    const bool started = watch->thread.start(wc, [raw, weak, currentAtom](xcb_generic_event_t& event) {
        // The top bit marks an event sent by another client through SendEvent; masking it off
        // leaves the event's type.
        if ((event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.atom != currentAtom || currentAtom == 0) return;
        // The thread is stopped before the watch goes, so raw is alive here.
        raw->mainLoop.post([weak, value = raw->read()] {
            // Runs on the main loop, which may come after the list is destroyed; the weak pointer
            // then fails to lock and the value is dropped. Setting it here rather than on the
            // reader thread keeps currentDesktop on one thread.
            if (auto w = weak.lock()) w->currentDesktop.set(value);
        });
    });
    // If the thread did not start, the watch and its connection go away on return.
    if (started) spaceWatch_ = std::move(watch);
}

// Defined here because destroying atoms_ needs the full Atoms type, which the header only
// declares.
X11WindowList::~X11WindowList() = default;

// Without a watch the subscription is empty and onChange is not called. The observer is not given
// the new desktop, only the fact of a change.
Subscription X11WindowList::observeSpaceChanges(std::function<void()> onChange) {
    if (!spaceWatch_) return {};
    return spaceWatch_->currentDesktop.subscribe(
        [fn = std::move(onChange)](const std::optional<std::uint32_t>&) { fn(); });
}

// Filled on first use, so the waits for atom lookups fall on the first read alone. The reference
// stays valid for the life of the list, as atoms_ is not replaced.
const X11WindowList::Atoms& X11WindowList::atoms() {
    if (atoms_) return *atoms_;
    x11::Connection& x = connection_;
    auto a = std::make_unique<Atoms>();
    a->pid = x.atom("_NET_WM_PID");
    a->opacity = x.atom("_NET_WM_WINDOW_OPACITY");
    a->state = x.atom("_NET_WM_STATE");
    a->hidden = x.atom("_NET_WM_STATE_HIDDEN");
    a->above = x.atom("_NET_WM_STATE_ABOVE");
    a->below = x.atom("_NET_WM_STATE_BELOW");
    a->netName = x.atom("_NET_WM_NAME");
    a->utf8 = x.atom("UTF8_STRING");
    a->type = x.atom("_NET_WM_WINDOW_TYPE");
    a->extents = x.atom("_NET_FRAME_EXTENTS");
    a->clientExtents = x.atom("_GTK_FRAME_EXTENTS");
    a->desktop = x.atom("_NET_WM_DESKTOP");
    a->currentDesktop = x.atom("_NET_CURRENT_DESKTOP");
    a->clientStacking = x.atom("_NET_CLIENT_LIST_STACKING");
    for (const auto& rule : kTypeRules) a->types.emplace_back(x.atom(rule.atom), rule.kind);
    atoms_ = std::move(a);
    return *atoms_;
}

// Sends the questions about one window and waits for none of them. Each call must be matched by
// one take() with the same id.
X11WindowList::Pending X11WindowList::request(std::uint32_t id, WindowText text) {
    x11::Connection& x = connection_;
    xcb_connection_t* c = x.get();
    const Atoms& a = atoms();
    // The atoms are fetched first, so their lookups don't wait in the middle of the batch. A
    // window's own geometry is relative to its parent, often the manager's frame, so its position
    // is asked for by translating its inner corner (0, 0) to the root.
    Pending p{xcb_get_window_attributes(c, id),
              xcb_get_geometry(c, id),
              xcb_translate_coordinates(c, id, x.root(), 0, 0),
              x.requestProperty(id, a.pid, 4),
              x.requestProperty(id, a.opacity, 4),
              x.requestProperty(id, a.state, kMaxAtomListBytes),
              {},
              {},
              {},
              x.requestProperty(id, a.type, kMaxAtomListBytes),
              x.requestProperty(id, a.extents, 16),
              x.requestProperty(id, a.desktop, 4),
              x.requestProperty(id, a.clientExtents, 16)};
    // The three text properties are asked for only when wanted, which makes ten requests per
    // window instead of thirteen. When skipped, their entries stay empty.
    switch (text) {
        case WindowText::read:
            p.wmClass = x.requestProperty(id, XCB_ATOM_WM_CLASS, kMaxTextBytes);
            p.netName = x.requestProperty(id, a.netName, kMaxTextBytes);
            p.name = x.requestProperty(id, XCB_ATOM_WM_NAME, kMaxTextBytes);
            break;
        case WindowText::skip: break;
    }
    return p;
}

// Collects an answer requested earlier. A nullopt here makes take() count windows as being on the
// current desktop.
std::optional<std::uint32_t> X11WindowList::currentDesktop(const x11::Connection::PendingProperty& pending) {
    const auto p = connection_.takeProperty(pending);
    if (!p || p->type != XCB_ATOM_CARDINAL) return std::nullopt;
    const auto v = x11::cardinals(*p);
    if (v.size() != 1) return std::nullopt;
    return v[0];
}

// Collects every answer first and judges them afterwards. Returns nullopt when the attributes,
// geometry or position are missing; a missing property only leaves its field at the default.
// withdrawn is written only when a window is returned, so the caller must initialise it.
std::optional<DesktopWindow> X11WindowList::take(std::uint32_t id, Pending& p,
                                                 std::optional<std::uint32_t> currentDesktop, bool* withdrawn) {
    x11::Connection& x = connection_;
    xcb_connection_t* c = x.get();
    const Atoms& a = atoms();
    // xcb allocates the error and leaves it to the caller to free. It is set back to null before
    // each call so the same pointer can't be freed twice.
    xcb_generic_error_t* error = nullptr;
    auto* attributes = xcb_get_window_attributes_reply(c, p.attributes, &error);
    std::free(error);
    error = nullptr;
    auto* geometry = xcb_get_geometry_reply(c, p.geometry, &error);
    std::free(error);
    error = nullptr;
    auto* origin = xcb_translate_coordinates_reply(c, p.origin, &error);
    std::free(error);
    // Taken even if the window has already turned out to be gone, so no reply is left queued on
    // the connection.
    const auto pid = x.takeProperty(p.pid);
    const auto opacity = x.takeProperty(p.opacity);
    const auto state = x.takeProperty(p.state);
    const auto wmClass = x.takeProperty(p.wmClass);
    const auto netName = x.takeProperty(p.netName);
    const auto name = x.takeProperty(p.name);
    const auto type = x.takeProperty(p.type);
    const auto extents = x.takeProperty(p.extents);
    const auto desktop = x.takeProperty(p.desktop);
    const auto clientExtents = x.takeProperty(p.clientExtents);
    std::optional<DesktopWindow> out;
    // A window that went away while being read (BadWindow) is simply not listed.
    if (attributes && geometry && origin) {
        DesktopWindow w;
        w.id = id;
        if (pid && pid->type == XCB_ATOM_CARDINAL) {
            const auto v = x11::cardinals(*pid);
            // X sends the process id as an unsigned 32-bit number; one that would turn negative in
            // the signed field is ignored.
            if (v.size() == 1 && v[0] <= 0x7FFFFFFFu) w.ownerPID = static_cast<std::int32_t>(v[0]);
        }
        if (opacity && opacity->type == XCB_ATOM_CARDINAL) {
            const auto v = x11::cardinals(*opacity);
            if (v.size() == 1) {
                // hasAlpha records that the window named an opacity, so an explicit full opacity
                // can be told from none given.
                w.alpha = v[0] / kOpaque;
                w.hasAlpha = true;
            }
        }
        bool hidden = false, above = false, below = false;
        if (state && state->type == XCB_ATOM_ATOM)
            for (const std::uint32_t s : x11::cardinals(*state)) {
                // An atom the server could not supply is 0 in a, so a zero entry in the list would
                // otherwise match it.
                if (s == 0) continue;
                hidden = hidden || s == a.hidden;
                above = above || s == a.above;
                below = below || s == a.below;
            }
        // No desktop named (or all of them): the window shows on the current one.
        std::optional<std::uint32_t> onDesktop;
        if (desktop && desktop->type == XCB_ATOM_CARDINAL) {
            const auto v = x11::cardinals(*desktop);
            if (v.size() == 1 && v[0] != kAllDesktops) onDesktop = v[0];
        }
        // A desktop unknown on either side counts as a match, so a window is not hidden for lack
        // of data. With desktop 0 current, a window on 2 is off screen, while one on 0xFFFFFFFF or
        // with no desktop is on.
        const bool onCurrentDesktop = !onDesktop || !currentDesktop || *onDesktop == *currentDesktop;
        // Viewable means the window and all its ancestors are mapped, so a window inside an
        // unmapped frame does not count.
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        w.isOnscreen = viewable && !hidden && onCurrentDesktop;

        if (type && type->type == XCB_ATOM_ATOM) {
            bool found = false;
            // The outer loop follows the window's own list, so its order of preference decides and
            // not the table's. Types not in the table are passed over: an unknown type followed by
            // DIALOG and NORMAL gives dialog.
            for (const std::uint32_t t : x11::cardinals(*type)) {
                for (const auto& [atom, kind] : a.types)
                    if (atom != 0 && atom == t) {
                        w.kind = kind;
                        found = true;
                        break;
                    }
                if (found) break;
            }
        }
        w.layer = layerOf(w.kind, above, below);

        // Docks, notifications and desktops get a fixed owner name whatever program draws them;
        // the others are named by their class.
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
                    // textFrom() stops at the first NUL, so the whole value yields the instance
                    // and the bytes after that NUL yield the class: "xterm\0XTerm\0" gives "xterm"
                    // and "XTerm". With no NUL, or with an empty class, the instance is used.
                    const auto& b = wmClass->bytes;
                    const auto firstEnd = std::find(b.begin(), b.end(), 0);
                    const std::string instance = textFrom(*wmClass, a.utf8);
                    std::string className;
                    if (firstEnd != b.end()) {
                        x11::Connection::Property rest{wmClass->type, 8, {firstEnd + 1, b.end()}};
                        className = textFrom(rest, a.utf8);
                    }
                    w.ownerName = className.empty() ? instance : className;
                }
                break;
        }
        // The EWMH title is preferred, even when empty, provided it really is UTF-8. Otherwise the
        // older WM_NAME is decoded by whatever type it carries.
        if (netName && netName->type == a.utf8) w.windowName = textFrom(*netName, a.utf8);
        else if (name) w.windowName = textFrom(*name, a.utf8);

        // The frame is taken as a whole or not at all: one side over the limit leaves all four at
        // 0.
        std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
        if (extents && extents->type == XCB_ATOM_CARDINAL) {
            const auto v = x11::cardinals(*extents);
            if (v.size() == 4 && std::ranges::all_of(v, [](std::uint32_t e) { return e <= kMaxExtent; })) {
                left = v[0], right = v[1], top = v[2], bottom = v[3];
            }
        }
        // A client that draws its own decorations draws its shadow inside its window too
        // (_GTK_FRAME_EXTENTS: left, right, top, bottom): what shows is the window less that.
        double shadowLeft = 0, shadowRight = 0, shadowTop = 0, shadowBottom = 0;
        if (clientExtents && clientExtents->type == XCB_ATOM_CARDINAL) {
            const auto v = x11::cardinals(*clientExtents);
            // The shadow must leave at least one pixel of the window in each direction, or it is
            // ignored. The limit is tested first, so the sums stay at 8192 or less and can't wrap.
            if (v.size() == 4 && std::ranges::all_of(v, [](std::uint32_t e) { return e <= kMaxExtent; }) &&
                v[0] + v[1] < geometry->width && v[2] + v[3] < geometry->height) {
                shadowLeft = v[0], shadowRight = v[1], shadowTop = v[2], shadowBottom = v[3];
            }
        }
        // The client's geometry in root coordinates, grown by the frame the manager drew,
        // less the client's shadow; read in root pixels, handed out in points.
        const double border = geometry->border_width;
        // The translated corner lies inside the border, and the geometry's size leaves the border
        // out, hence one border off the position and two on the size. An 800x600 client at (100,
        // 80) with a frame of 4, 4, 24, 4 gives (96, 56) and 808x628. border is a double, so the
        // unsigned extents are subtracted without wrapping.
        const Rect pixels(origin->dst_x - border - left + shadowLeft, origin->dst_y - border - top + shadowTop,
                          geometry->width + 2 * border + left + right - shadowLeft - shadowRight,
                          geometry->height + 2 * border + top + bottom - shadowTop - shadowBottom);
        const DesktopPixelSpace space = currentPixelSpace(pixelSpace_);
        w.bounds = space.toPoints(pixels);
        // Pixels per point, taken from the converted width: 1600 pixels shown as 800 points gives
        // 2, and a 48-pixel title bar becomes 24 points. An empty width falls back to 1 to avoid
        // dividing by zero. The shadow is not part of frameExtents.
        const double ratio = pixels.width() > 0 && w.bounds.width() > 0 ? pixels.width() / w.bounds.width() : 1;
        w.frameExtents = EdgeInsets{(top + border) / ratio, (left + border) / ratio, (bottom + border) / ratio,
                                    (right + border) / ratio};
        // Unmapped while not minimised and on this desktop: the client withdrew it.
        if (withdrawn)
            *withdrawn = attributes->map_state == XCB_MAP_STATE_UNMAPPED && !hidden && onCurrentDesktop;
        out = std::move(w);
    }
    // Reached on both paths; free() accepts the null left by a failed reply.
    std::free(attributes);
    std::free(geometry);
    std::free(origin);
    return out;
}

// Returns a copy, so callers may cut it down without touching the list kept for the turn. A list
// read with titles also serves calls that skip them, but not the reverse.
std::optional<std::vector<DesktopWindow>> X11WindowList::stack(WindowText text) {
    if (!available()) return std::nullopt;
    // Read this turn already, with the titles if they are wanted now.
    if (const auto& turn = *turnList_; turn && (text == WindowText::skip || turn->text == WindowText::read))
        return turn->windows;
    auto read = readStack(text);
    // A failed read is not kept, so the next call asks again. Without a main loop nothing would
    // clear the kept list, so none is stored.
    if (read && mainLoop_) {
        // A list already kept has its reset waiting in the loop, so replacing it with one that has
        // titles needs no second post. The weak pointer covers a list destroyed before the loop
        // comes round.
        if (!*turnList_) {
            std::weak_ptr<std::optional<TurnList>> weak = turnList_;
            mainLoop_->post([weak] {
                // This empties the optional, not the shared pointer, so the next call in a later
                // turn reads afresh.
                if (auto turn = weak.lock()) turn->reset();
            });
        }
        *turnList_ = TurnList{*read, text};
    }
    return read;
}

// Works in two waves: the list of ids together with the current desktop, then the questions for
// all the windows.
std::optional<std::vector<DesktopWindow>> X11WindowList::readStack(WindowText text) {
    // Counted before the outcome is known, so failed reads are included.
    ++listReads_;
    // The current desktop is asked with the list, so its answer comes back in the same piece
    // as the list's instead of costing a wait of its own after the windows' questions.
    const auto listRequest = connection_.requestProperty(connection_.root(), atoms().clientStacking, kMaxClientWindows * 4);
    const auto desktopRequest = connection_.requestProperty(connection_.root(), atoms().currentDesktop, 4);
    const auto list = connection_.takeProperty(listRequest);
    const auto current = currentDesktop(desktopRequest);
    // Checked after both answers are collected, so returning here leaves none behind.
    if (!list || list->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto ids = x11::cardinals(*list);

    std::vector<Pending> pending;
    pending.reserve(ids.size());
    // This loop must finish before the first take(); asking and taking window by window would cost
    // a round trip for each.
    for (const std::uint32_t id : ids) pending.push_back(request(id, text));
    std::vector<DesktopWindow> out;
    out.reserve(ids.size());
    // Keeps the manager's order, bottom window first, which windowsBelow() and windowsAbove()
    // depend on. Windows that have gone drop out without disturbing the rest.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto w = take(ids[i], pending[i], current, nullptr);
        if (w) out.push_back(std::move(*w));
    }
    return out;
}

// Asks the server each time and does not count in listReads(). An id of 0 is X's "no window" and
// is refused before anything is sent.
std::optional<DesktopWindow> X11WindowList::window(DesktopWindowId id, WindowText text) {
    if (!available() || id == 0) return std::nullopt;
    // One round trip: the current desktop and every question about the window go out together.
    const auto desktopRequest = connection_.requestProperty(connection_.root(), atoms().currentDesktop, 4);
    Pending pending = request(id, text);
    const auto current = currentDesktop(desktopRequest);
    // Asked directly, so a window the manager let go still answers: it is not listed.
    bool withdrawn = false;
    auto w = take(id, pending, current, &withdrawn);
    if (withdrawn) return std::nullopt;
    return w;
}

// Removes what the options don't admit and leaves the stacking order as it was.
std::vector<DesktopWindow> X11WindowList::filtered(std::vector<DesktopWindow> windows,
                                                   const WindowListOptions& options) {
    std::erase_if(windows, [&](const DesktopWindow& w) { return !options.admits(w); });
    return windows;
}

std::optional<std::vector<DesktopWindow>> X11WindowList::windows(const WindowListOptions& options) {
    auto all = stack(options.text);
    if (!all) return std::nullopt;
    return filtered(std::move(*all), options);
}

// The list runs from bottom to top, so the windows below are those before the reference: for A, B,
// C, D and C the result is A, B. The reference is looked up before filtering, so it may be one the
// options would refuse. If it is not listed the answer is nullopt, not an empty list.
std::optional<std::vector<DesktopWindow>> X11WindowList::windowsBelow(DesktopWindowId reference,
                                                                      const WindowListOptions& options) {
    auto all = stack(options.text);
    if (!all) return std::nullopt;
    const auto it = std::ranges::find(*all, reference, &DesktopWindow::id);
    if (it == all->end()) return std::nullopt;
    all->erase(it, all->end());
    return filtered(std::move(*all), options);
}

std::optional<std::vector<DesktopWindow>> X11WindowList::windowsAbove(DesktopWindowId reference,
                                                                      const WindowListOptions& options) {
    auto all = stack(options.text);
    if (!all) return std::nullopt;
    const auto it = std::ranges::find(*all, reference, &DesktopWindow::id);
    if (it == all->end()) return std::nullopt;
    // Drops everything up to and including the reference, so a topmost reference gives an empty
    // list. it + 1 is valid because the end was ruled out above.
    all->erase(all->begin(), it + 1);
    return filtered(std::move(*all), options);
}

}  // namespace nappaw
