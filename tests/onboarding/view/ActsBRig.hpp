/*
 * Builds the surroundings in which a single onboarding piece can be made, shown and stepped by
 * hand. A test fills the pictures it needs and drives the model; show() then puts a piece on the
 * shared host, and advance() moves the loop's clock and lets Qt deliver what came of it. Exits,
 * cues, pushed settings and opened addresses land in vectors that the test reads back. The parts
 * hold references and pointers to one another, so construction runs from the loop up to the
 * widgets and teardown starts with the widgets.
 */
#pragma once
// The typing, sedentary, future and last acts' pieces and every footer offscreen: a model
// over a manual run loop with the exits recorded, the fake pointer, reduce-motion setting,
// movie backend and login item, memory suites under the real widget updates, plain
// coloured stand-ins for the bundle's pictures, and the footer's choices as the root view
// keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "ActPictureRig.hpp"
#include "base/Calendar.hpp"
#include "base/Defaults.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingFooter.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingFooterServices.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "platform/fake/FakeLoginItem.hpp"
#include "platform/fake/FakeMovieService.hpp"
#include "platform/fake/FakePointerState.hpp"
#include "platform/fake/FakeReduceMotionSetting.hpp"
#include "platform/fake/ManualRunLoop.hpp"
#include "support/QtWidgetTesting.hpp"
#include "wellness/AppGroupSuite.hpp"
#include "wellness/ReminderSettings.hpp"
#include "wellness/WidgetReloadCoordinator.hpp"
#include "wellness/WidgetSnapshot.hpp"
#include "wellness/WidgetTimelineCenter.hpp"

namespace nappaw::test {

// Reports itself as unavailable but still notes the kinds it is asked to reload, in call order and
// with repeats kept.
class ActsBCountingCenter final : public WidgetTimelineCenter {
public:
    bool available() const override { return false; }
    void reloadTimelines(std::string_view kind) override { reloads.emplace_back(kind); }
    std::vector<std::string> reloads;
};

// One flat colour makes a pixel test exact: a sample taken anywhere inside the drawn picture gives
// the same colour, however the picture was scaled.
inline QPixmap actsBSolid(QColor colour, int side = 64) {
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return pixmap;
}

// Field order matters here: movies takes loop, suites takes standard, reloads takes suites, loop
// and center, and widgets takes suites and reloads. Moving a field above one it takes would pass
// on an object not yet constructed. The callbacks capture the rig's address, which stays good
// because the rig can be neither copied nor moved.
struct ActsBRig {
    ManualRunLoop loop;
    FakePointerState pointer;
    FakeReduceMotionSetting reduceMotion;
    FakeMovieService movies{loop};
    FakeLoginItem login;
    MemoryDefaults standard;
    AppGroupSuite suites{standard, std::make_unique<MemoryDefaults>()};
    ActsBCountingCenter center;
    WidgetReloadCoordinator reloads{suites, loop, center};
    WidgetContext widgets{suites, Calendar::fixed("UTC"), reloads};
    OnboardingFooterServices footerServices;
    // Read each time a picture is asked for, so a test may fill it after the rig is built, as long
    // as that is before the piece asks.
    std::map<std::string, QPixmap> pictures;
    std::vector<std::string> cues;
    std::vector<std::string> exits;
    std::vector<ReminderSettings> pushes;
    std::vector<std::string> opened;
    std::unique_ptr<MacOnboardingRootModel> model;
    std::unique_ptr<OnboardingFooterModel> footer;
    std::unique_ptr<OnboardingViewContext> context;
    std::unique_ptr<QWidget> host;

    // The window size goes to the model alone; the host is 780 x 680 in any case. A rig made with
    // {719, 680} therefore tests the width the model was told, not the width of the widget around
    // the piece.
    explicit ActsBRig(Size windowSize = {780, 680}, bool replay = false) {
        // Set before the model is made, so wall-clock times start from the same value on each run.
        loop.setEpochMillis(1'766'000'000'000);
        model = std::make_unique<MacOnboardingRootModel>(MacOnboardingRootModel::Setup{
            .runLoop = loop,
            .forceReplay = replay,
            .windowSize = windowSize,
            .onBreakoutLaunch = [this] { exits.emplace_back("launch"); },
            .onDismissSkip = [this] { exits.emplace_back("skip"); },
            .playCue = [this](std::string_view cue, bool) { cues.emplace_back(cue); },
            .trackStep = nullptr,
            .pointer = &pointer,
            .applicationIsActive = [] { return true; },
        });
        // These fields are filled before the footer model is constructed from them further down.
        footerServices.loginItem = &login;
        footerServices.widgets = &widgets;
        footerServices.pushReminderSettings = [this](const ReminderSettings& s) { pushes.push_back(s); };
        footerServices.openURL = [this](const std::string& url) { opened.push_back(url); };
        footerServices.customPetSite = "https://lumaro.example";
        // A fixed answer keeps the language independent of the machine running the tests.
        footerServices.firstPreferredLanguage = [] { return std::string("zh-Hans-CN"); };
        footer = std::make_unique<OnboardingFooterModel>(*model, loop, footerServices);

        OnboardingViewServices services;
        services.runLoop = &loop;
        services.movies = &movies;
        services.clipFile = [](std::string_view, std::string_view) -> std::optional<std::filesystem::path> {
            return std::nullopt;  // every clip missing: segments end 0.6 s after their token
        };
        services.picture = [this](std::string_view name) {
            // find() rather than operator[], so asking for an unknown name adds no entry; the
            // answer is then a null pixmap.
            const auto it = pictures.find(std::string(name));
            return it == pictures.end() ? QPixmap() : it->second;
        };
        services.reduceMotion = &reduceMotion;
        services.pointer = &pointer;
        services.wallClockMillis = [this] { return loop.epochMillis(); };
        services.footer = &footerServices;
        context = std::make_unique<OnboardingViewContext>(OnboardingViewContext::make(*model, services));
        // A borrowed pointer, set apart from the services: the rig keeps the footer and must let
        // it outlive the context.
        context->footerModel = footer.get();
        host = std::make_unique<QWidget>();
        host->resize(780, 680);
    }

    // Children of the host go first, while the context, footer model and model they were built on
    // still exist. Naming the order here keeps it even if the fields are rearranged.
    ~ActsBRig() {
        host.reset();
        context.reset();
        footer.reset();
        model.reset();
    }

    const MacOnboardingRootModel::State& state() const { return model->state().value(); }

    // Builds a piece at `geometry` of the host (its own size when empty), shown.
    template <class Piece = QWidget>
    Piece& show(QWidget* (*maker)(OnboardingViewContext&, QWidget*), QRect geometry = {}) {
        QWidget* widget = maker(*context, host.get());
        auto* piece = dynamic_cast<Piece*>(widget);
        EXPECT_NE(piece, nullptr);
        // A default QRect counts as empty. The size is then the larger of hint and current size,
        // taken per dimension: an invalid hint of -1 x -1 beside a current 100 x 30 gives 100 x
        // 30.
        if (geometry.isEmpty()) geometry = QRect(QPoint(0, 0), widget->sizeHint().expandedTo(widget->size()));
        widget->setGeometry(geometry);
        // A child added to a parent that is already visible stays hidden until shown itself, so a
        // second piece on the same host needs this call.
        widget->show();
        host->show();
        QApplication::processEvents();
        return *piece;
    }

    // Loop timers run first, then Qt handles the updates they posted, so a picture taken
    // afterwards shows the new state.
    void advance(double seconds) {
        loop.advance(seconds);
        QApplication::processEvents();
    }
};

}  // namespace nappaw::test
