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
//   widgets         accessible widgets for the accessibility tests (once): a push button, a
//                   tab bar with two tabs, a check box, a line edit holding text (focused, the
//                   caret at its end), a password field, a multi-line text of 60 rows and an
//                   image, laid out from the client area's top-left; reported as below
//   scrolltext N    scrolls the multi-line text down by N rows
//   focus NAME      gives the keyboard focus to a widget of `widgets` (lineedit, password)
//
// Reports (stdout, flushed at once):
//   ready WINDOW X Y W H      once the window is shown (WINDOW: its X id in decimal)
//   geometry X Y W H          whenever the client area moves or changes size
//   state normal|minimized|fullscreen   whenever the window state changes
//   click BUTTON X Y          a button press (1 left, 2 middle, 3 right) at root (X, Y)
//   text LENGTH               the text field's length in characters, whenever it changes
//   widget NAME X Y W H       after `widgets`, one per widget: button, tab0, tab1, checkbox,
//                             lineedit, password, text, image (root rectangles)
//   cursor X Y W H            after `widgets` and `focus lineedit`: the line edit's cursor rectangle
//   widgets done              after the widgets' lines
//   scrolled PIXELS           after `scrolltext`: how far the multi-line text moved
//   error TEXT                a command it did not understand
//   closed                    the window closed; the program exits
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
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
        } else if (verb == "widgets") {
            showWidgets();
        } else if (verb == "scrolltext" && (in >> a)) {
            if (auto* text = findChild<QTextEdit*>(QStringLiteral("text"))) {
                QScrollBar* bar = text->verticalScrollBar();
                const int before = bar->value();
                bar->setValue(before + a * text->fontMetrics().lineSpacing());
                report("scrolled " + std::to_string(bar->value() - before));
            } else {
                report("error " + line);
            }
        } else if (std::string name; verb == "focus" && (in >> name)) {
            if (auto* field = findChild<QLineEdit*>(QString::fromStdString(name))) {
                activateWindow();
                field->setFocus();
                if (name == "lineedit") reportCursor(field);
            } else {
                report("error " + line);
            }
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

    // Widgets that publish roles on the accessibility bus; their texts are made up.
    void showWidgets() {
        if (findChild<QPushButton*>(QStringLiteral("button"))) return;
        auto place = [](QWidget* w, const char* name, QRect at) {
            w->setObjectName(QLatin1String(name));
            w->setGeometry(at);
            w->show();
        };
        place(new QPushButton(QStringLiteral("Press"), this), "button", QRect(20, 20, 120, 32));
        auto* tabs = new QTabBar(this);
        tabs->addTab(QStringLiteral("First"));
        tabs->addTab(QStringLiteral("Second"));
        tabs->setExpanding(false);
        place(tabs, "tabs", QRect(170, 20, 300, 34));
        place(new QCheckBox(QStringLiteral("Check"), this), "checkbox", QRect(20, 70, 160, 26));
        auto* edit = new QLineEdit(QStringLiteral("some words here"), this);
        place(edit, "lineedit", QRect(20, 110, 300, 32));
        auto* secret = new QLineEdit(QStringLiteral("hunter2"), this);
        secret->setEchoMode(QLineEdit::Password);
        place(secret, "password", QRect(20, 160, 300, 32));
        auto* text = new QTextEdit(this);
        text->setLineWrapMode(QTextEdit::NoWrap);
        QString rows;
        for (int i = 0; i < 60; ++i) rows += QStringLiteral("row %1 of the sample text\n").arg(i);
        text->setPlainText(rows);
        place(text, "text", QRect(20, 210, 460, 200));
        QPixmap picture(100, 80);
        picture.fill(QColor(0xC0, 0x80, 0x20));
        auto* image = new QLabel(this);
        image->setPixmap(picture);
        place(image, "image", QRect(520, 20, 100, 80));

        activateWindow();
        raise();
        edit->setFocus();
        edit->end(false);
        for (const char* name : {"button", "checkbox", "lineedit", "password", "text", "image"}) {
            reportWidget(name, findChild<QWidget*>(QLatin1String(name)));
        }
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            const QPoint at = tabs->mapToGlobal(r.topLeft());
            report("widget tab" + std::to_string(i) + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
                   std::to_string(r.width()) + " " + std::to_string(r.height()));
        }
        reportCursor(edit);
        report("widgets done");
    }

    static void reportWidget(const char* name, QWidget* w) {
        const QPoint at = w->mapToGlobal(QPoint(0, 0));
        report(std::string("widget ") + name + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
               std::to_string(w->width()) + " " + std::to_string(w->height()));
    }

    static void reportCursor(QLineEdit* edit) {
        // QLineEdit keeps its cursor rectangle to itself; the same box from the text's own metrics.
        const QRect r = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QPoint at = edit->mapToGlobal(r.topLeft());
        report("cursor " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + std::to_string(r.width()) + " " +
               std::to_string(r.height()));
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

// The window publishes itself on the accessibility bus as a frame, as applications' main
// windows do (a plain top-level widget would be a filler).
constexpr const char* kWindowObjectName = "lumaro-test-window";

QAccessibleInterface* accessibleTestWindow(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(kWindowObjectName)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QAccessible::installFactory(accessibleTestWindow);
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
    window.setObjectName(QLatin1String(kWindowObjectName));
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
