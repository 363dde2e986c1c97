#pragma once
// A private X server (Xvfb picks a free display itself) with, where a test needs one,
// openbox as its window manager; test windows made with xcb; and waiting on X events
// instead of sleeping.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "base/Geometry.hpp"

namespace nappaw::testing {

class PrivateDesktop {
public:
    enum class Manager { none, openbox };

    // The screen's size in pixels, and the resolution the desktop's resources give the
    // toolkits (Xft.dpi; 0: none, so 96). 192 makes Qt scale by 2, 120 by 1.25.
    struct Screen {
        int width = 1280;
        int height = 800;
        int dpi = 0;
    };
    // nullptr (with the reason in *why) when Xvfb or openbox cannot be started here.
    static std::unique_ptr<PrivateDesktop> start(Manager manager, std::string* why);
    static std::unique_ptr<PrivateDesktop> start(Manager manager, std::string* why, Screen screen);
    ~PrivateDesktop();

    const std::string& display() const { return display_; }
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(const std::string& name);

    struct WindowPlan {
        Rect frame{100, 100, 200, 150};
        std::optional<std::uint32_t> pid;
        std::string instance = "lumaro-test";
        std::string className = "LumaroTest";
        std::string title;
        std::string type;  // e.g. "_NET_WM_WINDOW_TYPE_DIALOG"; empty: none set
        std::optional<std::uint32_t> opacity;
        bool map = true;
    };
    // Created, described and (unless plan.map is false) mapped; with a window manager,
    // returns once the manager lists it, else once it is viewable. 0 on failure. A normal
    // window (no type, or the normal type) comes up raised and active, as a user's new
    // window does: openbox's focus-stealing rule may otherwise leave it below the focused
    // window, depending on timing.
    xcb_window_t createWindow(const WindowPlan& plan);
    void setProperty(xcb_window_t window, const std::string& property, const std::string& type, int format,
                     const void* data, std::uint32_t count);

    // Handles this connection's events until pred() holds or timeoutSeconds pass.
    bool waitFor(const std::function<bool()>& pred, double timeoutSeconds = 10);
    // Window manager's client list, bottom-to-top.
    std::vector<xcb_window_t> clientList();
    std::vector<xcb_atom_t> atomList(xcb_window_t window, const std::string& property);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const std::string& property);
    bool viewable(xcb_window_t window);
    bool propertyExists(xcb_window_t window, const std::string& property);
    // The top-level ancestor (the manager's frame, or the window itself).
    xcb_window_t topLevel(xcb_window_t window);

    // Asks the window manager, as a pager would, to raise and focus the window, and waits
    // until it names it active.
    bool activate(xcb_window_t window);

    // Synthetic input through XTest.
    void movePointer(int x, int y);
    void button(int number, bool down);
    void click(int x, int y, int number = 1);
    void key(std::uint8_t keycode, bool down);
    std::uint8_t keycodeFor(std::uint32_t keysym);
    void sync();

    // Seen while waiting, in order: button presses and focus arrivals on windows this
    // desktop created, and every value the window manager gave _NET_ACTIVE_WINDOW.
    std::vector<xcb_window_t> pressedWindows;
    std::vector<xcb_window_t> focusedWindows;
    std::vector<xcb_window_t> activeWindows;

    // Starts a program with DISPLAY set to this desktop; killed at the end at the latest.
    pid_t spawn(const std::vector<std::string>& argv);
    // The window manager's process (Manager::openbox), or -1.
    pid_t windowManager() const { return windowManager_; }
    // The X server's process.
    pid_t server() const { return server_; }
    void kill(pid_t pid, int signal);

private:
    PrivateDesktop() = default;
    void handle(xcb_generic_event_t* event);
    bool startOpenbox(std::string* why);

    std::string display_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    std::vector<pid_t> children_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t xfixesEvent_ = 0;
};

}  // namespace nappaw::testing
