#pragma once
// The acts' own pieces of the onboarding window, as the stage and the root view place them.
// Each maker returns a widget parented to `parent` that follows the model's published
// state for as long as it lives; the stage rebuilds them when the act changes.
class QWidget;

namespace nappaw {

struct OnboardingViewContext;

// The middle of the stage, below the pet's line.
QWidget* makeUnboxPicture(OnboardingViewContext& context, QWidget* parent);       // box, then the opened clip
QWidget* makePetTestPicture(OnboardingViewContext& context, QWidget* parent);     // the pet square and its handlers
QWidget* makeWindowHangScene(OnboardingViewContext& context, QWidget* parent);    // the mock window and the cat
QWidget* makeTypingPicture(OnboardingViewContext& context, QWidget* parent);      // the keyboard clip
QWidget* makeSedentaryPicture(OnboardingViewContext& context, QWidget* parent);   // the sedentary clip
QWidget* makeFutureRow(OnboardingViewContext& context, QWidget* parent);          // clip, spoiler box, custom card

// The bottom of the card: the current act's footer (the last act's finish button with the
// cat sitting on it included).
QWidget* makeActFooter(OnboardingViewContext& context, QWidget* parent);

}  // namespace nappaw
