/*
 * Runs a helper program that shows one test window on a given X display and talks with it in lines
 * of text. The constructor forks it with a socket as its standard input and a pipe as its standard
 * output. poll() drains that pipe without blocking and hands each complete line to take(), which
 * updates the stored state. The getters call poll() first, so they give the latest news received
 * but never wait for it; window() has the helper's id only after its "ready" line.
 */
#include "e2e/LumaroTestWindow.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "support/BuildTree.hpp"

namespace nappaw::e2e {

namespace {
// A command longer than this is a test's mistake, not a line of the protocol.
constexpr std::size_t kMaxCommandBytes = 256;
}  // namespace

LumaroTestWindow::LumaroTestWindow(const std::string& display, QRect geometry, QColor colour,
                                   const std::string& title, Stacking stacking) {
    // Commands go over a socket, so a write to a window that already exited fails
    // (MSG_NOSIGNAL) instead of raising SIGPIPE in the test.
    int in[2], out[2];
    // Close-on-exec keeps other programs the test starts from holding these ends; the dup2 copies
    // on 0 and 1 do not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // Built before fork: after it only exec-safe calls run.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const auto name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "QT_QPA_PLATFORM") continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    // window() hands out an X11 window id, so the helper must use Qt's xcb platform whatever the
    // test itself runs on.
    env.push_back("QT_QPA_PLATFORM=xcb");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Six digits and the terminating null take 7 bytes: red 255, green 128, blue 0 gives "FF8000".
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", colour.red(), colour.green(), colour.blue());
    std::vector<std::string> args = {testsupport::inBuildTree(LUMARO_TEST_WINDOW_IN_TREE), "--test-rect",
                                     std::to_string(geometry.x()) + "," + std::to_string(geometry.y()) + "," +
                                         std::to_string(geometry.width()) + "," + std::to_string(geometry.height()),
                                     "--test-colour", hex, "--test-title", title};
    if (stacking == Stacking::below) args.push_back("--test-below");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid_ < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return;
    }
    toChild_ = in[1];
    fromChild_ = out[0];
    ::fcntl(fromChild_, F_SETFL, ::fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
}

LumaroTestWindow::~LumaroTestWindow() {
    if (toChild_ >= 0) ::close(toChild_);
    if (fromChild_ >= 0) ::close(fromChild_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void LumaroTestWindow::poll() {
    if (fromChild_ < 0) return;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fromChild_, buffer, sizeof buffer);
        // -1 normally means nothing more to read for now, which needs the O_NONBLOCK set in the
        // constructor; 0 means the helper's end is closed.
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // An unfinished line waits in pending_: after "click 1 5" and then " 7\nsta", take() gets
    // "click 1 5 7" and "sta" stays.
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        take(pending_.substr(0, end));
        pending_.erase(0, end + 1);
    }
}

void LumaroTestWindow::take(const std::string& line) {
    lines_.push_back(line);
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "ready") {
        unsigned long id = 0;
        int x = 0, y = 0, w = 0, h = 0;
        // All five numbers must parse before anything is stored: "ready 42 10 20 300 200" gives
        // window 42 and a 300 by 200 rectangle at 10,20.
        if (in >> id >> x >> y >> w >> h) {
            window_ = static_cast<xcb_window_t>(id);
            geometry_ = QRect(x, y, w, h);
        }
    } else if (verb == "geometry") {
        int x = 0, y = 0, w = 0, h = 0;
        if (in >> x >> y >> w >> h) geometry_ = QRect(x, y, w, h);
    } else if (verb == "state") {
        in >> state_;
    } else if (verb == "click") {
        Click click;
        int x = 0, y = 0;
        if (in >> click.button >> x >> y) {
            click.root = QPoint(x, y);
            clicks_.push_back(click);
        }
    } else if (verb == "closed") {
        closed_ = true;
    }
}

xcb_window_t LumaroTestWindow::window() {
    poll();
    return window_;
}

std::optional<QRect> LumaroTestWindow::geometry() {
    poll();
    return geometry_;
}

std::string LumaroTestWindow::state() {
    poll();
    return state_;
}

// Returns every click received since the start; reading does not clear them.
std::vector<LumaroTestWindow::Click> LumaroTestWindow::clicks() {
    poll();
    return clicks_;
}

bool LumaroTestWindow::closed() {
    poll();
    return closed_;
}

std::string LumaroTestWindow::transcript() {
    poll();
    std::string out;
    for (const auto& line : lines_) out += line + "\n";
    return out;
}

void LumaroTestWindow::send(const std::string& command) {
    // An embedded newline would reach the helper as two commands, so such a command is dropped
    // without notice, as is one over 256 bytes.
    if (toChild_ < 0 || command.size() > kMaxCommandBytes || command.find('\n') != std::string::npos) return;
    const std::string line = command + "\n";
    // One short line: the socket takes it whole.
    [[maybe_unused]] const ssize_t written = ::send(toChild_, line.data(), line.size(), MSG_NOSIGNAL);
}

}  // namespace nappaw::e2e
