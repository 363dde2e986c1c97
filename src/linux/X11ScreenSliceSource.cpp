/*
 * Captures a small rectangle of the X screen for callers on the main loop and hands back
 * premultiplied BGRA pixels. capture() queues a job under a mutex, one worker thread takes jobs in
 * order and does the blocking X round trips, and the answer is posted to the main loop. For each
 * job the worker clips the region, finds the topmost foreign window under it and tries that
 * window's own pixmap. It falls back to the root window only if none of the caller's painted
 * rectangles touch the region. Both paths end in the same pixel conversion.
 */
#include "linux/X11ScreenSliceSource.hpp"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include "linux/X11Connection.hpp"

namespace nappaw {

namespace {

// Top-level windows looked at, topmost first; a desktop with more has them below.
constexpr std::size_t kMaxTopLevels = 4096;
// Levels between a client window and the root (the window manager's frame holds it a
// level or two down).
constexpr int kMaxFrameDepth = 8;

using Result = std::expected<LayerImage, ScreenSliceError>;

// Owns one malloc'd xcb reply and frees it at the end of the scope, so early returns need no
// cleanup. It can't be copied, since two owners would free the same block twice. A null reply is
// allowed: it tests false, and free(nullptr) does nothing.
template <typename T>
struct Freed {
    T* p = nullptr;
    explicit Freed(T* value) : p(value) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// One child of the root as the server last described it. The depth and visual are kept because the
// window's pixmap has to be decoded with them, and they can differ from the root's.
struct TopLevel {
    xcb_window_t id = 0;
    PixelRect outer;  // with its border, root coordinates
    std::uint8_t depth = 0;
    xcb_visualid_t visual = 0;
};

// Shared edges count as inside: an outer span of 0 to 100 contains an inner one at 90 with width
// 10, because 100 <= 100.
bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// Searches the visuals of every depth on the screen. The result points into the connection's setup
// data, so it must not be freed or outlive the connection. An unknown id gives null, which convert
// refuses.
const xcb_visualtype_t* findVisual(const xcb_screen_t* screen, xcb_visualid_t id) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) return v.data;
    return nullptr;
}

// ZPixmap bytes of a 24- or 32-bit TrueColor drawable as premultiplied BGRA.
Result convert(const xcb_setup_t* setup, const xcb_visualtype_t* visual, std::uint8_t depth, const std::uint8_t* data,
               std::size_t length, int width, int height) {
    // Everything that would break the fixed four-byte layout below is refused first, so the pixel
    // loop needs no checks of its own.
    if (depth != 24 && depth != 32) return std::unexpected(ScreenSliceError::unsupported);
    if (!visual || visual->red_mask != 0xff0000u || visual->green_mask != 0x00ff00u || visual->blue_mask != 0x0000ffu)
        return std::unexpected(ScreenSliceError::unsupported);
    // Depth counts the meaningful bits, not the storage: a depth 24 pixel may occupy 24 or 32
    // bits. The server's format list says which, and just the 32-bit form is handled.
    std::optional<xcb_format_t> format;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) format = *f.data;
    if (!format || format->bits_per_pixel != 32 || format->scanline_pad % 8 != 0 || format->scanline_pad == 0)
        return std::unexpected(ScreenSliceError::unsupported);
    const std::size_t padBits = format->scanline_pad;
    // Rows are padded up to a multiple of the server's scanline pad. With width 3 and a pad of 64
    // bits, 96 bits round up to 128, so a source row takes 16 bytes while the output row takes 12.
    const std::size_t lineBytes = ((static_cast<std::size_t>(width) * 32 + padBits - 1) / padBits) * padBits / 8;
    // The reply must hold every padded row before the loop walks it by pointer; a shorter one
    // would be read past its end.
    if (length < lineBytes * static_cast<std::size_t>(height)) return std::unexpected(ScreenSliceError::readFailed);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> out(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = data + static_cast<std::size_t>(y) * lineBytes;
        std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, in += 4, o += 4) {
            std::uint8_t b = lsbFirst ? in[0] : in[3];
            std::uint8_t g = lsbFirst ? in[1] : in[2];
            std::uint8_t r = lsbFirst ? in[2] : in[1];
            // At depth 24 the fourth byte is padding with no defined meaning, so the pixel is made
            // opaque instead of reading it.
            const std::uint8_t a = depth == 32 ? (lsbFirst ? in[3] : in[0]) : 0xff;
            // Keep the picture premultiplied even when a client wrote colour above alpha.
            o[0] = std::min(b, a);
            o[1] = std::min(g, a);
            o[2] = std::min(r, a);
            o[3] = a;
        }
    }
    return LayerImage::fromPixels(width, height, rowBytes, std::move(out));
}

}  // namespace

// Holds the connection, the queue and the thread. The thread takes jobs one at a time, so requests
// are answered in the order they were queued.
struct X11ScreenSliceSource::Worker {
    struct Job {
        ScreenSliceRequest request;
        Completion completion;
    };

    Worker(RunLoop& mainLoop, const std::string& displayName, int pid)
        : loop(mainLoop), x(displayName), ownPid(pid > 0 ? pid : static_cast<int>(::getpid())) {
        if (!x.ok()) return;
        // This reply belongs to xcb's extension cache and must not be freed, unlike the version
        // reply below.
        const auto* ext = xcb_get_extension_data(x.get(), &xcb_composite_id);
        if (ext && ext->present) {
            Freed version(xcb_composite_query_version_reply(x.get(), xcb_composite_query_version(x.get(), 0, 4),
                                                            nullptr));
            // Window pixmaps came with 0.2.
            composite = version && (version->major_version > 0 || version->minor_version >= 2);
        }
        // Started last, once composite has its final value, so the worker can read that flag
        // without the lock. With a failed connection the constructor returns earlier and no thread
        // exists.
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        std::deque<Job> left;
        {
            // The flag is set under the mutex so the worker can't miss it between testing its
            // condition and going to sleep. Taking the queue away at the same time leaves these
            // jobs to be answered here.
            std::lock_guard lock(mutex);
            stopping = true;
            left.swap(jobs);
        }
        wake.notify_all();
        // Joining first means a read under way posts its own answer before the cancelled ones are
        // posted. The thread isn't joinable when the connection failed at the start.
        if (thread.joinable()) thread.join();
        for (auto& job : left) answer(std::move(job.completion), std::unexpected(ScreenSliceError::cancelled));
    }

    // Called from the worker, from capture and from the destructor. Posting keeps the completion
    // from running inside any of them; the lambda is mutable so that the result can be moved out
    // to it.
    void answer(Completion completion, Result result) {
        loop.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    }

    void run() {
        for (;;) {
            Job job;
            {
                // The lock covers only the queue. It is released before the read, so capture never
                // waits for a server round trip.
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Result result = read(job.request);
            // Errors of requests nobody waits on land in the event queue: drop them.
            while (auto* event = xcb_poll_for_event(x.get())) std::free(event);
            answer(std::move(job.completion), std::move(result));
        }
    }

    // Steps through the setup's screen list to the number the connection was opened with: screen 1
    // takes one step, screen 0 none.
    const xcb_screen_t* screen() const {
        auto it = xcb_setup_roots_iterator(xcb_get_setup(x.get()));
        for (int i = 0; i < x.screenNumber() && it.rem; ++i) xcb_screen_next(&it);
        return it.data;
    }

    // Runs on the worker thread. The order matters: the region is validated and clipped before any
    // window is compared with it, and the root is read only after the window's own pixmap was
    // ruled out.
    Result read(const ScreenSliceRequest& request) {
        if (!x.ok()) return std::unexpected(ScreenSliceError::unavailable);
        const xcb_screen_t* s = screen();
        PixelRect region = request.region;
        const PixelRect whole{0, 0, s->width_in_pixels, s->height_in_pixels};
        // The area is computed in 64 bits because two large int sides could overflow. The limit
        // applies to the region as asked for, before clipping.
        if (region.isEmpty() || static_cast<std::int64_t>(region.width) * region.height > kMaxRegionPixels)
            return std::unexpected(ScreenSliceError::badRegion);
        // A region a pixel or so past the screen's edge (rounding) is read as far as it goes.
        const std::int64_t x0 = std::max(region.x, 0);
        const std::int64_t y0 = std::max(region.y, 0);
        // The right and bottom edges are also summed in 64 bits. On a screen 1920 wide, x 1918
        // with width 4 ends at 1922, is cut to 1920 and leaves a width of 2.
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{region.x} + region.width, whole.width);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{region.y} + region.height, whole.height);
        // A region wholly off the screen has nothing left after clipping.
        if (x1 <= x0 || y1 <= y0) return std::unexpected(ScreenSliceError::badRegion);
        region = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};

        const std::optional<TopLevel> under = windowUnder(region, request.excludedWindows);
        // Partial cover isn't enough, since the pixmap has no pixels outside its window.
        if (under && composite && contains(under->outer, region)) {
            // An empty optional means the window has no pixmap to name, and the root path follows.
            // A picture or an error inside it is final and is returned as it is.
            if (auto picture = readWindowPixmap(*under, region)) return std::move(*picture);
        }
        // The root image shows whatever is visible on top, our own windows included, so this test
        // has to come before that read.
        if (std::ranges::any_of(request.ownPaintedRects, [&](const PixelRect& r) { return r.meets(region); }))
            return std::unexpected(ScreenSliceError::ownPixels);
        Freed image(xcb_get_image_reply(x.get(),
                                        xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, s->root,
                                                      static_cast<std::int16_t>(region.x),
                                                      static_cast<std::int16_t>(region.y),
                                                      static_cast<std::uint16_t>(region.width),
                                                      static_cast<std::uint16_t>(region.height), ~0u),
                                        nullptr));
        if (!image) return std::unexpected(ScreenSliceError::readFailed);
        return convert(xcb_get_setup(x.get()), findVisual(s, s->root_visual), s->root_depth,
                       xcb_get_image_data(image.p), static_cast<std::size_t>(xcb_get_image_data_length(image.p)),
                       region.width, region.height);
    }

    // The window's own contents, when a compositing manager keeps them off screen; none
    // when it does not (the window is not redirected) so the caller falls back.
    std::optional<Result> readWindowPixmap(const TopLevel& window, const PixelRect& region) {
        // The id is chosen by the client. If naming fails, no pixmap exists under it and there is
        // nothing to free on the server.
        const xcb_pixmap_t pixmap = xcb_generate_id(x.get());
        // The checked request waits for the server's verdict, so a window that isn't redirected is
        // noticed before an image is asked for.
        if (auto* error =
                xcb_request_check(x.get(), xcb_composite_name_window_pixmap_checked(x.get(), window.id, pixmap))) {
            std::free(error);
            return std::nullopt;
        }
        xcb_generic_error_t* error = nullptr;
        // The pixmap's origin is the outer corner of the window's border, so root coordinates are
        // shifted by it: region x 130 over a window at 100 reads from 30.
        Freed image(xcb_get_image_reply(
            x.get(),
            xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, static_cast<std::int16_t>(region.x - window.outer.x),
                          static_cast<std::int16_t>(region.y - window.outer.y),
                          static_cast<std::uint16_t>(region.width), static_cast<std::uint16_t>(region.height), ~0u),
            &error));
        std::free(error);
        // Freed whether or not the image arrived, otherwise each failed read would leave a pixmap
        // on the server. The reply already holds its own copy of the pixels.
        xcb_free_pixmap(x.get(), pixmap);
        if (!image) return Result(std::unexpected(ScreenSliceError::readFailed));
        return convert(xcb_get_setup(x.get()), findVisual(screen(), window.visual), window.depth,
                       xcb_get_image_data(image.p), static_cast<std::size_t>(xcb_get_image_data_length(image.p)),
                       region.width, region.height);
    }

    // The topmost viewable top-level window that meets region and is not ours.
    std::optional<TopLevel> windowUnder(const PixelRect& region, const std::vector<std::uint32_t>& excluded) {
        // The server lists children from bottom to top, which the cut below and the reverse walk
        // at the end rely on.
        Freed tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.p);
        const auto count = static_cast<std::size_t>(std::max(0, xcb_query_tree_children_length(tree.p)));
        // Drops windows from the bottom of the stack: with 5000 children the first 904 are
        // skipped.
        const std::size_t first = count > kMaxTopLevels ? count - kMaxTopLevels : 0;
        struct Pending {
            xcb_window_t id;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_geometry_cookie_t geometry;
        };
        std::vector<Pending> pending;
        pending.reserve(count - first);
        // Both requests for every window are sent before any reply is read, so the whole list
        // costs about one round trip instead of two per window.
        for (std::size_t i = first; i < count; ++i)
            pending.push_back({children[i], xcb_get_window_attributes(x.get(), children[i]),
                               xcb_get_geometry(x.get(), children[i])});
        std::vector<TopLevel> meeting;  // bottom to top
        for (const Pending& p : pending) {
            xcb_generic_error_t* e1 = nullptr;
            xcb_generic_error_t* e2 = nullptr;
            // Both replies are taken before any window is skipped, so none stays unclaimed in the
            // connection.
            Freed attributes(xcb_get_window_attributes_reply(x.get(), p.attributes, &e1));
            Freed geometry(xcb_get_geometry_reply(x.get(), p.geometry, &e2));
            std::free(e1);
            std::free(e2);
            if (!attributes || !geometry) continue;  // gone meanwhile
            // A window that isn't viewable shows nothing, and an input-only window has no pixels,
            // so neither can be what the user sees here.
            if (attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
                continue;
            const int border = geometry->border_width;
            // X reports the outer corner but the size without the border, so the border is added
            // twice: width 100 with border 2 spans 104.
            TopLevel t{p.id,
                       {geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border},
                       geometry->depth,
                       attributes->visual};
            if (t.outer.meets(region)) meeting.push_back(t);
        }
        // Leaving here saves the property queries for our own windows when nothing meets the
        // region.
        if (meeting.empty()) return std::nullopt;
        const std::vector<xcb_window_t> ours = ourTopLevels(excluded);
        for (auto it = meeting.rbegin(); it != meeting.rend(); ++it) {
            if (std::ranges::find(ours, it->id) != ours.end()) continue;
            // An override-redirect window of ours (no manager frame) says its process itself.
            if (excluded.empty() && pidOf(it->id) == static_cast<std::uint32_t>(ownPid)) continue;
            return *it;
        }
        return std::nullopt;
        return std::nullopt;
    }

    // The child of the root that holds window (the manager's frame, or window itself).
    std::optional<xcb_window_t> topLevelOf(xcb_window_t window) {
        // Each step costs a round trip and moves one parent up. For a client inside a frame, the
        // first pass moves to the frame, and the second sees the root as its parent and returns
        // it. A chain deeper than the limit gives none.
        for (int depth = 0; depth < kMaxFrameDepth; ++depth) {
            Freed tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
            if (!tree) return std::nullopt;
            if (tree->parent == x.root() || tree->parent == XCB_NONE) return window;
            window = tree->parent;
        }
        return std::nullopt;
    }

    // The top-level windows that hold the listed windows, or with an empty list the
    // managed windows whose client says it belongs to our process.
    std::vector<xcb_window_t> ourTopLevels(const std::vector<std::uint32_t>& excluded) {
        std::vector<xcb_window_t> clients(excluded.begin(), excluded.end());
        if (excluded.empty()) {
            const auto list = x.readProperty(x.root(), x.atom("_NET_CLIENT_LIST"));
            std::vector<std::uint32_t> managed;
            // A missing list or one of another type leaves managed empty, so no client is found
            // this way.
            if (list && list->type == XCB_ATOM_WINDOW) managed = x11::cardinals(*list);
            if (managed.size() > kMaxTopLevels) managed.resize(kMaxTopLevels);
            const std::uint32_t pidAtom = x.atom("_NET_WM_PID");
            std::vector<x11::Connection::PendingProperty> pending;
            pending.reserve(managed.size());
            // Sent as a batch and collected in the same order below, so pending[i] answers for
            // managed[i].
            for (std::uint32_t w : managed) pending.push_back(x.requestProperty(w, pidAtom, 4));
            for (std::size_t i = 0; i < managed.size(); ++i) {
                const auto property = x.takeProperty(pending[i]);
                if (!property || property->type != XCB_ATOM_CARDINAL) continue;
                const auto values = x11::cardinals(*property);
                if (values.size() == 1 && values[0] == static_cast<std::uint32_t>(ownPid)) clients.push_back(managed[i]);
            }
        }
        std::vector<xcb_window_t> tops;
        for (xcb_window_t client : clients) {
            // The client itself is listed even when its top-level can't be found. A client
            // directly under the root is its own top-level and isn't added twice.
            tops.push_back(client);
            if (auto top = topLevelOf(client); top && *top != client) tops.push_back(*top);
        }
        return tops;
    }

    // Gives none unless the property holds exactly one cardinal. None never equals a process id,
    // so such a window counts as not ours.
    std::optional<std::uint32_t> pidOf(xcb_window_t window) {
        const auto property = x.readProperty(window, x.atom("_NET_WM_PID"), 4);
        if (!property || property->type != XCB_ATOM_CARDINAL) return std::nullopt;
        const auto values = x11::cardinals(*property);
        if (values.size() != 1) return std::nullopt;
        return values[0];
    }

    RunLoop& loop;
    x11::Connection x;
    int ownPid;
    bool composite = false;
    // Guards jobs and stopping, which the worker shares with the threads that call capture and the
    // destructor.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread thread;
};

X11ScreenSliceSource::X11ScreenSliceSource(RunLoop& mainLoop, const std::string& displayName, int ownPid)
    : mainLoop_(mainLoop), worker_(std::make_unique<Worker>(mainLoop, displayName, ownPid)) {}

X11ScreenSliceSource::~X11ScreenSliceSource() = default;

bool X11ScreenSliceSource::available() const { return worker_->x.ok(); }

void X11ScreenSliceSource::capture(ScreenSliceRequest request, Completion completion) {
    if (!available()) {
        // Without a worker thread a queued job would never be picked up, so it is answered at
        // once. A connection that breaks later is caught in read.
        worker_->answer(std::move(completion), std::unexpected(ScreenSliceError::unavailable));
        return;
    }
    {
        std::lock_guard lock(worker_->mutex);
        worker_->jobs.push_back({std::move(request), std::move(completion)});
    }
    // Notified after the lock is released, so the woken worker doesn't block on it straight away.
    worker_->wake.notify_one();
}

}  // namespace nappaw
