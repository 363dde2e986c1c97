#pragma once
// The client side of lumaro_test_window (tests/support/TestWindow.cpp): another program's
// window in a process of its own, told over its stdin to move, resize, minimise, go full
// screen or close, and read back through the lines it reports (ready, geometry, state,
// click, closed). Nothing here blocks: callers poll inside their own waits on a condition.
#include <QColor>
#include <QPoint>
#include <QRect>

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace nappaw::e2e {

class LumaroTestWindow {
public:
    struct Click {
        int button = 0;
        QPoint root;
    };

    // `below`: kept under the other windows from its first showing, like a desktop widget.
    enum class Stacking { normal, below };

    // Starts the program on the display with its client area at `geometry`; check started().
    LumaroTestWindow(const std::string& display, QRect geometry, QColor colour = QColor(0x20, 0x40, 0xC0),
                     const std::string& title = "lumaro test window", Stacking stacking = Stacking::normal);
    ~LumaroTestWindow();
    LumaroTestWindow(const LumaroTestWindow&) = delete;
    LumaroTestWindow& operator=(const LumaroTestWindow&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what the program reported so far; every query below calls it.
    void poll();

    // The X window once it reported "ready" (0 before).
    xcb_window_t window();
    // Its client area as last reported (by "ready" or "geometry").
    std::optional<QRect> geometry();
    // Its window state as last reported ("normal" until a change).
    std::string state();
    std::vector<Click> clicks();
    bool closed();
    // Everything it reported, one line each, for failure messages.
    std::string transcript();

    // One command line of the protocol ("move 10 20", "fullscreen", ...).
    void send(const std::string& command);
    void move(QPoint topLeft) { send("move " + std::to_string(topLeft.x()) + " " + std::to_string(topLeft.y())); }
    void resize(int width, int height) { send("resize " + std::to_string(width) + " " + std::to_string(height)); }
    void minimize() { send("minimize"); }
    void restore() { send("restore"); }
    void fullscreen() { send("fullscreen"); }
    void close() { send("close"); }

private:
    void take(const std::string& line);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
    xcb_window_t window_ = 0;
    std::optional<QRect> geometry_;
    std::string state_ = "normal";
    std::vector<Click> clicks_;
    bool closed_ = false;
};

}  // namespace nappaw::e2e
