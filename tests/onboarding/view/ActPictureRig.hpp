/*
 * Lets a test put one act picture on a host widget, send it input and inspect what it paints, all
 * without a real pointer, movie player or clock. The rig wires the fakes into a root model and a
 * view context; show() builds a picture from that context, and advance() moves the shared clock
 * and then lets Qt react. The free functions work on any widget: the act… helpers send mouse
 * events, render() takes a picture and paintedPixels() measures it.
 */
#pragma once
// The first three acts' pictures offscreen: a model over a manual run loop, the fake
// pointer, reduce-motion setting and movie backend, a painted sealed box, and mouse events
// sent straight to the picture under test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"

namespace nappaw::test {

// A stand-in for the bundle's sealed box: a brown square, so renders can find it.
inline QPixmap actPaintedBox() {
    // Opaque and unlike the white that render() paints behind a widget, so each of its pixels
    // counts as painted.
    QPixmap box(200, 190);
    box.fill(QColor(160, 110, 60));
    return box;
}

// The callbacks below capture this, so the rig has to stay where it was built; its destructor and
// unique_ptr members rule out both copying and moving.
struct ActPictureRig {
    ManualRunLoop loop;
    FakePointerState pointer;
    FakeReduceMotionSetting reduceMotion;
    FakeMovieService movies{loop};
    // Empty at first, so no clip is found until a test adds one. It is consulted at each request,
    // like the two flags below, and can be changed after construction.
    std::set<std::string> presentClips;  // "name.ext" the bundle holds
    bool appActive = true;
    bool hasBoxPicture = true;
    std::vector<std::string> cues;
    std::unique_ptr<MacOnboardingRootModel> model;
    std::unique_ptr<OnboardingViewContext> context;
    std::unique_ptr<QWidget> host;

    // The window size goes to the model only; the host widget keeps its own 720 × 520.
    explicit ActPictureRig(Size windowSize = {780, 680}) {
        model = std::make_unique<MacOnboardingRootModel>(MacOnboardingRootModel::Setup{
            .runLoop = loop,
            .forceReplay = false,
            .windowSize = windowSize,
            .onBreakoutLaunch = nullptr,
            .onDismissSkip = nullptr,
            .playCue = [this](std::string_view cue, bool) { cues.emplace_back(cue); },
            .trackStep = nullptr,
            .pointer = &pointer,
            .applicationIsActive = [this] { return appActive; },
        });
        OnboardingViewServices services;
        services.runLoop = &loop;
        services.movies = &movies;
        // Answers from the set alone and never touches the disk: "a" with "mov" gives
        // /bundle/a.mov when "a.mov" is listed, otherwise nullopt.
        services.clipFile = [this](std::string_view name,
                                   std::string_view ext) -> std::optional<std::filesystem::path> {
            const std::string file = std::string(name) + "." + std::string(ext);
            if (!presentClips.contains(file)) return std::nullopt;
            return std::filesystem::path("/bundle") / file;
        };
        services.picture = [this](std::string_view name) {
            return hasBoxPicture && name == "MacPropBoxSealed" ? actPaintedBox() : QPixmap();
        };
        services.reduceMotion = &reduceMotion;
        services.pointer = &pointer;
        // The same clock as the run loop, so advance() moves timers and wall time together.
        services.wallClockMillis = [this] { return loop.epochMillis(); };
        context = std::make_unique<OnboardingViewContext>(OnboardingViewContext::make(*model, services));
        host = std::make_unique<QWidget>();
        host->resize(720, 520);
    }

    ~ActPictureRig() {
        // Pictures go first, as children of the host, because they use the context; the context in
        // turn was made from the model.
        host.reset();
        context.reset();
        model.reset();
    }

    const MacOnboardingRootModel::State& state() const { return model->state().value(); }

    // Builds a picture filling the host, shown.
    template <class Picture>
    Picture& show(QWidget* (*maker)(OnboardingViewContext&, QWidget*)) {
        // The host becomes the parent and owns the picture; the returned reference lasts only as
        // long as the host keeps it.
        QWidget* widget = maker(*context, host.get());
        auto* picture = dynamic_cast<Picture*>(widget);
        EXPECT_NE(picture, nullptr);
        widget->setGeometry(host->rect());
        host->show();
        QApplication::processEvents();
        return *picture;
    }

    void advance(double seconds) {
        // The loop runs first, so that repaints and other events caused by its timers are handled
        // before the test looks.
        loop.advance(seconds);
        QApplication::processEvents();
    }
};

// Mouse events at widget coordinates, sent straight to the widget.
inline void actSendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    // button is the one that caused the event, buttons those held after it: a press has left in
    // both, a drag only in buttons, a release only in button. sendEvent() returns after the widget
    // has handled the event.
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}
inline void actPress(QWidget& widget, QPointF at) {
    actSendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
inline void actDragTo(QWidget& widget, QPointF at) {
    actSendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
inline void actRelease(QWidget& widget, QPointF at) {
    actSendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}
// With no button held, Qt passes a move only to a widget that has mouse tracking on.
inline void actHover(QWidget& widget, QPointF at) {
    actSendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
inline void actClick(QWidget& widget, QPointF at) {
    actPress(widget, at);
    actRelease(widget, at);
}

// How many pixels of a rectangle of the render differ from the first pixel of the render
// (the empty background).
inline int paintedPixels(const QImage& image, const QRect& rect) {
    const QRgb background = image.pixel(0, 0);
    int count = 0;
    // Parts of the rectangle outside the image are ignored; with no overlap the count is 0.
    const QRect inside = rect & image.rect();
    // QRect's bottom() and right() are the last pixels inside, hence <=: a width of 700 from x =
    // 20 ends at 719.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != background) ++count;
    return count;
}

// The widget painted on white.
inline QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and parts the widget leaves transparent must show a
    // known colour.
    image.fill(Qt::white);
    widget.render(&image);
    return image;
}

}  // namespace nappaw::test
