// lumaro_test_window: a plain window of another program for the end-to-end tests, run in a
// process of its own. It fills itself with one colour, reports what happens to it on stdout
// and obeys commands on stdin, one line each (coordinates are root pixels of the client area).
//
// Arguments (all optional):
//   --test-rect X,Y,W,H  where the client area starts (default 100,100,320,240)
//   --test-colour RRGGBB the fill (default 2040C0, a blue nothing of the app is drawn in)
//   --test-title TEXT    the window title (default "lumaro test window")
//   --test-below         kept below the other windows (_NET_WM_STATE_BELOW), like a desktop widget
//
// Commands (stdin):
//   move X Y        client area's top-left to root (X, Y)
//   resize W H      client area's size
//   minimize        iconify
//   restore         back to a normal, shown window
//   fullscreen      cover the screen
//   close           close the window and exit 0
//   textfield       a text field over the whole client area, focused and the window activated,
//                   for typing into (once; a second one only refocuses it)
//
// Reports (stdout, flushed at once):
//   ready WINDOW X Y W H      once the window is shown (WINDOW: its X id in decimal)
//   geometry X Y W H          whenever the client area moves or changes size
//   state normal|minimized|fullscreen   whenever the window state changes
//   click BUTTON X Y          a button press (1 left, 2 middle, 3 right) at root (X, Y)
//   text LENGTH               the text field's length in characters, whenever it changes
//   error TEXT                a command it did not understand
//   closed                    the window closed; the program exits
#include <QApplication>
#include <QColor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

void report(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// X's numbering; 0 for the side buttons, which no test presses.
int buttonNumber(Qt::MouseButton button) {
    if (button == Qt::LeftButton) return 1;
    if (button == Qt::MiddleButton) return 2;
    if (button == Qt::RightButton) return 3;
    return 0;
}

class TestWindow : public QWidget {
public:
    explicit TestWindow(QColor colour) : colour_(colour) { setMouseTracking(false); }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        int a = 0, b = 0;
        if (verb == "move" && (in >> a >> b)) {
            setGeometry(a, b, width(), height());
        } else if (verb == "resize" && (in >> a >> b) && a > 0 && b > 0) {
            resize(a, b);
        } else if (verb == "minimize") {
            showMinimized();
        } else if (verb == "restore") {
            showNormal();
            raise();
        } else if (verb == "fullscreen") {
            showFullScreen();
        } else if (verb == "close") {
            close();
        } else if (verb == "textfield") {
            showTextField();
        } else if (!verb.empty()) {
            report("error " + line);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->globalPosition().toPoint();
        report("click " + std::to_string(buttonNumber(event->button())) + " " + std::to_string(at.x()) + " " +
               std::to_string(at.y()));
    }

    void moveEvent(QMoveEvent*) override { reportGeometry(); }
    void resizeEvent(QResizeEvent*) override {
        if (auto* field = findChild<QLineEdit*>()) field->setGeometry(rect());
        reportGeometry();
    }

    void showEvent(QShowEvent*) override {
        if (readyReported_) return;
        readyReported_ = true;
        const QRect g = geometry();
        report("ready " + std::to_string(winId()) + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " +
               std::to_string(g.width()) + " " + std::to_string(g.height()));
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            const char* state = isMinimized() ? "minimized" : isFullScreen() ? "fullscreen" : "normal";
            report(std::string("state ") + state);
        }
        QWidget::changeEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        report("closed");
        QWidget::closeEvent(event);
    }

private:
    // The field reports its length only: what was typed is the test's business, not the log's.
    void showTextField() {
        auto* field = findChild<QLineEdit*>();
        if (!field) {
            field = new QLineEdit(this);
            field->setGeometry(rect());
            QObject::connect(field, &QLineEdit::textChanged,
                             [](const QString& text) { report("text " + std::to_string(text.size())); });
            field->show();
        }
        activateWindow();
        raise();
        field->setFocus();
    }

    void reportGeometry() {
        if (!readyReported_) return;
        const QRect g = geometry();
        report("geometry " + std::to_string(g.x()) + " " + std::to_string(g.y()) + " " + std::to_string(g.width()) +
               " " + std::to_string(g.height()));
    }

    QColor colour_;
    bool readyReported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QRect geometry(100, 100, 320, 240);
    QColor colour(0x20, 0x40, 0xC0);
    QString title = QStringLiteral("lumaro test window");
    bool below = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--test-below")) {
            below = true;
            continue;
        }

        if (i + 1 >= args.size()) break;
        const QString& value = args[++i];
        if (name == QLatin1String("--test-rect")) {
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() == 4) geometry = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
        } else if (name == QLatin1String("--test-colour")) {
            colour = QColor(QLatin1Char('#') + value);
        } else if (name == QLatin1String("--test-title")) {
            title = value;
        }
    }

    TestWindow window(colour);
    window.setWindowTitle(title);
    if (below) window.setWindowFlag(Qt::WindowStaysOnBottomHint);
    window.setGeometry(geometry);
    window.show();

    // Commands arrive on stdin; its end (the test gone) closes the window too.
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            window.close();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            window.command(line);
        }
    });
    return app.exec();
}
