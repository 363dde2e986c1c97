#pragma once
// The onboarding window's content: the rounded paper card with its backdrop, the top bar
// (act title, back, step counter, skip), the stage of the current act and its footer. It
// owns the model of the acts for as long as the window lives, starts the model when it
// first shows and stops its timers when it hides.
// Main actor only.
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "base/Geometry.hpp"
#include "base/Published.hpp"
#include "onboarding/OnboardingAct.hpp"
#include "onboarding/view/OnboardingActStage.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"

class QLabel;
class QVBoxLayout;

namespace nappaw {

class MacOnboardingRootModel;
class OnboardingFooterModel;

// A plain text button of the top bar: text in a font and colour, on an optional capsule.
class OnboardingTopBarButton final : public QAbstractButton {
public:
    OnboardingTopBarButton(const QString& text, const QColor& textColour, std::optional<QColor> capsule,
                           QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor textColour_;
    std::optional<QColor> capsule_;
};

struct MacOnboardingRootSetup {
    bool forceReplay = false;
    Size windowSize{780, 680};
    // The window controller's exits; either may close the window.
    std::function<void()> onBreakoutLaunch;
    std::function<void()> onDismissSkip;
};

class MacOnboardingRootView final : public QWidget {
public:
    static constexpr double kCornerRadius = 36;
    static constexpr int kColumnInset = 26;
    static constexpr const char* kBackdropName = "Diz77PaperBG";

    MacOnboardingRootView(const OnboardingViewServices& services, MacOnboardingRootSetup setup,
                          OnboardingPieceMakers makers = OnboardingPieceMakers::acts(), QWidget* parent = nullptr);
    ~MacOnboardingRootView() override;

    MacOnboardingRootModel& model() { return *model_; }
    OnboardingViewContext& context() { return *context_; }
    OnboardingActStage* stage() const { return stage_; }
    QWidget* footer() const { return footer_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* stepLabel() const { return step_; }
    OnboardingTopBarButton* backButton() const { return back_; }
    OnboardingTopBarButton* skipButton() const { return skip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stateChanged();
    void rebuildFooter();

    std::unique_ptr<MacOnboardingRootModel> model_;
    std::unique_ptr<OnboardingFooterModel> footerModel_;
    std::unique_ptr<OnboardingViewContext> context_;
    OnboardingPieceMakers makers_;
    QPixmap backdrop_;
    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* step_ = nullptr;
    OnboardingTopBarButton* back_ = nullptr;
    OnboardingTopBarButton* skip_ = nullptr;
    QWidget* backGap_ = nullptr;
    OnboardingActStage* stage_ = nullptr;
    QPointer<QWidget> footer_;
    OnboardingAct footerAct_ = OnboardingAct::unbox;
    bool appeared_ = false;
    Subscription state_;
};

}  // namespace nappaw
