#pragma once
// The footer card under the onboarding's stage (makeActFooter) and, in the last act, the
// pet seated on its finish button. The card follows the model's act: its content is built
// afresh when the act changes and updated in place otherwise. Main actor only.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "base/Published.hpp"
#include "base/RunLoop.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingFooter.hpp"

class QGraphicsOpacityEffect;
class QLineEdit;
class QVBoxLayout;

namespace nappaw {

class OnboardingVideoLayerView;
struct OnboardingViewContext;

// The pet drawn over the finish button: its clip (or the scruff picture while it is
// carried), see-through and click-through while Super or the toggle holds, dragged by the
// scruff. Placed by the footer; never laid out.
class OnboardingSeatedPet final : public QWidget {
public:
    OnboardingSeatedPet(OnboardingViewContext& context, QWidget* parent);
    ~OnboardingSeatedPet() override;

    double opacity() const;
    bool showsScruff() const;
    // Where the pet sits relative to the middle of the footer card.
    QPointF offset() const;
    OnboardingVideoLayerView& clip() const { return *clip_; }

    // Called after every change of the pet's state (the footer places it again).
    std::function<void()> onMoved_;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void sync(const MacOnboardingRootModel::State& state);
    void fadeTick();

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    QPixmap scruff_;
    OnboardingVideoLayerView* clip_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    int clipToken_ = 0;
    double fadeFrom_ = 1;
    double fadeTo_ = 1;
    double fadeStart_ = 0;
    TimerHandle fadeFrames_;
    std::optional<QPointF> pressAt_;
    bool dragging_ = false;
    Subscription watch_;
};

class OnboardingActFooterView final : public QWidget {
public:
    OnboardingActFooterView(OnboardingViewContext& context, QWidget* parent);
    ~OnboardingActFooterView() override;

    OnboardingFooterModel& footerModel() const { return *footer_; }
    // The seated pet of the last act, else null.
    OnboardingSeatedPet* seatedPet() const { return seatedPet_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sync(const MacOnboardingRootModel::State& state);
    void build(OnboardingAct act);
    void placeSeatedPet();

    OnboardingViewContext& context_;
    MacOnboardingRootModel& model_;
    std::unique_ptr<OnboardingFooterModel> ownFooter_;
    OnboardingFooterModel* footer_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<OnboardingSeatedPet> seatedPet_;
    QPointer<QWidget> mainButton_;
    QPointer<QLineEdit> typingField_;
    OnboardingAct builtAct_ = OnboardingAct::unbox;
    std::vector<std::function<void(const MacOnboardingRootModel::State&)>> updaters_;
    Subscription watch_;
    Subscription footerWatch_;
};

}  // namespace nappaw
