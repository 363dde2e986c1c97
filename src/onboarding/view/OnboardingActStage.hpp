#pragma once
// The middle of the onboarding card: the pet's line and, below it, the current act's
// picture, with the spacing of each act. The pictures come from a table of makers, so the
// stage can be shown with stand-ins; the root view hands it the acts' own makers.
// Main actor only.
#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "base/Published.hpp"
#include "onboarding/OnboardingAct.hpp"

class QLabel;
class QVBoxLayout;

namespace nappaw {

struct OnboardingViewContext;

// Makes one piece of the window, parented to the given widget.
using OnboardingPieceMaker = std::function<QWidget*(OnboardingViewContext&, QWidget*)>;

// The acts' pieces. A missing maker leaves its place empty.
struct OnboardingPieceMakers {
    OnboardingPieceMaker unboxPicture;
    OnboardingPieceMaker petTestPicture;
    OnboardingPieceMaker windowHangScene;
    OnboardingPieceMaker typingPicture;
    OnboardingPieceMaker sedentaryPicture;
    OnboardingPieceMaker futureRow;
    OnboardingPieceMaker footer;

    // The acts' own makers.
    static OnboardingPieceMakers acts();
};

// How one act's stage is arranged (lengths in points).
struct OnboardingStageLayout {
    double spacing = 8;       // between the line and the picture
    double topMinimum = 12;   // least space above the line
    std::optional<double> bottomMinimum;  // least space below the picture; none: the picture takes the rest
    bool hasPicture = true;
    bool pictureTakesRest = false;
    friend bool operator==(const OnboardingStageLayout&, const OnboardingStageLayout&) = default;
};
OnboardingStageLayout onboardingStageLayout(OnboardingAct act);

class OnboardingActStage final : public QWidget {
public:
    OnboardingActStage(OnboardingViewContext& context, OnboardingPieceMakers makers, QWidget* parent = nullptr);
    ~OnboardingActStage() override;

    // What is on the stage now.
    OnboardingAct shownAct() const { return shownAct_; }
    QLabel* lineLabel() const { return line_; }
    QWidget* picture() const { return picture_; }

private:
    void stateChanged();
    void rebuild(OnboardingAct act);

    OnboardingViewContext& context_;
    OnboardingPieceMakers makers_;
    QVBoxLayout* layout_ = nullptr;
    QLabel* line_ = nullptr;
    QPointer<QWidget> picture_;
    OnboardingAct shownAct_ = OnboardingAct::unbox;
    Subscription state_;
};

}  // namespace nappaw
