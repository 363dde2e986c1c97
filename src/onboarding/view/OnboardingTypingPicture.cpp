/*
 * Plays the part of one keyboard movie that the model's state names, then reports back so the
 * model can go on. A new typing token reaches the clip view through sync(); when the segment's
 * time is up, the view's callback schedules typingStrokeDone() on the run loop. Whatever token the
 * model publishes next comes in through the same observer.
 */
#include <QWidget>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"

namespace nappaw {

namespace {

constexpr int kKeyboardSide = 250;
constexpr float kKeyboardRate = 1.7F;

// The keyboard clip: one stroke segment per change of the footer's field. Takes no clicks.
class TypingPicture final : public QWidget {
public:
    TypingPicture(OnboardingViewContext& context, QWidget* parent)
        : QWidget(parent), model_(context.model), runLoop_(context.runLoop) {
        setObjectName(QStringLiteral("typingPicture"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFixedSize(kKeyboardSide, kKeyboardSide);
        clip_ = new OnboardingVideoLayerView(context, this);
        clip_->setObjectName(QStringLiteral("typingClip"));
        clip_->setGeometry(0, 0, kKeyboardSide, kKeyboardSide);
        watch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
    }
    ~TypingPicture() override { watch_.reset(); }

private:
    void sync(const MacOnboardingRootModel::State& state) {
        // Only the token counts: new segment bounds under an old token are not shown. It is stored
        // before apply(), so a notice arriving meanwhile with the same token ends here.
        if (state.typingPlayToken == shownToken_) return;
        shownToken_ = state.typingPlayToken;
        // At this rate a segment from 1.0 to 1.34 s plays for 0.34 / 1.7 = 0.2 s. One of 0.17 s
        // would come to 0.1 s and is raised to the view's minimum of 0.14 s.
        clip_->apply(OnboardingClipValue{
            .resourceName = "riz77i_k1",
            .fileExtension = "mov",
            .loop = false,
            .playbackRate = kKeyboardRate,
            .segmentStart = state.typingSegStart,
            .segmentEnd = state.typingSegEnd,
            .playToken = state.typingPlayToken,
            // The next queued stroke starts from the model on a later turn, never inside
            // the player's own callback.
            .onSegmentDone = [this] { strokeDone_ = runLoop_.schedule(0, [this] { model_.typingStrokeDone(); }); },
        });
    }

    MacOnboardingRootModel& model_;
    RunLoop& runLoop_;
    OnboardingVideoLayerView* clip_ = nullptr;
    int shownToken_ = -1;
    TimerHandle strokeDone_;
    Subscription watch_;
};

}  // namespace

QWidget* makeTypingPicture(OnboardingViewContext& context, QWidget* parent) {
    return new TypingPicture(context, parent);
}

}  // namespace nappaw
