/*
 * Sets up what a view test needs to draw the festival scene and read its pixels back. A test calls
 * startOn for a fresh loop, overlay and clock on a chosen date, then makes FestivalLayerHost
 * widgets from services built on that overlay and clock and on pictures(). Those widgets must be
 * gone before the next startOn, which is what dropViews is for. The window list and the motion
 * setting outlive startOn and keep whatever the test put in them.
 */
#pragma once
// A festival overlay on a virtual-time loop and a fake window list, in a UTC calendar, with
// solid-coloured stand-in pictures so a render shows which picture landed where.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "base/Calendar.hpp"
#include "festivals/FestivalClock.hpp"
#include "festivals/MacFestivalOverlayState.hpp"
#include "festivals/view/MacFestivalDecor.hpp"
#include "festivals/view/MacFestivalLayers.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/FakeWindowList.hpp"
#include "platform/fake/ManualRunLoop.hpp"

namespace nappaw::testing {

// Noon UTC is half a day clear of midnight on both sides, so the date cannot slip to a
// neighbouring day.
inline std::int64_t festivalDay(int year, int month, int day) {
    static const Calendar calendar = Calendar::fixed("UTC0");
    return calendar.epochMillisOf({year, month, day, 12, 0, 0, 1});
}

// Each picture one solid colour of its own.
inline const std::map<std::string, QColor>& festivalArtColours() {
    static const std::map<std::string, QColor> colours{
        {"MacPropXmasTree", QColor(20, 120, 40)},       {"MacPropXmasGiftClosed", QColor(200, 30, 30)},
        {"MacPropXmasGiftOpen", QColor(230, 120, 10)},  {"MacPropCnyGiftOpen", QColor(160, 0, 90)},
        {"MacPropCnyTangerine", QColor(250, 140, 0)},   {"MacPropXmasSnowLedge", QColor(90, 160, 250)},
        {"MacPropXmasStocking", QColor(120, 20, 160)},  {"MacPropCnyLantern", QColor(180, 10, 10)},
        {"FestivalTeaserXmas", QColor(10, 90, 60)},     {"FestivalTeaserCny", QColor(170, 20, 20)},
    };
    return colours;
}

// A widget that shows one layer of the festival scene over its own size, the way the
// playground's root view paints them inside its scene.
class FestivalLayerHost final : public QWidget {
public:
    enum class Layer { behind, inFront };
    // The callback writes to asked, which is declared before scene_ and so is built before it and
    // destroyed after it.
    FestivalLayerHost(MacFestivalLayerServices services, Layer layer, QWidget* parent)
        : QWidget(parent), layer_(layer), scene_(std::move(services), [this](const QRegion& region) {
              asked += region;
              update(region);
          }) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        scene_.setCanvas(QSizeF(size()));
    }

    const MacFestivalScene& scene() const { return scene_; }
    // What the scene asked to repaint since the test last cleared it.
    QRegion asked;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (layer_ == Layer::behind)
            scene_.paintBehind(painter);
        else
            scene_.paintInFront(painter);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        scene_.setCanvas(QSizeF(size()));
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        scene_.setCanvas(QSizeF(size()));
        // The behind host alone reports being shown or hidden; a foreground host never tells its
        // scene that it is visible.
        if (layer_ == Layer::behind) scene_.setShown(true);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        if (layer_ == Layer::behind) scene_.setShown(false);
    }

private:
    Layer layer_;
    MacFestivalScene scene_;
};

// Members are destroyed in reverse order, so the clock goes first, then the overlay, and the loop
// last.
struct FestivalViewTest : ::testing::Test {
    std::unique_ptr<ManualRunLoop> loop;
    FakeWindowList windows;
    FakeReduceMotionSetting reduceMotion;
    std::unique_ptr<MacFestivalOverlayState> overlay;
    std::unique_ptr<FestivalClock> clock;
    std::map<std::string, QImage, std::less<>> art;

    FestivalViewTest() {
        for (const auto& [name, colour] : festivalArtColours()) {
            QImage image(40, 40, QImage::Format_ARGB32);
            image.fill(colour);
            art.emplace(name, image);
        }
    }

    // Views over the overlay go before it does.
    virtual void dropViews() {}

    // Takes the old setup down from the outside in: views, clock, overlay, and then the loop,
    // which the assignment frees once nothing built on it remains. A test may call this again for
    // another date, but must then build its views anew.
    void startOn(std::int64_t epochMillis, Point canvasOrigin = {}) {
        dropViews();
        clock.reset();
        overlay.reset();
        loop = std::make_unique<ManualRunLoop>(1000.0, epochMillis);
        MacFestivalOverlayServices services;
        services.loop = loop.get();
        services.calendar = Calendar::fixed("UTC0");
        services.windows = &windows;
        services.ownPID = 1;
        overlay = std::make_unique<MacFestivalOverlayState>(services);
        overlay->setCanvasOrigin(canvasOrigin);
        clock = std::make_unique<FestivalClock>(*loop, *overlay, reduceMotion);
    }

    FestivalPictureLookup pictures() {
        // The pointers lead into art and the lookup holds this, so both last only as long as the
        // fixture. An unknown name gives null.
        return [this](std::string_view name) -> const QImage* {
            const auto it = art.find(name);
            return it == art.end() ? nullptr : &it->second;
        };
    }
};

// PID 500 differs from the ownPID of 1 set in startOn, so the window is not taken for the
// overlay's own.
inline DesktopWindow festivalWindow(Rect bounds, DesktopWindowId id) {
    DesktopWindow window;
    window.id = id;
    window.ownerPID = 500;
    window.bounds = bounds;
    return window;
}

}  // namespace nappaw::testing
