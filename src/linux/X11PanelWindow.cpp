/*
 * Shapes the panel's window and talks the window manager into leaving it alone, over two kinds of
 * connection. The object's own connection carries checked requests, which wait for the server's
 * verdict; the static send functions queue theirs on the connection that draws the window and
 * return without one. Rectangles reach the Shape extension as given or are first derived from a
 * picture's alpha by opaqueRects. The constructor settles two facts that steer the rest: whether
 * Shape is usable, which gates the region calls, and whether the server is Xwayland, which
 * silences the messages to a window manager.
 */
#include "linux/X11PanelWindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/socket.h>

#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace nappaw {

namespace {
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// First data word of a _NET_WM_STATE message: what to do with the states named in the words after
// it.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr std::uint32_t kSourceApplication = 1;
// ICCCM WM_HINTS: nine 32-bit fields; flag bit 0 says the input field is meaningful.
constexpr std::size_t kWmHintsFields = 9;
// Goes into the first WM_HINTS field, the flags; the input value itself is the second field.
constexpr std::uint32_t kInputHint = 1;
// Longest WM_PROTOCOLS list worth reading; ICCCM and EWMH define a handful.
constexpr std::uint32_t kMaxProtocolsBytes = 64 * 4;
constexpr std::uint32_t kMaxStateBytes = 64 * 4;
// Outputs looked at for Xwayland's names; a machine has a handful.
constexpr int kMaxOutputsRead = 16;

// Takes a cookie from a _checked request only: the error of an unchecked one goes to the event
// queue instead and would not be seen here. Costs a round trip, since the server has to get past
// the request before its success is known.
bool ok(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    if (!error) return true;
    std::free(error);
    return false;
}

bool hasShape(xcb_connection_t* c) {
    if (!c || xcb_connection_has_error(c)) return false;
    const auto* ext = xcb_get_extension_data(c, &xcb_shape_id);
    return ext && ext->present;
}

// One patch of 32-bit pixels into the window, in bands of at most kMostPatchBytes.
constexpr std::size_t kMostPatchBytes = 64 * 1024;
// Splits a tall patch so that no request carries much more than one band. A patch 300 wide and 100
// high has rows of 1200 bytes, so 65536 / 1200 gives 54 rows a band, and it goes out as bands of
// 54 and 46 rows.
void putPatch(xcb_connection_t* c, std::uint32_t window, std::uint32_t gc, const X11PanelWindow::PixelPatch& patch) {
    const auto x = static_cast<int>(std::lround(patch.rect.minX()));
    const auto y = static_cast<int>(std::lround(patch.rect.minY()));
    const auto width = static_cast<int>(std::lround(patch.rect.width()));
    const auto height = static_cast<int>(std::lround(patch.rect.height()));
    // Patches that round to nothing are skipped, and the upper bound keeps width and height within
    // the 16-bit fields of the request.
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // At least one row: above 16384 pixels of width a row alone exceeds the band size, the
    // division gives 0, and the loop below would never advance.
    const int bandRows = static_cast<int>(std::max<std::size_t>(1, kMostPatchBytes / row));
    std::vector<std::uint8_t> band;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        // Refilled with zeros for each band, so a patch without bits goes out as fully transparent
        // pixels. The last band may be shorter than the others.
        band.assign(row * static_cast<std::size_t>(rows), 0);
        if (patch.bits) {
            // Row by row, because the source's stride may be longer than the patch's row while the
            // request wants the rows packed.
            for (int r = 0; r < rows; ++r)
                std::memcpy(band.data() + row * static_cast<std::size_t>(r),
                            patch.bits + patch.stride * static_cast<std::size_t>(top + r), row);
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y + top),
                      0, 32, static_cast<std::uint32_t>(band.size()), band.data());
    }
}

// The server copies the window's bounding region as it stands when this request is served, so the
// window's own cut has to be queued before it. The offset moves the region from the window's
// coordinates to the frame's.
void copyShapeToFrame(xcb_connection_t* c, std::uint32_t window, const std::optional<X11PanelWindow::Frame>& frame) {
    if (!frame) return;
    xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_BOUNDING, frame->window,
                      static_cast<std::int16_t>(frame->offsetX), static_cast<std::int16_t>(frame->offsetY), window);
}

// Xwayland names its RandR outputs XWAYLAND0, XWAYLAND1, ... (it has no extension of its own
// to ask before version 23.1).
bool serverIsXwayland(xcb_connection_t* c, xcb_window_t root) {
    const auto* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present) return false;
    // The answer is thrown away, but the question matters: RandR wants a client to state its
    // version first, and the request for the current resources below exists from 1.3 on.
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    if (!resources) return false;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
    const int count = std::min(xcb_randr_get_screen_resources_current_outputs_length(resources), kMaxOutputsRead);
    bool xwayland = false;
    for (int i = 0; i < count && !xwayland; ++i) {
        auto* info = xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr);
        // An output may disappear between the list and this question; the others still decide.
        if (!info) continue;
        constexpr std::string_view kPrefix = "XWAYLAND";
        // The name comes with a length and no terminating zero, and it points into the reply, so
        // it is compared before the reply is freed.
        const std::string_view name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                    static_cast<std::size_t>(xcb_randr_get_output_info_name_length(info)));
        xwayland = name.starts_with(kPrefix);
        std::free(info);
    }
    std::free(resources);
    return xwayland;
}

}  // namespace

// Each early return leaves available_ false. The Xwayland answer is taken before the Shape check,
// so it holds even on a server without Shape.
X11PanelWindow::X11PanelWindow(const std::string& displayName) : connection_(displayName) {
    if (!connection_.ok()) return;
    onXwayland_ = serverIsXwayland(connection_.get(), connection_.root());
    const auto* ext = xcb_get_extension_data(connection_.get(), &xcb_shape_id);
    if (!ext || !ext->present) return;
    xcb_generic_error_t* error = nullptr;
    auto* version = xcb_shape_query_version_reply(connection_.get(), xcb_shape_query_version(connection_.get()), &error);
    std::free(error);
    // Input regions came with Shape 1.1.
    available_ = version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 1));
    std::free(version);
}

// Replaces the whole region of that kind; an empty list therefore sets an empty region and does
// not restore the default. False also when Shape is unavailable, without asking the server.
bool X11PanelWindow::setRegion(std::uint8_t kind, std::uint32_t window, std::span<const Rect> rects) {
    if (!available_) return false;
    const auto xr = x11::pixelRectangles(rects);
    return ok(connection_.get(),
              xcb_shape_rectangles_checked(connection_.get(), XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                                           window, 0, 0, static_cast<std::uint32_t>(xr.size()), xr.data()));
}

bool X11PanelWindow::setInputRegion(std::uint32_t window, std::span<const Rect> rects) {
    return setRegion(XCB_SHAPE_SK_INPUT, window, rects);
}

// Finds the frame by asking for the window's parent and comparing sizes. With a parent of 200 by
// 100 around a window of 200 by 100 the parent is the frame; a parent of 200 by 120 leaves room
// for a title bar and gives nullopt. The offset is the window's own position, which X reports
// relative to its parent.
std::optional<X11PanelWindow::Frame> X11PanelWindow::undecoratedFrame(std::uint32_t window) {
    if (!available_) return std::nullopt;
    xcb_connection_t* c = connection_.get();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return std::nullopt;
    const std::uint32_t parent = tree->parent;
    const std::uint32_t root = tree->root;
    std::free(tree);
    // A child of the root has not been reparented, so there is no frame; only the root itself has
    // parent 0.
    if (parent == 0 || parent == root) return std::nullopt;
    // Both questions are sent before either answer is awaited, which makes one round trip of two.
    const auto frameCookie = xcb_get_geometry(c, parent);
    const auto windowCookie = xcb_get_geometry(c, window);
    auto* frame = xcb_get_geometry_reply(c, frameCookie, nullptr);
    auto* own = xcb_get_geometry_reply(c, windowCookie, nullptr);
    std::optional<Frame> found;
    // Only a frame the window fills: a decorated one keeps its title bar and borders.
    if (frame && own && frame->width == own->width && frame->height == own->height)
        found = Frame{parent, own->x, own->y};
    std::free(frame);
    std::free(own);
    return found;
}

// True means the requests were queued, not that the server accepted them. With neither a frame nor
// pixels nothing is flushed here: the cut waits in the connection's buffer and leaves with the
// drawing that follows it.
bool X11PanelWindow::sendBoundingRegion(xcb_connection_t* drawing, std::uint32_t window, std::span<const Rect> rects,
                                        std::optional<Frame> frame, const CutPixels* pixels) {
    if (!hasShape(drawing)) return false;
    const auto xr = x11::pixelRectangles(rects);
    // The window's cut, the frame's and the pixels they change are one change to everybody
    // else: a screen read or a window manager's request served in between would meet the
    // frame still holding what the window just gave up (its background showing there), or
    // the window's old pixels where the cut adds a place. The grab holds only for these
    // requests, and goes out at once so that nobody waits on the rest of this connection's
    // drawing.
    const bool held = frame || pixels;
    if (held) xcb_grab_server(drawing);
    // Cleared before the cut, while these places still belong to the window: drawing outside the
    // bounding region is clipped away and would leave the old pixels behind. For the same reason
    // the added patches come after the cut.
    if (pixels) {
        for (const PixelPatch& patch : pixels->cleared) putPatch(drawing, window, pixels->gc, patch);
    }
    xcb_shape_rectangles(drawing, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<std::uint32_t>(xr.size()), xr.data());
    copyShapeToFrame(drawing, window, frame);
    if (pixels) {
        for (const PixelPatch& patch : pixels->added) putPatch(drawing, window, pixels->gc, patch);
    }
    // Grab and ungrab hang on the same condition, so they stay paired. An ungrab left in the
    // buffer would keep the other clients locked out.
    if (held) {
        xcb_ungrab_server(drawing);
        xcb_flush(drawing);
    }
    return true;
}

// Setting the mask to none drops the window's shape, and the frame then receives the plain
// rectangle. Unlike a bare cut in sendBoundingRegion, this is flushed in every case.
bool X11PanelWindow::sendClearBoundingRegion(xcb_connection_t* drawing, std::uint32_t window,
                                             std::optional<Frame> frame) {
    if (!hasShape(drawing)) return false;
    xcb_shape_mask(drawing, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_PIXMAP_NONE);
    copyShapeToFrame(drawing, window, frame);
    xcb_flush(drawing);
    return true;
}

// The size read back can differ from the one asked for, because the system caps the request and
// then doubles it. Asking for 1048576 under a limit of 212992 reports 425984.
std::optional<int> X11PanelWindow::widenSendBuffer(int socket, int bytes) {
    int held = 0;
    socklen_t length = sizeof held;
    if (socket < 0 || ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &held, &length) != 0) return std::nullopt;
    // Never shrinks a buffer. After a request that was granted in full, a second call with the
    // same size ends here.
    if (held >= bytes) return held;
    // A refused change is not a failure of the call: the old size still stands and is the answer.
    if (::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) return held;
    // getsockopt writes to the length as well as reading it, so it is set again before the second
    // call.
    length = sizeof held;
    if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &held, &length) != 0) return std::nullopt;
    return held;
}

std::optional<int> X11PanelWindow::widenDrawingSendBuffer(xcb_connection_t* drawing) {
    if (!drawing || xcb_connection_has_error(drawing)) return std::nullopt;
    return widenSendBuffer(xcb_get_file_descriptor(drawing), kDrawingSendBufferBytes);
}

bool X11PanelWindow::setBoundingRegion(std::uint32_t window, std::span<const Rect> rects) {
    return setRegion(XCB_SHAPE_SK_BOUNDING, window, rects);
}

// A plane without painted pixels, or one opaqueRects turns down, gives an empty list, and the
// window then has no visible pixels at all.
bool X11PanelWindow::setBoundingRegionFromAlpha(std::uint32_t window, const AlphaPlane& plane) {
    const auto rects = opaqueRects(plane);
    return setBoundingRegion(window, rects);
}

// Not the same as setBoundingRegion with an empty list: that leaves no pixels, while a mask of
// none removes the shape.
bool X11PanelWindow::clearBoundingRegion(std::uint32_t window) {
    if (!available_) return false;
    return ok(connection_.get(), xcb_shape_mask_checked(connection_.get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                                                        window, 0, 0, XCB_PIXMAP_NONE));
}

// Nullopt means the server gave no answer or Shape is unavailable; an empty vector is a real
// answer, a region with nothing in it.
std::optional<std::vector<Rect>> X11PanelWindow::region(std::uint8_t kind, std::uint32_t window) {
    if (!available_) return std::nullopt;
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, kind), &error);
    std::free(error);
    if (!reply) return std::nullopt;
    std::vector<Rect> out;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    const int n = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < n; ++i) out.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    std::free(reply);
    return out;
}

std::optional<std::vector<Rect>> X11PanelWindow::inputRegion(std::uint32_t window) {
    return region(XCB_SHAPE_SK_INPUT, window);
}

std::optional<std::vector<Rect>> X11PanelWindow::boundingRegion(std::uint32_t window) {
    return region(XCB_SHAPE_SK_BOUNDING, window);
}

// Scans downwards and keeps a band open for as long as the rows have equal runs. In a plane 5 wide
// and 3 high, with rows 0 and 1 painted from x 2 to 4 and row 2 from 0 to 4, row 2 closes the band
// as (2, 0, 3, 2), given as x, y, width, height, and the end of the plane closes (0, 2, 5, 1). The
// rectangles never overlap and come from top to bottom.
std::vector<Rect> X11PanelWindow::opaqueRects(const AlphaPlane& plane) {
    std::vector<Rect> out;
    // These checks keep the alpha reads below inside each line: the offset must lie within a pixel
    // and a line must hold the full width.
    if (!plane.pixels || plane.width <= 0 || plane.height <= 0 || plane.bytesPerPixel <= 0 || plane.alphaOffset < 0 ||
        plane.alphaOffset >= plane.bytesPerPixel ||
        plane.bytesPerLine < static_cast<std::size_t>(plane.width) * static_cast<std::size_t>(plane.bytesPerPixel))
        return out;
    // Runs of the row being read and of the band they continue, as [start, end) pairs.
    std::vector<std::pair<int, int>> runs, bandRuns;
    int bandTop = 0;
    auto closeBand = [&](int bottom) {
        for (const auto& [x0, x1] : bandRuns) out.emplace_back(x0, bandTop, x1 - x0, bottom - bandTop);
    };
    for (int y = 0; y < plane.height; ++y) {
        runs.clear();
        // The alpha offset is already in the row pointer, so stepping by whole pixels lands on
        // alpha bytes.
        const std::uint8_t* row = plane.pixels + static_cast<std::size_t>(y) * plane.bytesPerLine + plane.alphaOffset;
        int start = -1;
        for (int x = 0; x < plane.width; ++x) {
            // Strictly above: alpha 17 is left out, 18 is painted.
            const bool painted = row[static_cast<std::size_t>(x) * plane.bytesPerPixel] > kOpaqueAlphaThreshold;
            if (painted && start < 0) start = x;
            if (!painted && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        // A run that touches the right edge meets no unpainted pixel to end it.
        if (start >= 0) runs.emplace_back(start, plane.width);
        // A blank row has no runs, so it closes the band above it and opens one that yields no
        // rectangles.
        if (runs != bandRuns) {
            closeBand(y);
            bandRuns = runs;
            bandTop = y;
        }
    }
    closeBand(plane.height);
    return out;
}

// Needs a working connection but not Shape. A refused request does not stop the later ones; each
// is tried and the answer is true only if the server took them all.
bool X11PanelWindow::applyPanelHints(std::uint32_t window) {
    if (!connection_.ok()) return false;
    x11::Connection& x = connection_;
    xcb_connection_t* c = x.get();

    xcb_generic_error_t* error = nullptr;
    // Tells at once whether the window still exists and whether it is mapped, which decides below
    // between writing properties and sending messages.
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
    std::free(error);
    if (!attributes) return false;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);

    bool accepted = true;
    // Never focused: the input hint off, and no WM_TAKE_FOCUS, which would invite the
    // window manager to hand focus over anyway.
    std::uint32_t hints[kWmHintsFields] = {};
    // The other hints already set on the window are kept. A shorter property fills only the first
    // fields, and the rest stay zero.
    if (const auto old = x.readProperty(window, XCB_ATOM_WM_HINTS, kWmHintsFields * 4)) {
        const auto v = x11::cardinals(*old);
        std::copy_n(v.begin(), std::min(v.size(), kWmHintsFields), hints);
    }
    hints[0] |= kInputHint;
    hints[1] = 0;
    accepted &= ok(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS,
                                                  XCB_ATOM_WM_HINTS, 32, kWmHintsFields, hints));
    const std::uint32_t protocolsAtom = x.atom("WM_PROTOCOLS");
    const std::uint32_t takeFocus = x.atom("WM_TAKE_FOCUS");
    if (const auto protocols = x.readProperty(window, protocolsAtom, kMaxProtocolsBytes)) {
        auto list = x11::cardinals(*protocols);
        // Written back only if the atom was there, so the other protocols survive and an
        // unaffected list is left alone.
        if (std::erase(list, takeFocus) > 0)
            accepted &= ok(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, protocolsAtom,
                                                          XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(list.size()),
                                                          list.data()));
    }

    // Dock: openbox (and other EWMH window managers) draws no frame around a dock, never
    // gives it focus, never places or moves it and keeps it in the layer above ordinary
    // windows. A utility window would be framed, placed and focusable unless every one of
    // those were switched off separately.
    const std::uint32_t dockType = x.atom("_NET_WM_WINDOW_TYPE_DOCK");
    accepted &= ok(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_WINDOW_TYPE"),
                                                  XCB_ATOM_ATOM, 32, 1, &dockType));

    const std::uint32_t stateAtom = x.atom("_NET_WM_STATE");
    const std::uint32_t desktopAtom = x.atom("_NET_WM_DESKTOP");
    const std::uint32_t states[] = {x.atom("_NET_WM_STATE_ABOVE"), x.atom("_NET_WM_STATE_STICKY"),
                                    x.atom("_NET_WM_STATE_SKIP_TASKBAR"), x.atom("_NET_WM_STATE_SKIP_PAGER")};
    // States already on the window stay, and the panel's are added only where absent, so calling
    // this again makes no duplicates.
    if (!mapped) {
        // Before mapping the window's own properties are what the window manager reads.
        std::vector<std::uint32_t> list;
        if (const auto old = x.readProperty(window, stateAtom, kMaxStateBytes)) list = x11::cardinals(*old);
        for (const std::uint32_t s : states)
            if (std::ranges::find(list, s) == list.end()) list.push_back(s);
        accepted &= ok(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32,
                                                      static_cast<std::uint32_t>(list.size()), list.data()));
        accepted &= ok(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, window, desktopAtom,
                                                      XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops));
        return accepted;
    }
    // Once mapped, the window manager owns those properties: ask it by message. On Xwayland
    // the panel is override-redirect (see panelBypassesWindowManager) and no manager listens.
    if (onXwayland_) return accepted;
    // Addressed to the root with the substructure masks, which is how a window manager receives
    // such requests. Success says the server accepted the event, not that a manager acted on it.
    auto send = [&](std::uint32_t type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2, std::uint32_t d3) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        message.data.data32[0] = d0;
        message.data.data32[1] = d1;
        message.data.data32[2] = d2;
        message.data.data32[3] = d3;
        char bytes[32];
        std::memcpy(bytes, &message, sizeof bytes);
        return ok(c, xcb_send_event_checked(c, 0, x.root(),
                                            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                            bytes));
    };
    // One message can name two states, so the four go out as two pairs. The desktop message has
    // another layout, with the source in its second word.
    accepted &= send(stateAtom, kStateAdd, states[0], states[1], kSourceApplication);
    accepted &= send(stateAtom, kStateAdd, states[2], states[3], kSourceApplication);
    accepted &= send(desktopAtom, kAllDesktops, kSourceApplication, 0, 0);
    return accepted;
}

// Only sends messages and never writes the property itself, so it has no lasting effect unless a
// window manager is there to act on them.
bool X11PanelWindow::setKeptBelow(std::uint32_t window, bool below) {
    // On Xwayland the panel is override-redirect: no window manager stacks it.
    if (!connection_.ok() || onXwayland_) return false;
    x11::Connection& x = connection_;
    xcb_connection_t* c = x.get();
    const std::uint32_t stateAtom = x.atom("_NET_WM_STATE");
    const std::uint32_t above = x.atom("_NET_WM_STATE_ABOVE");
    const std::uint32_t belowAtom = x.atom("_NET_WM_STATE_BELOW");
    auto send = [&](std::uint32_t action, std::uint32_t state) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = stateAtom;
        message.data.data32[0] = action;
        message.data.data32[1] = state;
        message.data.data32[2] = 0;
        message.data.data32[3] = kSourceApplication;
        // xcb_send_event reads exactly 32 bytes, the size of an X event, from the buffer it is
        // given.
        char bytes[32];
        std::memcpy(bytes, &message, sizeof bytes);
        return ok(c, xcb_send_event_checked(c, 0, x.root(),
                                            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                            bytes));
    };
    // One state off before the other goes on: never above and below at once.
    bool accepted = true;
    if (below) {
        accepted &= send(kStateRemove, above);
        accepted &= send(kStateAdd, belowAtom);
    } else {
        accepted &= send(kStateRemove, belowAtom);
        accepted &= send(kStateAdd, above);
    }
    return accepted;
}

}  // namespace nappaw
