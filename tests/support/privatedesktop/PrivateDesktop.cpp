/*
 * Runs a private Xvfb server, with openbox on it if asked, and drives it over one xcb connection.
 * start() forks the server, learns its display number through a pipe, connects, and returns a
 * desktop once all that was asked for is up; the destructor ends the processes again. Windows,
 * properties and fake input go out on that connection. Events are read in waitFor() alone, which
 * hands them to handle() to record presses, focus and active-window changes, so those records grow
 * only while something waits.
 */
#include "support/privatedesktop/PrivateDesktop.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb_keysyms.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

namespace nappaw::testing {

namespace {
using Clock = std::chrono::steady_clock;
// Longest single sleep of waitFor(), in milliseconds; less time left to the deadline shortens it.
constexpr long long kLookAgainMs = 100;

// Returns the child's pid, or -1 when fork fails. A failed exec shows only as exit status 127. An
// empty display leaves the child without DISPLAY; keepFd is the one descriptor from 3 to 1023 that
// stays open, and -1 keeps none.
pid_t forkExec(const std::vector<std::string>& argv, const std::string& display, int keepFd) {
    // Everything the child needs is built before fork: after it only exec-safe calls run.
    std::vector<std::string> env;
    // The inherited DISPLAY is dropped even when nothing replaces it, so no child lands on the
    // display the test was started from.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp, args;
    // These pointers reach into env's strings, so env has to be complete by now and stay unchanged
    // until exec.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    // An inherited copy of a socket or pipe would keep it open for its peer for as long as the
    // child lives.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

// The name goes into the shell line as it is, so it has to be one plain word.
bool onPath(const char* program) {
    const std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}
}  // namespace

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(Manager manager, std::string* why) {
    return start(manager, why, Screen{});
}

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(Manager manager, std::string* why, Screen screen) {
    if (!onPath("Xvfb")) {
        *why = "Xvfb is not installed (scripts/setup installs it)";
        return nullptr;
    }
    if (manager == Manager::openbox && !onPath("openbox")) {
        *why = "openbox is not installed (scripts/setup installs it)";
        return nullptr;
    }
    int fds[2];
    if (::pipe(fds) != 0) return nullptr;
    // Owned from here on: every early return below runs the destructor, which ends whatever has
    // been started so far.
    std::unique_ptr<PrivateDesktop> desktop(new PrivateDesktop);
    // -displayfd: the server takes a free display number and tells it through the pipe.
    desktop->server_ = forkExec({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24",
                                 "-nolisten", "tcp"},
                                "", fds[1]);
    ::close(fds[1]);
    // The number can arrive in pieces, so it is read up to its newline: "99\n" becomes ":99". The
    // parent's write end has to be closed before this loop, or a server that dies would bring no
    // end of file and the full 20 s would pass.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos) {
        // Worked out afresh each round, so all the pieces share one deadline.
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb did not start";
        return nullptr;
    }
    desktop->display_ = ":" + number.substr(0, number.find('\n'));
    // xcb_connect returns an object even when it fails, hence the error check in place of a null
    // test; the destructor releases it either way.
    desktop->c_ = xcb_connect(desktop->display_.c_str(), nullptr);
    if (xcb_connection_has_error(desktop->c_)) {
        *why = "cannot connect to the private Xvfb";
        return nullptr;
    }
    desktop->root_ = xcb_setup_roots_iterator(xcb_get_setup(desktop->c_)).data->root;
    // These root events wake waitFor() when the window manager updates its properties or a
    // top-level window changes.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(desktop->c_, desktop->root_, XCB_CW_EVENT_MASK, &mask);
    desktop->xfixesEvent_ = xcb_get_extension_data(desktop->c_, &xcb_xfixes_id)->first_event;
    // XFixes wants the client's version before any other of its requests, and startOpenbox() makes
    // one. The reply's contents are not needed.
    std::free(xcb_xfixes_query_version_reply(desktop->c_, xcb_xfixes_query_version(desktop->c_, 5, 0), nullptr));
    if (screen.dpi > 0) {
        // What xrdb would load: the resources every client reads from the root window.
        const std::string resources = "Xft.dpi:\t" + std::to_string(screen.dpi) + "\n";
        // Set before openbox or any other client starts, since clients commonly read it once at
        // start-up. A dpi of 144 gives "Xft.dpi:\t144\n"; with 0 the property is left out.
        xcb_change_property(desktop->c_, XCB_PROP_MODE_REPLACE, desktop->root_, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()), resources.data());
        desktop->sync();
    }
    if (manager == Manager::openbox && !desktop->startOpenbox(why)) return nullptr;
    return desktop;
}

bool PrivateDesktop::startOpenbox(std::string* why) {
    const xcb_atom_t wmSelection = atom("WM_S0");
    // Selected before openbox is spawned, so its taking of the selection raises an event that ends
    // waitFor()'s sleep early.
    xcb_xfixes_select_selection_input(c_, root_, wmSelection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    sync();
    windowManager_ = spawn({"openbox", "--sm-disable"});
    // Openbox owns WM_S0 before it publishes its EWMH properties; both mean it is ready.
    const bool ready = waitFor([&] {
        auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, wmSelection), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        // _NET_CLIENT_LIST comes last of its start-up properties.
        return owned && cardinal(root_, "_NET_SUPPORTING_WM_CHECK").has_value() &&
               !atomList(root_, "_NET_SUPPORTED").empty() && propertyExists(root_, "_NET_CLIENT_LIST");
    });
    if (!ready) {
        *why = "openbox did not take the screen";
        return false;
    }
    // Openbox publishes its properties before it handles map requests, and a request
    // that arrives during its start-up is lost: map a probe until openbox manages it. The
    // first map is mostly lost, a second one soon after taken at once: the waits start short
    // and grow (0.1 s, doubled up to 1 s; ten seconds in all), so a slow openbox still has
    // the time to manage a map before the next one.
    WindowPlan probePlan;
    // createWindow() would map the window once and give up if that request were lost; the loop
    // below repeats it.
    probePlan.map = false;
    const xcb_window_t probe = createWindow(probePlan);
    bool managed = false;
    double wait = 0.1;
    // The waits are 0.1, 0.2, 0.4, 0.8 and then 1 s, so rounds start at about 0, 0.1, 0.3, 0.7,
    // 1.5, 2.5 s and so on, the last near 9.5 s. waited is raised before wait is doubled, so it
    // adds the time just spent.
    for (double waited = 0; waited < 10 && !managed; waited += wait, wait = std::min(2 * wait, 1.0)) {
        // Mapping a window that is already mapped does nothing, so it is unmapped first to make
        // each round a new request.
        xcb_unmap_window(c_, probe);
        xcb_map_window(c_, probe);
        managed = waitFor(
            [&] {
                const auto list = clientList();
                return std::ranges::find(list, probe) != list.end();
            },
            wait);
    }
    xcb_destroy_window(c_, probe);
    // Waits until the probe has left the list, so that no test finds it among its own windows.
    const bool gone = waitFor([&] {
        const auto list = clientList();
        return std::ranges::find(list, probe) == list.end();
    });
    if (!managed || !gone) *why = "openbox does not manage windows";
    return managed && gone;
}

PrivateDesktop::~PrivateDesktop() {
    // Clients go before the server, so they do not lose their display while running. This wait has
    // no limit: a spawned program has to end on SIGTERM.
    for (pid_t child : children_) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
    }
    if (c_) xcb_disconnect(c_);
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        // A server has been seen to let its first terminate signal go and sit idle: one that
        // is still there after 5 s is killed, so the teardown never waits on it for ever.
        const int exited = static_cast<int>(::syscall(SYS_pidfd_open, server_, 0));
        // A pidfd turns readable when its process ends, which gives the wait the time limit
        // waitpid lacks.
        pollfd gone{.fd = exited, .events = POLLIN, .revents = 0};
        if (exited >= 0) {
            if (::poll(&gone, 1, 5000) <= 0) ::kill(server_, SIGKILL);
            ::close(exited);
        }
        ::waitpid(server_, nullptr, 0);
    }
}

// The child is remembered for the destructor, which ends and reaps it. A program that cannot be
// run still yields a pid.
pid_t PrivateDesktop::spawn(const std::vector<std::string>& argv) {
    const pid_t pid = forkExec(argv, display_, -1);
    if (pid > 0) children_.push_back(pid);
    return pid;
}

void PrivateDesktop::kill(pid_t pid, int signal) {
    ::kill(pid, signal);
    // Only these two signals are taken to end the child, and the call blocks until it has. Others
    // are just delivered.
    if (signal == SIGTERM || signal == SIGKILL) {
        ::waitpid(pid, nullptr, 0);
        // A reaped pid can be given to another process, so the destructor must no longer signal
        // it.
        std::erase(children_, pid);
    }
}

// The 0 lets the server create a name it does not know yet, so XCB_NONE comes back only when the
// request fails. Each call is a round trip.
xcb_atom_t PrivateDesktop::atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
                                        nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return a;
}

// count is in units of format, not bytes: 18 values of format 32 are 72 bytes. The change is only
// queued, and its failure is not reported here.
void PrivateDesktop::setProperty(xcb_window_t window, const std::string& property, const std::string& type,
                                 int format, const void* data, std::uint32_t count) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), static_cast<std::uint8_t>(format),
                        count, data);
}

// Returns 0 when a window to be mapped is not shown, or not activated where that applies, in time.
// With plan.map false it returns at once with an unmapped window.
xcb_window_t PrivateDesktop::createWindow(const WindowPlan& plan) {
    const xcb_window_t w = xcb_generate_id(c_);
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    // The values have to follow the order of the mask bits, back pixel before event mask. Button
    // and focus events feed handle()'s records.
    const std::uint32_t values[] = {screen->white_pixel,
                                    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(plan.frame.minX()),
                      static_cast<std::int16_t>(plan.frame.minY()), static_cast<std::uint16_t>(plan.frame.width()),
                      static_cast<std::uint16_t>(plan.frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Placed where asked: openbox honours a position the user chose.
    std::uint32_t sizeHints[18] = {};
    sizeHints[0] = 1 | 2;  // USPosition | USSize
    setProperty(w, "WM_NORMAL_HINTS", "WM_SIZE_HINTS", 32, sizeHints, 18);
    // Without a pid the property is absent, which a reader can tell from a pid of 0.
    if (plan.pid) setProperty(w, "_NET_WM_PID", "CARDINAL", 32, &*plan.pid, 1);
    // WM_CLASS is two strings, each ended by a null byte: "a" and "B" make four bytes. size()
    // counts the inner null, where strlen would stop.
    const std::string wmClass = plan.instance + '\0' + plan.className + '\0';
    setProperty(w, "WM_CLASS", "STRING", 8, wmClass.data(), static_cast<std::uint32_t>(wmClass.size()));
    if (!plan.title.empty())
        setProperty(w, "_NET_WM_NAME", "UTF8_STRING", 8, plan.title.data(), static_cast<std::uint32_t>(plan.title.size()));
    if (!plan.type.empty()) {
        const xcb_atom_t type = atom(plan.type);
        setProperty(w, "_NET_WM_WINDOW_TYPE", "ATOM", 32, &type, 1);
    }
    if (plan.opacity) setProperty(w, "_NET_WM_WINDOW_OPACITY", "CARDINAL", 32, &*plan.opacity, 1);
    if (!plan.map) {
        // The window and its properties are in the server before another client can be given its
        // id.
        sync();
        return w;
    }
    xcb_map_window(c_, w);
    xcb_flush(c_);
    // With no window manager nobody keeps the client list, so being viewable has to be enough.
    const bool managed = cardinal(root_, "_NET_SUPPORTING_WM_CHECK").has_value();
    const bool shown = waitFor([&] {
        if (!viewable(w)) return false;
        if (!managed) return true;
        const auto list = clientList();
        return std::ranges::find(list, w) != list.end();
    });
    if (!shown) return 0;
    // Only normal windows are made active; one of another type, such as a dock, leaves the focus
    // as it is.
    const bool normal = plan.type.empty() || plan.type == "_NET_WM_WINDOW_TYPE_NORMAL";
    if (managed && normal && !activate(w)) return 0;
    return w;
}

// Asks the window manager and waits for the root property to name the window. A missing property
// compares unequal, so with no manager to set it this times out and returns false.
bool PrivateDesktop::activate(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;  // from a pager: no focus-stealing rule applies
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c_);
    return waitFor([&] { return cardinal(root_, "_NET_ACTIVE_WINDOW") == window; });
}

// pred runs at least once, even with a timeout of 0, and once more at the deadline. It can run
// many times, so it must bear repeating.
bool PrivateDesktop::waitFor(const std::function<bool()>& pred, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        // Requests sit in xcb's buffer until flushed; without this the wait could be for something
        // never sent.
        xcb_flush(c_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            handle(event);
            std::free(event);
        }
        if (pred()) return true;
        // The predicate may have read replies that queued events: look again first.
        bool queued = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            handle(event);
            std::free(event);
            queued = true;
        }
        // poll() sees only the socket, while these events had already moved to xcb's own queue, so
        // sleeping now could miss the change they announce.
        if (queued) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return pred();
        // Some predicates read what changes with no event to this connection (the input
        // shape the window manager copies to its frame): look again at least every 100 ms.
        pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kLookAgainMs)));
    }
}

void PrivateDesktop::handle(xcb_generic_event_t* event) {
    // The mask strips the bit that marks events sent by another client. Errors of unchecked
    // requests have type 0 and fall to the default.
    switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
            pressedWindows.push_back(reinterpret_cast<xcb_button_press_event_t*>(event)->event);
            break;
        case XCB_FOCUS_IN:
            focusedWindows.push_back(reinterpret_cast<xcb_focus_in_event_t*>(event)->event);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // The event carries no value, so the property is read now: two quick changes can both
            // record the later window. 0 stands for a missing property.
            if (notify->window == root_ && notify->atom == atom("_NET_ACTIVE_WINDOW"))
                activeWindows.push_back(cardinal(root_, "_NET_ACTIVE_WINDOW").value_or(0));
            break;
        }
        default:
            break;
    }
}

// Reads any 32-bit property, window lists and cardinals included, as the type is not checked. At
// most 4096 values come back; a missing property, another format and a failed request all give an
// empty list.
std::vector<xcb_atom_t> PrivateDesktop::atomList(xcb_window_t window, const std::string& property) {
    auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(property), XCB_ATOM_ANY, 0, 4096),
                                         nullptr);
    std::vector<xcb_atom_t> out;
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes are three values.
        out.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return out;
}

// Asks for no data, only the type, and so tells an empty property from a missing one, which
// atomList() cannot. A client list is empty while no window is managed.
bool PrivateDesktop::propertyExists(xcb_window_t window, const std::string& property) {
    auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(property), XCB_ATOM_ANY, 0, 0),
                                         nullptr);
    const bool exists = reply && reply->type != XCB_NONE;
    std::free(reply);
    return exists;
}

std::vector<xcb_window_t> PrivateDesktop::clientList() { return atomList(root_, "_NET_CLIENT_LIST_STACKING"); }

std::optional<std::uint32_t> PrivateDesktop::cardinal(xcb_window_t window, const std::string& property) {
    const auto v = atomList(window, property);
    if (v.empty()) return std::nullopt;
    return v[0];
}

// Viewable means that all ancestors are mapped too, so a window inside an unmapped frame does not
// count. A window that is gone gives false.
bool PrivateDesktop::viewable(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
    const bool v = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return v;
}

// Climbs to the direct child of the root, which is the frame when the window manager has put the
// window in one, else the window itself. If a query fails, the last window reached is returned.
xcb_window_t PrivateDesktop::topLevel(xcb_window_t window) {
    for (;;) {
        auto* reply = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
        if (!reply) return window;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (parent == root_ || parent == XCB_NONE) return window;
        window = parent;
    }
}

// The detail of 0 makes the coordinates absolute on the root window.
void PrivateDesktop::movePointer(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(x),
                        static_cast<std::int16_t>(y), 0);
    sync();
}

// Acts wherever the pointer is, so movePointer() comes first. A press needs its release, or the
// button stays held.
void PrivateDesktop::button(int number, bool down) {
    xcb_test_fake_input(c_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(number),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

void PrivateDesktop::click(int x, int y, int number) {
    movePointer(x, y);
    button(number, true);
    button(number, false);
}

// Takes a keycode, which keycodeFor() finds for a keysym.
void PrivateDesktop::key(std::uint8_t keycode, bool down) {
    xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

// Returns the first key that carries the symbol, or 0, which is no valid keycode, when none does.
// On usual layouts "a" and "A" share a key, so the caller has to hold Shift for the latter.
std::uint8_t PrivateDesktop::keycodeFor(std::uint32_t keysym) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const std::uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

// The server handles a connection's requests in order, so once this reply is here all earlier ones
// are done. It says nothing of what openbox has done with them; that takes waitFor().
void PrivateDesktop::sync() {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

}  // namespace nappaw::testing
