/*
 * Draws the onboarding card and keeps its top bar, stage and footer in step with the model it
 * owns. Clicks on back and skip go to the model; its state changes come back through one
 * subscription to stateChanged, which refreshes the labels and replaces the footer when the act
 * changes. Show and hide events are reduced by appeared_ to matched start and stop calls on the
 * model. Construction runs from model to context to widgets, and destruction runs the other way,
 * because the widgets use the objects made before them.
 */
#include "onboarding/view/MacOnboardingRootView.hpp"

#include <algorithm>

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/OnboardingFooter.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// The back button's insets around its text.
constexpr double kBackPadX = 10;
constexpr double kBackPadY = 4;
// The top bar's gap between its items.
constexpr int kBarSpacing = 8;

QLabel* makeLabel(const QString& text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(onboardingFont(font));
    // Left to itself, QLabel guesses the format and would render text that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, onboardingColor(colour));
    label->setPalette(palette);
    return label;
}

QString stepText(int step) { return QStringLiteral("%1 / %2").arg(step).arg(kOnboardingStepCount); }

}  // namespace

// ---------------------------------------------------------------------------------------

OnboardingTopBarButton::OnboardingTopBarButton(const QString& text, const QColor& textColour,
                                               std::optional<QColor> capsule, QWidget* parent)
    : QAbstractButton(parent), textColour_(textColour), capsule_(capsule) {
    setText(text);
    setFont(onboardingFont(OnboardingFonts::topButton));
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingTopBarButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double padX = capsule_ ? kBackPadX : 0;
    const double padY = capsule_ ? kBackPadY : 0;
    // toSize rounds to the nearest pixel and may round down, so one pixel is added to keep the
    // text whole: a capsule button with text 40.4 wide needs 60.4, which rounds to 60 and becomes
    // 61.
    return QSizeF(metrics.horizontalAdvance(text()) + 2 * padX, metrics.height() + 2 * padY).toSize() + QSize(1, 1);
}

void OnboardingTopBarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (capsule_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*capsule_);
        // A radius of half the height turns both ends into half circles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    QColor colour = textColour_;
    // Dimmed to 60 % of its own opacity while pressed; the change is made on a copy, so the stored
    // colour stays as it was.
    if (isDown()) colour.setAlphaF(colour.alphaF() * 0.6f);
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------

MacOnboardingRootView::MacOnboardingRootView(const OnboardingViewServices& services, MacOnboardingRootSetup setup,
                                             OnboardingPieceMakers makers, QWidget* parent)
    : QWidget(parent), makers_(std::move(makers)) {
    // services.runLoop must be set, as it is dereferenced here. The two exit handlers are moved
    // out of setup, so from here on only its plain values may be read.
    model_ = std::make_unique<MacOnboardingRootModel>(MacOnboardingRootModel::Setup{
        .runLoop = *services.runLoop,
        .forceReplay = setup.forceReplay,
        .windowSize = setup.windowSize,
        .onBreakoutLaunch = std::move(setup.onBreakoutLaunch),
        .onDismissSkip = std::move(setup.onDismissSkip),
        .playCue = services.playCue,
        .trackStep = services.trackStep,
        .pointer = services.pointer,
        .applicationIsActive = services.applicationIsActive,
    });
    context_ = std::make_unique<OnboardingViewContext>(OnboardingViewContext::make(*model_, services));
    // The footer model is optional. Its address goes into the context before the stage and the
    // footer are built, since both are given that context.
    if (services.footer) {
        footerModel_ = std::make_unique<OnboardingFooterModel>(*model_, *services.runLoop, *services.footer);
        context_->footerModel = footerModel_.get();
    }
    backdrop_ = context_->pictureNamed(kBackdropName);

    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(QSizeF(setup.windowSize.width, setup.windowSize.height).toSize());

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(kColumnInset, kColumnInset, kColumnInset, kColumnInset);
    column_->setSpacing(0);

    // Top bar.
    // Qt puts no spacing next to a spacer item, so the fixed gaps include the bar's own.
    auto* bar = new QHBoxLayout();
    bar->setSpacing(kBarSpacing);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* dot = makeLabel(QStringLiteral("●"), OnboardingFonts::titleDot, OnboardingInk::ink, this);
    title_ = makeLabel(paperText(model_->actTitle()), OnboardingFonts::actTitle, OnboardingInk::ink, this);
    titleRow->addWidget(dot, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    bar->addLayout(titleRow);
    // Takes up the free width, which holds the title at the left and the other items at the right.
    bar->addStretch(1);
    back_ = new OnboardingTopBarButton(QStringLiteral("‹ 上一幕"), onboardingColor(OnboardingInk::ink),
                                       onboardingColor(OnboardingInk::paper), this);
    back_->setFont(onboardingFont(OnboardingFonts::topButton));
    bar->addWidget(back_, 0, Qt::AlignVCenter);
    // 8 pt right of the back button: an empty item between two of the bar's gaps.
    backGap_ = new QWidget(this);
    // With a bar spacing of 8 this item is 0 wide and leaves 8 + 0 + 8 = 16 between the back
    // button and the step text. A spacing above 8 would make the width negative.
    backGap_->setFixedSize(8 - kBarSpacing, 1);
    bar->addWidget(backGap_);
    step_ = makeLabel(stepText(model_->stepNumber()), OnboardingFonts::topButton, OnboardingInk::mutedBrown, this);
    bar->addWidget(step_, 0, Qt::AlignVCenter);
    // 18 in all between the step text and skip.
    bar->addSpacing(kBarSpacing + 10);
    skip_ = new OnboardingTopBarButton(QStringLiteral("跳过"), onboardingColor(OnboardingInk::mutedBrown), std::nullopt,
                                       this);
    bar->addWidget(skip_, 0, Qt::AlignVCenter);
    column_->addLayout(bar);

    stage_ = new OnboardingActStage(*context_, makers_, this);
    column_->addWidget(stage_, 1);

    // This first call also sets footerAct_, so the stateChanged call below finds the act unchanged
    // and does not build a second footer.
    rebuildFooter();

    // A button's handler may close the window: the model's exits are the last thing it does.
    connect(back_, &QAbstractButton::clicked, this, [this] { model_->goBack(); });
    connect(skip_, &QAbstractButton::clicked, this, [this] { model_->skipOnboarding(); });

    // Gives the back button and its gap their first visibility, which nothing above has set.
    stateChanged();
    state_ = model_->state().subscribe([this](const MacOnboardingRootModel::State&) { stateChanged(); });
}

MacOnboardingRootView::~MacOnboardingRootView() {
    // Unsubscribed first, so that no state change can reach the labels and the footer while they
    // are being deleted.
    state_.reset();
    // The pieces follow the model: they go before it (those already on their way too).
    stage_ = nullptr;
    // One at a time: a piece may take others of its own with it.
    while (QWidget* child = findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
    // Once this destructor is done, the base class no longer reaches the hideEvent override, so a
    // view destroyed while showing tells the model here, while the model still exists.
    if (appeared_) model_->rootDisappeared();
}

void MacOnboardingRootView::stateChanged() {
    const OnboardingAct act = model_->state().value().act;
    title_->setText(paperText(model_->actTitle()));
    step_->setText(stepText(model_->stepNumber()));
    const bool back = model_->showsBackButton();
    back_->setVisible(back);
    // The gap is hidden along with the button; otherwise its spacing would stay in the bar.
    backGap_->setVisible(back);
    if (act != footerAct_) rebuildFooter();
}

void MacOnboardingRootView::rebuildFooter() {
    // Recorded before the new footer is made: a state change raised during the making then sees
    // the same act and does not start another rebuild.
    footerAct_ = model_->state().value().act;
    // The old footer may be the one whose button changed the act: it goes after this turn.
    if (footer_) {
        // Deletion comes later, so the old footer is taken out of the layout and hidden now, or it
        // would share the column with the new one.
        column_->removeWidget(footer_);
        footer_->hide();
        footer_->deleteLater();
        footer_ = nullptr;
    }
    // With no maker, or a maker that returns null, there is no footer and the stage gets its
    // height.
    if (makers_.footer) footer_ = makers_.footer(*context_, this);
    if (footer_) {
        column_->addWidget(footer_);
        // A child added to a parent that is already visible stays hidden until it is shown.
        footer_->show();
    }
}

void MacOnboardingRootView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect());
    QPainterPath card;
    card.addRoundedRect(box, kCornerRadius, kCornerRadius);
    // Everything below is cut to the rounded card; the corners stay unpainted and, with the
    // translucent background, see-through.
    painter.setClipPath(card);
    if (!backdrop_.isNull() && backdrop_.width() > 0 && backdrop_.height() > 0) {
        // Filling the card, cropped.
        const double s = std::max(box.width() / backdrop_.width(), box.height() / backdrop_.height());
        // The larger ratio covers both directions: for a 780 × 680 card, a 1000 × 500 picture
        // gives 0.78 and 1.36, is drawn 1360 × 680 and starts at x = -290.
        const QSizeF drawn(backdrop_.width() * s, backdrop_.height() * s);
        painter.drawPixmap(QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn),
                           backdrop_, QRectF(backdrop_.rect()));
    } else {
        painter.fillRect(box, onboardingColor(OnboardingInk::backdrop));
    }
}

void MacOnboardingRootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hides by the window system leave appeared_ set, so the show that follows one does not start
    // the model again.
    if (appeared_) return;
    appeared_ = true;
    model_->rootAppeared();
}

void MacOnboardingRootView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A window minimised or on another workspace is still open.
    if (!appeared_ || event->spontaneous()) return;
    // Cleared so that a later show starts the model anew, and so that the destructor does not
    // report the same disappearance twice.
    appeared_ = false;
    model_->rootDisappeared();
}

}  // namespace nappaw
