/*
 * Shows one clip at the top of a fixed-size widget and plays it through once for each new choice
 * in the model's state. The state observer compares token and clip name with the last ones shown
 * and hands changes to the clip view, which does the loading and timing. Nothing flows back to the
 * model: the clip gets no done callback.
 */
#include <QWidget>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"

namespace nappaw {

namespace {

constexpr int kSedentaryClipSide = 200;
constexpr int kSedentarySpaceBelow = 4;
constexpr float kSedentaryClipRate = 1.25F;

// The sedentary question's pet: the clip of the interval chosen last, restarted by each choice.
class SedentaryPicture final : public QWidget {
public:
    SedentaryPicture(OnboardingViewContext& context, QWidget* parent) : QWidget(parent), model_(context.model) {
        setObjectName(QStringLiteral("sedentaryPicture"));
        setAttribute(Qt::WA_NoSystemBackground);
        // The widget is 200 by 204: the clip takes the top square and the 4 below it stay empty.
        setFixedSize(kSedentaryClipSide, kSedentaryClipSide + kSedentarySpaceBelow);
        clip_ = new OnboardingVideoLayerView(context, this);
        clip_->setObjectName(QStringLiteral("sedentaryClip"));
        clip_->setGeometry(0, 0, kSedentaryClipSide, kSedentaryClipSide);
        watch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) {
            // State notices for other fields stop here. A new name under the old token passes, but
            // the clip view then only loads that file; it starts playing when a token differs from
            // its last one.
            if (state.sitPlayToken == shownToken_ && state.sitClip == shownClip_) return;
            shownToken_ = state.sitPlayToken;
            shownClip_ = state.sitClip;
            clip_->apply(OnboardingClipValue{.resourceName = state.sitClip,
                                             .fileExtension = "mov",
                                             .loop = false,
                                             .playbackRate = kSedentaryClipRate,
                                             .segmentStart = std::nullopt,
                                             .segmentEnd = std::nullopt,
                                             .playToken = state.sitPlayToken,
                                             .onSegmentDone = {}});
        });
    }
    ~SedentaryPicture() override { watch_.reset(); }

private:
    MacOnboardingRootModel& model_;
    OnboardingVideoLayerView* clip_ = nullptr;
    int shownToken_ = -1;
    std::string shownClip_;
    Subscription watch_;
};

}  // namespace

QWidget* makeSedentaryPicture(OnboardingViewContext& context, QWidget* parent) {
    return new SedentaryPicture(context, parent);
}

}  // namespace nappaw
