/*
 * Stacks one act's line of text and its picture between spacers, and swaps them as the root
 * model's state moves on. A change of act leads to rebuild, which takes its measures from
 * onboardingStageLayout and its picture from the maker that makerFor picks; any other change can
 * at most replace the line's text. The label lives as long as the stage, while each picture lasts
 * for one act.
 */
#include "onboarding/view/OnboardingActStage.hpp"

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// The stack's spacing where the act names none.
constexpr double kDefaultSpacing = 8;
// The line's inset from the stage's sides.
constexpr int kLineInset = 20;

// Returns a reference, so the empty maker is static. An empty result means that the act has no
// picture, and the caller must test for it before calling.
const OnboardingPieceMaker& makerFor(const OnboardingPieceMakers& makers, OnboardingAct act) {
    static const OnboardingPieceMaker none;
    switch (act) {
        case OnboardingAct::unbox: return makers.unboxPicture;
        case OnboardingAct::petTest: return makers.petTestPicture;
        case OnboardingAct::windowHang: return makers.windowHangScene;
        case OnboardingAct::typing: return makers.typingPicture;
        case OnboardingAct::sedentaryQA: return makers.sedentaryPicture;
        case OnboardingAct::futureAndCustom: return makers.futureRow;
        case OnboardingAct::sitOnButton: return none;
    }
    return none;
}

}  // namespace

// The full set of makers. The stage itself uses only the pictures; the footer's maker is never
// picked by makerFor.
OnboardingPieceMakers OnboardingPieceMakers::acts() {
    return OnboardingPieceMakers{
        .unboxPicture = makeUnboxPicture,
        .petTestPicture = makePetTestPicture,
        .windowHangScene = makeWindowHangScene,
        .typingPicture = makeTypingPicture,
        .sedentaryPicture = makeSedentaryPicture,
        .futureRow = makeFutureRow,
        .footer = makeActFooter,
    };
}

// The values are, in order, the spacing, the least room above the line, the least room below the
// picture, whether there is a picture, and whether it takes all the remaining height.
OnboardingStageLayout onboardingStageLayout(OnboardingAct act) {
    switch (act) {
        case OnboardingAct::unbox: return {12, 12, 6};
        case OnboardingAct::petTest: return {8, 12, 4};
        // No bottom spacer here: the picture itself stretches down to the stage's lower edge.
        case OnboardingAct::windowHang: return {4, 14, std::nullopt, true, true};
        case OnboardingAct::typing: return {10, 12, 4};
        case OnboardingAct::sedentaryQA: return {14, 14, 10};
        case OnboardingAct::futureAndCustom: return {14, 12, 8};
        case OnboardingAct::sitOnButton: return {kDefaultSpacing, 16, 16, false};
    }
    return {};
}

OnboardingActStage::OnboardingActStage(OnboardingViewContext& context, OnboardingPieceMakers makers, QWidget* parent)
    : QWidget(parent), context_(context), makers_(std::move(makers)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);

    line_ = new QLabel(this);
    line_->setWordWrap(true);
    line_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    line_->setContentsMargins(kLineInset, 0, kLineInset, 0);
    line_->setFont(onboardingFont(OnboardingFonts::line));
    QPalette palette = line_->palette();
    palette.setColor(QPalette::WindowText, onboardingColor(OnboardingInk::ink));
    line_->setPalette(palette);
    // Keeps the label from reading anything in the text as markup.
    line_->setTextFormat(Qt::PlainText);
    // The line is raised above the picture, so without this it would swallow clicks meant for a
    // picture reaching under it.
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    // Builds before subscribing, so stateChanged already has a shown act to compare with.
    rebuild(context_.model.state().value().act);
    state_ = context_.model.state().subscribe([this](const MacOnboardingRootModel::State&) { stateChanged(); });
}

OnboardingActStage::~OnboardingActStage() { state_.reset(); }

// A rebuild sets the line's text itself, so the text is compared only when the act stays the same.
// An equal text is left alone, which spares a new layout.
void OnboardingActStage::stateChanged() {
    const auto& state = context_.model.state().value();
    if (state.act != shownAct_) {
        rebuild(state.act);
    } else if (const QString text = paperText(state.lineText); line_->text() != text) {
        line_->setText(text);
    }
}

void OnboardingActStage::rebuild(OnboardingAct act) {
    shownAct_ = act;
    // The old picture may be the one whose handler changed the act: it goes after this turn.
    if (picture_) {
        layout_->removeWidget(picture_);
        picture_->hide();
        picture_->deleteLater();
        picture_ = nullptr;
    }
    while (layout_->count() > 0) {
        // takeAt hands the item to the caller, so it has to be deleted here or it would leak.
        QLayoutItem* item = layout_->takeAt(0);
        delete item;  // spacers; the line and picture widgets stay alive
    }

    const OnboardingStageLayout arrangement = onboardingStageLayout(act);
    const int spacing = static_cast<int>(arrangement.spacing);
    layout_->setSpacing(spacing);
    // Qt puts no spacing next to a spacer, so the spacers carry it.
    layout_->addSpacerItem(new QSpacerItem(0, static_cast<int>(arrangement.topMinimum) + spacing, QSizePolicy::Minimum,
                                           arrangement.pictureTakesRest ? QSizePolicy::Fixed : QSizePolicy::Expanding));
    line_->setText(paperText(context_.model.state().value().lineText));
    layout_->addWidget(line_);

    if (arrangement.hasPicture) {
        // The picture may stay null, either because the act has no maker or because the maker
        // returned none; the stage then shows just the line.
        if (const auto& make = makerFor(makers_, act)) picture_ = make(context_, this);
        if (picture_) {
            if (arrangement.pictureTakesRest) {
                picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                layout_->addWidget(picture_, 1);
            } else {
                // Aligned and without stretch, the picture keeps its own preferred size and is
                // centred sideways.
                layout_->addWidget(picture_, 0, Qt::AlignHCenter);
            }
            picture_->show();
        }
    }
    if (arrangement.bottomMinimum) {
        layout_->addSpacerItem(new QSpacerItem(0, static_cast<int>(*arrangement.bottomMinimum) + spacing,
                                               QSizePolicy::Minimum, QSizePolicy::Expanding));
    }
    // The line stays readable above a picture that reaches up to it.
    line_->raise();
    // Applies the new arrangement at once, without waiting for the event loop.
    layout_->activate();
}

}  // namespace nappaw
