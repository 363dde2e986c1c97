// lumaro_test_window: a plain window of another program for the end-to-end tests, run in a
// process of its own. It fills itself with one colour, reports what happens to it on stdout
// and obeys commands on stdin, one line each (coordinates are root pixels of the client area).
//
// Arguments (all optional):
//   --test-rect X,Y,W,H  where the client area starts (default 100,100,320,240)
//   --test-colour RRGGBB the fill (default 2040C0, a blue nothing of the app is drawn in)
//   --test-title TEXT    the window title (default "lumaro test window")
//   --test-below         kept below the other windows (_NET_WM_STATE_BELOW), like a desktop widget
//   --test-desktop       the desktop itself: a _NET_WM_WINDOW_TYPE_DESKTOP window covering the
//                        screen (unless --test-rect says otherwise), below every other window
//   --test-icons X,Y;X,Y;...  desktop icons (64 x 64 each, top-left at root (X, Y)): accessible
//                        list items named "icon N" on the window, reported once it is shown as
//                        `widget iconN X Y W H` (N from 0) and `widgets done`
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
//   croptext N      keeps only the first N rows of the multi-line text (the rest deleted)
//   focus NAME      gives the keyboard focus to a widget of `widgets` (lineedit, password)
//   wide N          one accessible container of N labels (at most 5000) over the client area (once)
//   progress [SECONDS]  accessible progress bars (once): two still bars at 30 % and 80 % and,
//                   with SECONDS, a third that fills from 0 to 100 % in steady 1 % steps over
//                   SECONDS; reported as `widget static30|static80|filling X Y W H`, `widgets done`
//   progressonly SECONDS  the filling bar alone (no still bars), reported the same way
//   pace SECONDS    the filling bar goes on from its value in steady 1 % steps at the rate of
//                   0 to 100 % in SECONDS; reported as `paced N`, N the value it goes on from
//
// Reports (stdout, flushed at once):
//   ready WINDOW X Y W H      once the window is shown (WINDOW: its X id in decimal)
//   geometry X Y W H          whenever the client area moves or changes size
//   state normal|minimized|fullscreen   whenever the window state changes
//   click BUTTON X Y          a button press (1 left, 2 middle, 3 right) at root (X, Y)
//   text LENGTH               the text field's length in characters, whenever it changes
//   typed NAME LENGTH         after `widgets`: the line edit's or password field's length, whenever it changes
//   widget NAME X Y W H       after `widgets`, one per widget: button, tab0, tab1, checkbox,
//                             lineedit, password, text, image (root rectangles)
//   cursor X Y W H            after `widgets` and `focus lineedit`: the line edit's cursor rectangle
//   focused NAME              after `focus NAME` of any other widget
//   wide N                    after `wide N`: the container is shown
//   widgets done              after the widgets' lines
//   scrolled PIXELS           after `scrolltext`: how far the multi-line text moved
//   cropped N                 after `croptext`: the rows left
//   progress N                the filling bar reached N % (0 when it appears, then each whole ten)
//   progress done             the filling bar is full (after `progress 100`)
//   paced N                   after `pace`: the filling bar's value when its rate changed
//   error TEXT                a command it did not understand
//   closed                    the window closed; the program exits
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

// Marks the desktop icons' labels for the accessibility factory below.
constexpr const char* kIconProperty = "lumaroDesktopIcon";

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
        } else if (verb == "croptext" && (in >> a) && a >= 0) {
            if (auto* text = findChild<QTextEdit*>(QStringLiteral("text"))) {
                // Only the first N rows stay; the view keeps its scroll position where it can.
                QTextCursor cursor(text->document()->findBlockByNumber(a));
                if (cursor.block().isValid()) {
                    if (a > 0) cursor.movePosition(QTextCursor::PreviousCharacter);
                    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                }
                report("cropped " + std::to_string(a));
            } else {
                report("error " + line);
            }
        } else if (std::string name; verb == "focus" && (in >> name)) {
            if (auto* field = findChild<QLineEdit*>(QString::fromStdString(name))) {
                activateWindow();
                field->setFocus();
                if (name == "lineedit") reportCursor(field);
                else report("focused " + name);
            } else {
                report("error " + line);
            }
        } else if (verb == "progress") {
            const bool timed = static_cast<bool>(in >> a) && a > 0;
            if (!showProgress(true, timed ? a : 0)) report("error " + line);
        } else if (verb == "progressonly" && (in >> a) && a > 0) {
            if (!showProgress(false, a)) report("error " + line);
        } else if (verb == "pace" && (in >> a) && a > 0 && fillTimer_) {
            fillTimer_->setInterval(a * 10);
            report("paced " + std::to_string(filling_->value()));
        } else if (verb == "wide" && (in >> a) && a > 0 && a <= kMaxWideChildren) {
            showWide(a);
        } else if (!verb.empty()) {
            report("error " + line);
        }
    }

    // Desktop icons at root positions; reported once the window is shown (its origin known).
    void setIcons(std::vector<QPoint> icons) { iconSpots_ = std::move(icons); }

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
        showIcons();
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

    // One container of N labels over the client area, each a row a point high (a list far
    // wider than a window shows); once.
    static constexpr int kMaxWideChildren = 5000;
    void showWide(int count) {
        if (!findChild<QWidget*>(QStringLiteral("wide"))) {
            auto* wide = new QWidget(this);
            wide->setObjectName(QStringLiteral("wide"));
            wide->setGeometry(rect());
            for (int i = 0; i < count; ++i) {
                auto* label = new QLabel(QStringLiteral("entry %1").arg(i), wide);
                label->setGeometry(0, i % std::max(height(), 1), width(), 1);
            }
            wide->show();
        }
        report("wide " + std::to_string(count));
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
        // Typing arrived: each field's length (never its text) whenever it changes.
        for (QLineEdit* field : {edit, secret}) {
            const std::string name = field->objectName().toStdString();
            QObject::connect(field, &QLineEdit::textChanged, [name](const QString& text) {
                report("typed " + name + " " + std::to_string(text.size()));
            });
        }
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

    // Bars that publish the progress-bar role with its value (current, minimum, maximum) on
    // the accessibility bus. Once per window: a second call answers false.
    bool showProgress(bool stillBars, int seconds) {
        if (progressShown_) return false;
        progressShown_ = true;
        auto bar = [this](const char* name, int value, int y) {
            auto* b = new QProgressBar(this);
            b->setObjectName(QLatin1String(name));
            b->setAccessibleName(QLatin1String(name));
            b->setRange(0, 100);
            b->setValue(value);
            b->setGeometry(20, y, std::max(60, width() - 40), 24);
            b->show();
            return b;
        };
        if (stillBars) {
            reportWidget("static30", bar("static30", 30, 20));
            reportWidget("static80", bar("static80", 80, 64));
        }
        if (seconds > 0) {
            QProgressBar* filling = bar("filling", 0, stillBars ? 108 : 20);
            reportWidget("filling", filling);
            report("progress 0");
            auto* timer = new QTimer(this);
            filling_ = filling;
            fillTimer_ = timer;
            timer->setInterval(seconds * 10);  // 1 % a step: 100 steps over the given seconds
            QObject::connect(timer, &QTimer::timeout, this, [filling, timer] {
                const int value = filling->value() + 1;
                filling->setValue(value);
                if (value % 10 == 0) report("progress " + std::to_string(value));
                if (value >= 100) {
                    timer->stop();
                    report("progress done");
                }
            });
            timer->start();
        }
        report("widgets done");
        return true;
    }

    void showIcons() {
        if (iconSpots_.empty()) return;
        const QPoint origin = geometry().topLeft();
        for (std::size_t i = 0; i < iconSpots_.size(); ++i) {
            QPixmap picture(kIconSide, kIconSide);
            picture.fill(QColor(0xE0, 0xC0, 0x40));
            auto* icon = new QLabel(this);
            // Marked first: the accessibility factory is asked once per object, as soon as
            // anything about it is announced (its name), and keeps that answer.
            icon->setProperty(kIconProperty, true);
            const std::string name = "icon" + std::to_string(i);
            icon->setObjectName(QString::fromStdString(name));
            icon->setAccessibleName(QStringLiteral("icon %1").arg(i));
            icon->setPixmap(picture);
            icon->setGeometry(QRect(iconSpots_[i] - origin, QSize(kIconSide, kIconSide)));
            icon->show();
            reportWidget(name.c_str(), icon);
        }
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

    static constexpr int kIconSide = 64;

    QColor colour_;
    bool readyReported_ = false;
    bool progressShown_ = false;
    // The filling bar and its step timer, once shown; `pace` changes the timer's interval.
    QProgressBar* filling_ = nullptr;
    QTimer* fillTimer_ = nullptr;
    std::vector<QPoint> iconSpots_;
};

// The window publishes itself on the accessibility bus as a frame, as applications' main
// windows do (a plain top-level widget would be a filler).
constexpr const char* kWindowObjectName = "lumaro-test-window";

QAccessibleInterface* accessibleTestWindow(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(kWindowObjectName)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    // Desktop icons show as list items, as a file manager's icon view shows its files.
    if (object && object->isWidgetType() && object->property(kIconProperty).toBool()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ListItem);
    }
    return nullptr;
}

// "X,Y;X,Y;..." → root positions; malformed pairs are skipped.
std::vector<QPoint> parseIconSpots(const QString& text) {
    std::vector<QPoint> spots;
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        bool okX = false, okY = false;
        if (xy.size() != 2) continue;
        const int x = xy[0].trimmed().toInt(&okX);
        const int y = xy[1].trimmed().toInt(&okY);
        if (okX && okY) spots.emplace_back(x, y);
    }
    return spots;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QAccessible::installFactory(accessibleTestWindow);
    QRect geometry(100, 100, 320, 240);
    QColor colour(0x20, 0x40, 0xC0);
    QString title = QStringLiteral("lumaro test window");
    bool below = false;
    bool desktop = false;
    bool rectGiven = false;
    std::vector<QPoint> icons;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--test-below")) {
            below = true;
            continue;
        }
        if (name == QLatin1String("--test-desktop")) {
            desktop = true;
            continue;
        }

        if (i + 1 >= args.size()) break;
        const QString& value = args[++i];
        if (name == QLatin1String("--test-rect")) {
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() == 4) {
                geometry = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
                rectGiven = true;
            }
        } else if (name == QLatin1String("--test-icons")) {
            icons = parseIconSpots(value);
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
    if (desktop) {
        // The window type is set before the window is first mapped; window managers keep a
        // desktop-type window undecorated and below everything.
        window.setWindowFlag(Qt::WindowStaysOnBottomHint);
        // Qt applies the attribute to a native window only: create it first.
        window.winId();
        window.setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
        if (!rectGiven) geometry = QGuiApplication::primaryScreen()->geometry();
    }
    window.setIcons(std::move(icons));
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
