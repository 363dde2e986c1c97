// The least a pet panel of the app's kind costs on this desktop: a full-screen, frameless,
// translucent window kept on top that lets clicks through (the playground panel's window
// attributes, its pictures sent over the X connection as the app sends them, through a
// socket that takes a frame whole), showing a ready premultiplied picture the size of the
// cat, one blit a frame, repainting only the old and the new rectangle of it. Nothing else
// runs: no world, no clips to decode, no probes of the desktop. Its figures are the floor
// under the app's for the same motion.
//
//   panel_floor MODE SECONDS
//     walk    the picture moves along the floor at 60 frames a second, back and forth
//     chase   the least of the app's wand walk: a picture of the walking cat's repainted size,
//             its contact shadow under it, walks to the screen's far side, where a wand sways
//             at the pointer (asked on every other frame by the app's own reader of it, 30
//             times a second as the wand's poll asks: following the desktop's input, each
//             question of a still pointer sent ahead of the poll that takes its answer), then
//             home without the wand; each a ready picture, one blit a frame
//     loop    the picture stays and shows a new one of its frames 60 times a second (a clip)
//     rest    a new frame 10 times a second (the resting clock's breath and blink)
//     snow    54 flakes, each a ready picture of a flake's size, falling at the snow's 30
//             frames a second, each repainted as its own old and new rectangle
//
// After a second to settle it measures SECONDS and prints one line: the mode, CPU % of one
// core and voluntary context switches a second (all threads), as bench/app_idle.sh counts
// them for the app.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include "clips/view/BandedImageDraw.hpp"
#include "festivals/view/MacFestivalDecor.hpp"
#include "linux/X11PanelWindow.hpp"
#include "linux/QtRunLoop.hpp"
#include "linux/X11GlobalPointerMonitor.hpp"
#include "linux/X11PointerState.hpp"

namespace {

using Clock = std::chrono::steady_clock;

enum class Mode { walk, chase, loop, rest, snow };

std::optional<Mode> modeNamed(std::string_view name) {
    if (name == "walk") return Mode::walk;
    if (name == "chase") return Mode::chase;
    if (name == "loop") return Mode::loop;
    if (name == "rest") return Mode::rest;
    if (name == "snow") return Mode::snow;
    return std::nullopt;
}

const char* nameOf(Mode mode) {
    switch (mode) {
        case Mode::walk: return "walk";
        case Mode::chase: return "chase";
        case Mode::loop: return "loop";
        case Mode::rest: return "rest";
        case Mode::snow: return "snow";
    }
    return "";
}

// The rectangles the app repaints on a desktop of one pixel a point: a walking cat's frame,
// and a sitting cat with the room its breath takes. Frames of one loop.
constexpr QSize kWalkingPicture(202, 148);
constexpr QSize kSittingPicture(191, 115);
constexpr int kFrames = 30;
// The wand walk as the app repaints it at one pixel a point: the walking cat's rectangle
// (its frame and its contact shadow), and the swaying wand's.
constexpr QSize kChasingPicture(177, 118);
constexpr QSize kShadowPicture(120, 14);
constexpr QSize kWandPicture(117, 69);
constexpr int kWandTurns = 17;           // pictures of the leaning wand, swayed -8 to 8 degrees
constexpr double kWandSwayFrames = 90;   // one sway back and forth
constexpr double kStepPixels = 2.5;  // along the floor, a frame
// The season's snow: its flakes, the largest picture of one, its frames a second.
constexpr int kFlakes = 54;
constexpr int kFlakePixels = 12;
constexpr int kSnowFramesPerSecond = 30;

QImage drawFlake() {
    QImage image(kFlakePixels, kFlakePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QRectF(1, 1, kFlakePixels - 2, kFlakePixels - 2));
    return image;
}

struct Flake {
    double x;
    double y;
    double speed;  // pixels a frame
    QRect rect() const {
        return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), kFlakePixels + 1, kFlakePixels + 1};
    }
};

std::vector<QImage> drawFrames(QSize size) {
    std::vector<QImage> frames;
    for (int i = 0; i < kFrames; ++i) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(static_cast<double>(size.width()) / kWalkingPicture.width(),
                static_cast<double>(size.height()) / kWalkingPicture.height());
        const double phase = 2 * M_PI * i / kFrames;
        p.setBrush(QColor(222, 140, 60));
        p.setPen(QPen(QColor(90, 50, 20), 2));
        p.drawEllipse(QRectF(30, 40 + 4 * std::sin(phase), 140, 70));
        p.drawEllipse(QRectF(130, 20 + 3 * std::cos(phase), 55, 50));
        for (int leg = 0; leg < 4; ++leg)
            p.drawRoundedRect(QRectF(45 + leg * 30 + 6 * std::sin(phase + leg), 100, 14, 44), 6, 6);
        p.end();
        frames.push_back(std::move(image));
    }
    return frames;
}

QImage drawShadow() {
    QImage image(kShadowPicture, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient fade(QPointF(kShadowPicture.width() / 2.0, kShadowPicture.height() / 2.0), kShadowPicture.width() / 2.0);
    fade.setColorAt(0, QColor(0, 0, 0, 70));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    p.scale(1, static_cast<double>(kShadowPicture.height()) / kShadowPicture.width());
    p.fillRect(QRectF(0, 0, kShadowPicture.width(), kShadowPicture.width()), fade);
    return image;
}

// The wand at each of its turns, about the bottom of its stick.
std::vector<QImage> drawWands() {
    std::vector<QImage> turns;
    for (int i = 0; i < kWandTurns; ++i) {
        QImage image(kWandPicture, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(kWandPicture.width() / 2.0, kWandPicture.height() - 4);
        p.rotate(-60 - 8.0 + 16.0 * i / (kWandTurns - 1));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 80, 50));
        p.drawRoundedRect(QRectF(-2.5, -60, 5, 60), 2.5, 2.5);
        p.setBrush(QColor(240, 150, 160));
        p.drawEllipse(QRectF(-10, -84, 12, 26));
        p.setBrush(QColor(250, 220, 120));
        p.drawEllipse(QRectF(-1, -82, 11, 22));
        p.end();
        turns.push_back(std::move(image));
    }
    return turns;
}

struct Usage {
    double cpuSeconds;
    long switches;
};

Usage usage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw};
}

class FloorPanel final : public QWidget {
public:
    FloorPanel(Mode mode, double seconds)
        : mode_(mode),
          seconds_(seconds),
          size_(mode == Mode::walk ? kWalkingPicture : mode == Mode::chase ? kChasingPicture : kSittingPicture),
          frames_(drawFrames(size_)) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_X11DoNotAcceptFocus);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
        at_ = QPoint(100, height() - size_.height() - 14);
        framePeriod_ = mode_ == Mode::rest   ? Clock::duration(std::chrono::milliseconds(100))
                       : mode_ == Mode::snow ? Clock::duration(std::chrono::microseconds(1000000 / kSnowFramesPerSecond))
                                             : Clock::duration(std::chrono::microseconds(16667));
        if (mode_ == Mode::snow) {
            // Spread over the screen the same way on every run.
            for (int i = 0; i < kFlakes; ++i)
                flakes_.push_back({std::fmod(i * 733.0, width() - kFlakePixels), std::fmod(i * 397.0, height()),
                                   0.6 + (i % 7) * 0.2});
        }
        if (mode_ == Mode::chase) {
            wands_ = drawWands();
            shadow_ = drawShadow();
        }
        pointerState_.followInput(monitor_, [this] { return loop_.uptimeSeconds(); });
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { step(); });
        QTimer::singleShot(1000, this, [this] { startMeasuring(); });
    }

    void start() {
        next_ = Clock::now();
        scheduleNext();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The backing store of a translucent window comes cleared in the repainted region (as
        // the app's panel relies on). It holds every flake's whole rectangle: each drawn once.
        if (mode_ == Mode::snow) {
            for (const Flake& flake : flakes_) p.drawImage(QPointF(flake.x, flake.y), flake_);
            return;
        }
        if (mode_ == Mode::chase) {
            // Its region is two rectangles while the wand is out: drawn in bands, as the app
            // draws under such a clip, so that no blit is split over the toolkit's threads.
            const QPoint shadowAt(at_.x() + (size_.width() - kShadowPicture.width()) / 2,
                                  at_.y() + size_.height() - kShadowPicture.height());
            nappaw::drawImageBanded(p, QRectF(shadowAt, kShadowPicture), shadow_);
            if (wandOut()) nappaw::drawImageBanded(p, QRectF(wandRect()), wands_[static_cast<std::size_t>(wandTurn_)]);
            nappaw::drawImageBanded(p, QRectF(at_, size_), frames_[static_cast<std::size_t>(frame_)]);
            return;
        }
        p.drawImage(at_, frames_[static_cast<std::size_t>(frame_)]);
    }

private:
    // Out while the cat walks away from home; it waits at the far side for the cat.
    bool wandOut() const { return direction_ > 0; }
    QRect wandRect() const {
        return {QPoint(width() - 100 - kWandPicture.width(), height() - kWandPicture.height() - 14), kWandPicture};
    }

    void scheduleNext() {
        next_ += framePeriod_;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_ - Clock::now());
        timer_.start(std::max<int>(0, static_cast<int>(wait.count())));
    }

    void step() {
        if (mode_ == Mode::snow) {
            // The region the app's decor repaints: where each flake was and where it is now.
            std::vector<QRect> was;
            std::vector<QRect> now;
            for (Flake& flake : flakes_) {
                was.push_back(flake.rect());
                flake.y += flake.speed;
                flake.x += 0.3 * std::sin(flake.y / 40);
                if (flake.y > height()) flake.y = -kFlakePixels;
                now.push_back(flake.rect());
            }
            update(nappaw::festivalRepaintRegion(was, now));
            scheduleNext();
            return;
        }
        const QRect before(at_, size_);
        frame_ = (frame_ + 1) % kFrames;
        if (mode_ == Mode::chase) {
            // The wand's poll rides on every other frame's wake-up: no timer of its own.
            if (wandOut() && swayFrame_ % 2 == 0) (void)pointerState_.queryAhead(kWandReadingAgeSeconds);
            QRegion changed;
            if (wandOut()) changed += wandRect();
            const double phase = 2 * M_PI * ++swayFrame_ / kWandSwayFrames;
            wandTurn_ = static_cast<int>(std::lround((kWandTurns - 1) * (0.5 + 0.5 * std::sin(phase))));
            x_ += direction_ * kStepPixels;
            if (x_ > width() - size_.width() - 100 - kWandPicture.width() || x_ < 100) direction_ = -direction_;
            at_.setX(static_cast<int>(std::lround(x_)));
            if (wandOut()) changed += wandRect();
            update(changed | QRegion(before) | QRegion(QRect(at_, size_)));
            scheduleNext();
            return;
        }
        if (mode_ == Mode::walk) {
            x_ += direction_ * kStepPixels;
            if (x_ > width() - size_.width() - 100 || x_ < 100) direction_ = -direction_;
            at_.setX(static_cast<int>(std::lround(x_)));
        }
        update(QRegion(before) | QRegion(QRect(at_, size_)));
        scheduleNext();
    }

    void startMeasuring() {
        from_ = usage();
        fromAt_ = Clock::now();
        QTimer::singleShot(static_cast<int>(seconds_ * 1000), this, [this] { report(); });
    }

    void report() {
        const Usage to = usage();
        const double wall = std::chrono::duration<double>(Clock::now() - fromAt_).count();
        std::printf("%s cpu %.2f %% wake-ups %.1f /s over %.1f s\n", nameOf(mode_), 100 * (to.cpuSeconds - from_.cpuSeconds) / wall,
                    (to.switches - from_.switches) / wall, wall);
        std::fflush(stdout);
        QApplication::quit();
    }

    Mode mode_;
    double seconds_;
    QSize size_;
    std::vector<QImage> frames_;
    QImage flake_ = drawFlake();
    std::vector<QImage> wands_;
    QImage shadow_;
    // The app's own reader of the pointer, following the desktop's input as the app's does.
    static constexpr double kWandReadingAgeSeconds = 2.0 / 30;
    nappaw::QtRunLoop loop_;
    nappaw::X11GlobalPointerMonitor monitor_{loop_, {}, 0};
    nappaw::Subscription listening_ = monitor_.addMonitor([](const nappaw::GlobalPointerEvent&) {});
    nappaw::X11PointerState pointerState_;
    int wandTurn_ = 0;
    int swayFrame_ = 0;
    std::vector<Flake> flakes_;
    QTimer timer_;
    Clock::duration framePeriod_{};
    Clock::time_point next_;
    QPoint at_;
    double x_ = 100;
    double direction_ = 1;
    int frame_ = 0;
    Usage from_{};
    Clock::time_point fromAt_;
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Mode> mode = argc == 3 ? modeNamed(argv[1]) : std::nullopt;
    if (!mode) {
        std::fprintf(stderr, "usage: panel_floor walk|chase|loop|rest|snow SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    if (!(seconds > 0)) {
        std::fprintf(stderr, "panel_floor: SECONDS must be above zero\n");
        return 2;
    }
    // As the app does on X11: pictures go over the connection, not through shared memory.
    qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    // As the app's window system does: the connection's socket takes a frame whole.
    if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>())
        nappaw::X11PanelWindow::widenDrawingSendBuffer(x11->connection());
    FloorPanel panel(*mode, seconds);
    panel.show();
    panel.start();
    return app.exec();
}
