/*
 * Shows the lily story as a card with a small stage at the left and a text column at the right.
 * The story object holds the rules and publishes a target state; the panel turns taps, hovers and
 * visibility into calls on it. Each new state gives the tracks new targets, and a repeating timer
 * calls relayout until all tracks are at rest. Layout, painting and hit tests go by shownState,
 * which lays the tracks' present values over the story's state. columnLayout is the one measure
 * behind card height, button places and painted texts.
 */
#include "den/shelves/view/MacLilyEasterEggPanel.hpp"

#include <QFontMetricsF>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

#include "festivals/lily/LilyFigures.hpp"
#include "fish/view/FishGlyph.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "platform/ReduceMotionSetting.hpp"
#include "platform/ResourceFolder.hpp"

namespace nappaw {

namespace {

constexpr double kLilyCardPaddingPt = 16;
constexpr double kLilyCardRadiusPt = 22;
constexpr double kLilyStageGapPt = 14;
constexpr double kLilyStageRadiusPt = 14;
constexpr double kLilyColumnSpacingPt = 6;
constexpr double kLilyMinColumnWidthPt = 180;
constexpr double kLilyButtonTopPt = 2;
constexpr double kLilyPanelFrameSeconds = 1.0 / 60;
constexpr double kLilyPricePaddingPt = 7;
constexpr QSizeF kLilyVaseFrame{56, 64};
constexpr QSizeF kLilyCatGrassFrame{64, 64};
constexpr double kLilyCatGrassDropPt = 12;

QFont lilyTitleFont() { return paperQFont(paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold)); }
QFont lilyTextFont() { return paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)); }
QFont lilyTagFont() { return paperQFont(paperFont(PaperTextStyle::caption2, PaperFontWeight::bold)); }

QString lilyText(const std::string& text) { return QString::fromStdString(text); }

// Height of the text when wrapped at this width: the box is 1e6 tall so only the width limits it,
// and at least 1 wide so a zero or negative width still gives a usable box. Empty text gives 0.
double lilyWrappedHeight(const QFont& font, const QString& text, double width) {
    if (text.isEmpty()) return 0;
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), Qt::TextWordWrap | Qt::AlignLeft, text)
        .height();
}

// A capsule with text, padded: its size.
QSizeF lilyPillSize(const QFont& font, const QString& text, double padX, double padY) {
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY};
}

void lilyPaintPill(QPainter& painter, const QRectF& box, const QColor& fill, const QFont& font, const QColor& ink,
               const QString& text) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, text);
}

// The numbers of the state that animate, by index.
double& lilyField(LilyPanelState& s, std::size_t i) {
    // The index ties a number to its track in tracks_, so the constructor, shownState and
    // stateChanged all go through this one mapping. Index 15 and above land on catGrassOpacity; a
    // new animated number needs its own case as well as a larger kTrackCount.
    switch (i) {
        case 0: return s.flyingFishOffset.width;
        case 1: return s.flyingFishOffset.height;
        case 2: return s.vaseOffset.width;
        case 3: return s.vaseOffset.height;
        case 4: return s.vaseRotation;
        case 5: return s.vaseOpacity;
        case 6: return s.petalProgress;
        case 7: return s.cardShakeX;
        case 8: return s.vaseCenter.x;
        case 9: return s.vaseCenter.y;
        case 10: return s.buttonShakeX;
        case 11: return s.catGrassSlideX;
        case 12: return s.catGrassScaleX;
        case 13: return s.catGrassScaleY;
        case 14: return s.catGrassHopY;
        default: return s.catGrassOpacity;
    }
}

// Maps progress 0 to 1 onto eased progress. At t = 0.5 easeIn gives 0.25 and easeOut 0.75;
// easeInOut joins two halves at 0.5, so 0.25 gives 0.125 and 0.75 gives 0.875.
double lilyEased(LilyAnimation::Curve curve, double t) {
    switch (curve) {
        case LilyAnimation::Curve::linear: return t;
        case LilyAnimation::Curve::easeIn: return t * t;
        case LilyAnimation::Curve::easeOut: return 1 - (1 - t) * (1 - t);
        case LilyAnimation::Curve::easeInOut: return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case LilyAnimation::Curve::none:
        case LilyAnimation::Curve::spring: return 1;
    }
    return 1;
}

}  // namespace

// ---- Capsule button ----

MacLilyCapsuleButton::MacLilyCapsuleButton(PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
    setCursor(Qt::PointingHandCursor);
}

QSize MacLilyCapsuleButton::sizeHint() const {
    const QSizeF size = lilyPillSize(lilyTextFont(), text(), 14, 8);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void MacLilyCapsuleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(press_->transform(QRectF(rect())));
    if (!isEnabled()) painter.setOpacity(0.55);
    lilyPaintPill(painter, QRectF(rect()), paperColor(PaperInk::brown), lilyTextFont(), paperColor(PaperInk::cream), text());
}

// ---- Tracks ----

double MacLilyEasterEggPanel::Track::value(double now) const {
    // A spring works out its own value and none is at its target at once; the other curves run on
    // elapsed time. From 10 to 30 with easeOut over 0.4 s, 0.2 s after the start: t = 0.5, eased
    // 0.75, so 10 + 20 * 0.75 = 25.
    switch (animation.curve) {
        case LilyAnimation::Curve::none: return to;
        case LilyAnimation::Curve::spring: return spring.value(now);
        default: break;
    }
    // Guards the division below: without a length the track is already at its target.
    if (animation.duration <= 0) return to;
    const double t = std::clamp((now - start) / animation.duration, 0.0, 1.0);
    return from + (to - from) * lilyEased(animation.curve, t);
}

bool MacLilyEasterEggPanel::Track::moving(double now) const {
    switch (animation.curve) {
        case LilyAnimation::Curve::none: return false;
        case LilyAnimation::Curve::spring: return spring.isMoving(now);
        // Turns false at the moment value reaches its target, so the timer is not stopped short of
        // the end.
        default: return now < start + animation.duration;
    }
}

// ---- Panel ----

MacLilyEasterEggPanel::MacLilyEasterEggPanel(RunLoop& loop, Defaults& suite, MacLilyEasterEggPanelInputs inputs,
                                             PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      loop_(loop),
      inputs_(std::move(inputs)),
      environment_(environment),
      texture_(paperTexture(environment.bundle)),
      vase_(picture("MacPropLily")),
      catGrass_(picture("MacPropCatGrass")),
      mainButton_(new MacLilyCapsuleButton(environment, this)),
      placeButton_(new MacLilyCapsuleButton(environment, this)) {
    if (!environment_.runLoop) environment_.runLoop = &loop_;
    LilyPanelInputs storyInputs;
    storyInputs.petName = inputs_.petName;
    storyInputs.realFishBalance = inputs_.realFishBalance;
    storyInputs.catGrassPlaced = inputs_.catGrassPlaced;
    storyInputs.canAddAccessory = inputs_.canAddAccessory;
    storyInputs.reduceMotion = environment_.reducesMotion();
    storyInputs.stageSize = inputs_.stageSize;
    storyInputs.vaseDefaultCenter = inputs_.vaseDefaultCenter;
    // The callbacks read the latest inputs, so the owner may hand new ones at any time, also
    // from inside a callback (a claim places the pot, and the desk's change hands the panel
    // new inputs): each call runs a copy, which outlives the inputs it came from.
    LilyPanelCallbacks callbacks;
    callbacks.setStage = [this](LilyEasterEggStage stage) {
        if (const auto call = inputs_.setStage) call(stage);
    };
    callbacks.onClaimCatGrass = [this] {
        if (const auto call = inputs_.onClaimCatGrass) call();
    };
    callbacks.onPlaceCatGrass = [this] {
        if (const auto call = inputs_.onPlaceCatGrass) call();
    };
    callbacks.onPreviewLine = [this](const std::string& line) {
        if (const auto call = inputs_.onPreviewLine) call(line);
    };
    callbacks.playCue = [this](MacHapticCue cue) {
        if (const auto call = inputs_.playCue) call(cue);
    };
    story_ = std::make_unique<LilyPanel>(loop_, suite, inputs_.stage, inputs_.storedDodges, std::move(storyInputs),
                                         std::move(callbacks));
    // Every track starts at rest: with from and to equal, value gives the same number whatever the
    // curve. stateChanged compares with these targets, so this must come before the subscription.
    LilyPanelState initial = story_->state().value();
    for (std::size_t i = 0; i < kTrackCount; ++i) {
        tracks_[i].from = tracks_[i].to = lilyField(initial, i);
        tracks_[i].spring.snap(tracks_[i].to);
    }

    FishPrice balance;
    balance.size = FishPrice::Size::compact;
    balance.hoverTipEnabled = true;
    balance.amount = story_->shownBalance();
    balancePill_ = new FishPriceView(balance, environment_, this);
    FishPrice price = balance;
    price.amount = 1;
    pricePill_ = new FishPriceView(price, environment_, this);

    placeButton_->setText(lilyText(lilyPanelTexts().placeButton));
    QObject::connect(mainButton_, &QAbstractButton::clicked, this, [this] { story_->mainButtonTapped(); });
    QObject::connect(placeButton_, &QAbstractButton::clicked, this, [this] { story_->placeCatGrassTapped(); });

    // Without tracking, Qt sends moves only while a button is held, and the story would get no
    // plain hover.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(lilyText(lilyPanelTexts().title));
    // stateChanged runs relayout, which uses the story, both buttons and both pills, so all of
    // them must exist by now.
    subscription_ = story_->state().subscribe([this](const LilyPanelState& state) { stateChanged(state); });
    if (environment_.reduceMotion) {
        reduceMotionSubscription_ = environment_.reduceMotion->reduceMotion().subscribe([this](const bool&) {
            LilyPanelInputs next = story_->inputs();
            next.reduceMotion = environment_.reducesMotion();
            story_->setInputs(std::move(next));
        });
    }
    relayout();
}

MacLilyEasterEggPanel::~MacLilyEasterEggPanel() {
    // Ends whatever could still call into the panel before the story goes: the subscriptions
    // capture this, and the timer's tick reads the story through relayout.
    subscription_ = {};
    reduceMotionSubscription_ = {};
    frames_.cancel();
    story_.reset();
}

void MacLilyEasterEggPanel::setInputs(MacLilyEasterEggPanelInputs inputs) {
    // Stored before the story hears of it, so a callback it makes in answer already runs from the
    // new inputs.
    inputs_ = std::move(inputs);
    LilyPanelInputs storyInputs = story_->inputs();
    storyInputs.petName = inputs_.petName;
    storyInputs.realFishBalance = inputs_.realFishBalance;
    storyInputs.catGrassPlaced = inputs_.catGrassPlaced;
    storyInputs.canAddAccessory = inputs_.canAddAccessory;
    storyInputs.reduceMotion = environment_.reducesMotion();
    story_->setInputs(std::move(storyInputs));
    relayout();
}

// Called from the constructor's initialiser list, so environment_ has to be declared ahead of the
// pictures. Without a bundle or a file the pixmap is null, and vaseRect or catGrassRect is then
// empty.
QPixmap MacLilyEasterEggPanel::picture(const char* name) const {
    if (!environment_.bundle) return {};
    const auto file = environment_.bundle->find(name, "png");
    return file ? QPixmap(QString::fromStdString(file->string())) : QPixmap();
}

// The story's state already holds the end values; here each animated number is replaced by its
// track's value at this moment. Flags such as showPetals come straight from the story.
LilyPanelState MacLilyEasterEggPanel::shownState() const {
    LilyPanelState s = story_->state().value();
    const double now = loop_.uptimeSeconds();
    for (std::size_t i = 0; i < kTrackCount; ++i) lilyField(s, i) = tracks_[i].value(now);
    return s;
}

void MacLilyEasterEggPanel::stateChanged(const LilyPanelState& state) {
    LilyPanelState next = state;
    // Read inside the notification, so the story has to set its animation before it publishes the
    // state it belongs to.
    const LilyAnimation& animation = story_->lastAnimation();
    const double now = loop_.uptimeSeconds();
    for (std::size_t i = 0; i < kTrackCount; ++i) {
        Track& track = tracks_[i];
        const double target = lilyField(next, i);
        // An unchanged target keeps its running motion; restarting it would stretch an animation
        // that this state has nothing to do with.
        if (target == track.to) continue;
        // Taken before the track is overwritten, since value works from the old animation, from,
        // to and start. It lets a motion turn midway without a jump: a track at 25 on its way to
        // 30 that is sent to 0 runs from 25 to 0.
        const double current = track.value(now);
        track.animation = animation;
        track.from = current;
        track.to = target;
        track.start = now;
        if (animation.curve == LilyAnimation::Curve::spring) {
            track.spring = PaperSpringValue(PaperSpringParameters{animation.response, animation.dampingFraction, 0},
                                            current);
            track.spring.setTarget(target, now);
        } else {
            track.spring.snap(target);
        }
    }
    relayout();
    const bool moving = std::any_of(tracks_.begin(), tracks_.end(), [now](const Track& t) { return t.moving(now); });
    // One timer serves all tracks, so a second state during a motion starts no other.
    if (moving && !frames_.active()) frames_ = loop_.scheduleRepeating(kLilyPanelFrameSeconds, [this] { tick(); });
}

void MacLilyEasterEggPanel::tick() {
    const double now = loop_.uptimeSeconds();
    // The timer stops at the first frame where nothing moves, and the relayout after it still
    // draws the tracks at their final values.
    if (std::none_of(tracks_.begin(), tracks_.end(), [now](const Track& t) { return t.moving(now); }))
        frames_.cancel();
    relayout();
}

// ---- Layout ----

double MacLilyEasterEggPanel::columnWidth(double width) const {
    // What the stage, the gap and both paddings leave over, but at least 180. With a stage 120
    // wide, a card of 412 leaves 412 - 32 - 120 - 14 = 246; a card of 300 leaves 134, so 180 is
    // used.
    return std::max(kLilyMinColumnWidthPt, width - 2 * kLilyCardPaddingPt - inputs_.stageSize.width - kLilyStageGapPt);
}

// Adds up the same parts and gaps that paintColumn draws; a change in one has to be made in the
// other. For a title of 18, a line of 32, no hint or reminder, and a button of 31: 18 + 6 + 32 + 6
// + (2 + 31) = 95.
MacLilyEasterEggPanel::ColumnLayout MacLilyEasterEggPanel::columnLayout(double width) const {
    const LilyPanelTexts texts = lilyPanelTexts();
    ColumnLayout c;
    c.width = columnWidth(width);
    c.titleHeight = QFontMetricsF(lilyTitleFont()).height();
    if (story_->showsTag()) c.titleHeight = std::max(c.titleHeight, lilyPillSize(lilyTagFont(), lilyText(texts.tag), 7, 2).height());
    c.lineHeight = lilyWrappedHeight(lilyTextFont(), lilyText(story_->currentLine()), c.width);
    if (story_->showsGrabHint()) c.hintHeight = lilyWrappedHeight(lilyTextFont(), lilyText(texts.grabHint), c.width);
    if (story_->showsReminder()) c.reminderHeight = lilyWrappedHeight(lilyTextFont(), lilyText(texts.reminder), c.width);
    // The taller of both buttons counts whichever is shown, so swapping them does not change the
    // card's height.
    c.buttonHeight = kLilyButtonTopPt + std::max(mainButton_->sizeHint().height(), placeButton_->sizeHint().height());
    double h = c.titleHeight + kLilyColumnSpacingPt + c.lineHeight;
    if (c.hintHeight > 0) h += kLilyColumnSpacingPt + c.hintHeight;
    if (c.reminderHeight > 0) h += kLilyColumnSpacingPt + c.reminderHeight;
    h += kLilyColumnSpacingPt + c.buttonHeight;
    c.height = h;
    return c;
}

// The stage or the column, whichever is taller, plus the padding above and below: a stage of 120
// and a column of 95 give 32 + 120 = 152.
int MacLilyEasterEggPanel::cardHeightFor(int width) const {
    const ColumnLayout c = columnLayout(width);
    return static_cast<int>(std::ceil(2 * kLilyCardPaddingPt + std::max(inputs_.stageSize.height, c.height)));
}

int MacLilyEasterEggPanel::heightForWidth(int width) const { return cardHeightFor(width); }

QSize MacLilyEasterEggPanel::sizeHint() const {
    const int width =
        static_cast<int>(std::ceil(2 * kLilyCardPaddingPt + inputs_.stageSize.width + kLilyStageGapPt + 260));
    return {width, cardHeightFor(width)};
}

QSize MacLilyEasterEggPanel::minimumSizeHint() const {
    const int width =
        static_cast<int>(std::ceil(2 * kLilyCardPaddingPt + inputs_.stageSize.width + kLilyStageGapPt + kLilyMinColumnWidthPt));
    return {width, cardHeightFor(width)};
}

// The shake moves this rectangle, not the widget. Stage, column and buttons are all placed from
// it, so they shake together and hit tests follow.
QRectF MacLilyEasterEggPanel::cardRect() const {
    return QRectF(rect()).translated(shownState().cardShakeX, 0);
}

QRectF MacLilyEasterEggPanel::stageRect() const {
    const QRectF card = cardRect();
    const double top = card.top() + (card.height() - inputs_.stageSize.height) / 2;
    return QRectF(card.left() + kLilyCardPaddingPt, top, inputs_.stageSize.width, inputs_.stageSize.height);
}

Point MacLilyEasterEggPanel::stagePoint(QPointF point) const {
    const QRectF stage = stageRect();
    return Point{point.x() - stage.left(), point.y() - stage.top()};
}

QRectF MacLilyEasterEggPanel::vaseRect() const {
    // An empty rectangle stands for no vase: paintStage then skips it and mouseReleaseEvent finds
    // nothing to hit.
    if (vase_.isNull() || !story_->showsVase()) return {};
    const LilyPanelState s = shownState();
    const QRectF stage = stageRect();
    // The picture is fitted whole into its frame: 200 by 400 scales by 0.16, the smaller of 56/200
    // and 64/400, to 32 by 64.
    const QSizeF fitted = QSizeF(vase_.size()).scaled(kLilyVaseFrame, Qt::KeepAspectRatio);
    const QPointF centre(stage.left() + s.vaseCenter.x + s.vaseOffset.width,
                         stage.top() + s.vaseCenter.y + s.vaseOffset.height);
    // The tilt is not part of this rectangle; paintStage adds it, so clicks are tested against the
    // upright vase.
    return QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

QRectF MacLilyEasterEggPanel::catGrassRect() const {
    if (catGrass_.isNull() || !story_->showsCatGrass()) return {};
    const LilyPanelState s = shownState();
    const QRectF stage = stageRect();
    const QSizeF fitted = QSizeF(catGrass_.size()).scaled(kLilyCatGrassFrame, Qt::KeepAspectRatio);
    const QPointF centre(stage.center().x() + s.catGrassSlideX, stage.center().y() + s.catGrassHopY + kLilyCatGrassDropPt);
    return QRectF(centre.x() - fitted.width() / 2, centre.y() - fitted.height() / 2, fitted.width(), fitted.height());
}

// Places the child widgets by hand, since they have to follow the painted card as it moves; it
// runs again on each state change, frame, resize and new inputs.
void MacLilyEasterEggPanel::relayout() {
    const LilyPanelState s = shownState();
    const QRectF stage = stageRect();
    // The price row at the top of the stage.
    FishPrice balance = balancePill_->value();
    balance.amount = story_->shownBalance();
    if (balancePill_->value().amount != balance.amount) balancePill_->setValue(balance);
    const QSize balanceSize = balancePill_->sizeHint();
    balancePill_->setGeometry(static_cast<int>(std::round(stage.left() + kLilyPricePaddingPt)),
                              static_cast<int>(std::round(stage.top() + kLilyPricePaddingPt)), balanceSize.width(),
                              balanceSize.height());
    const QSize priceSize = pricePill_->sizeHint();
    pricePill_->setGeometry(static_cast<int>(std::round(stage.right() - kLilyPricePaddingPt - priceSize.width())),
                            static_cast<int>(std::round(stage.top() + kLilyPricePaddingPt)), priceSize.width(),
                            priceSize.height());
    pricePill_->setVisible(story_->showsPricePill());

    // The button row at the bottom of the column.
    const ColumnLayout c = columnLayout(width());
    const QRectF card = cardRect();
    const double columnTop = card.top() + (card.height() - c.height) / 2;
    const double columnLeft = stage.right() + kLilyStageGapPt;
    // c.buttonHeight includes the 2 above the button, which is added back to land on the button
    // itself. With a column of 95 and a buttonHeight of 33 this is columnTop + 95 - 33 + 2 =
    // columnTop + 64.
    const double buttonTop = columnTop + c.height - c.buttonHeight + kLilyButtonTopPt;
    const LilyButtonRow row = story_->buttonRow();
    // Without a title the button keeps its last text. The text must be set before sizeHint is
    // read, or the button would be sized for the old one.
    if (const auto title = story_->mainButtonTitle()) mainButton_->setText(lilyText(*title));
    mainButton_->setEnabled(story_->mainButtonEnabled());
    const QSize mainSize = mainButton_->sizeHint();
    mainButton_->setGeometry(static_cast<int>(std::round(columnLeft + s.buttonShakeX)),
                             static_cast<int>(std::round(buttonTop)), mainSize.width(), mainSize.height());
    mainButton_->setVisible(row == LilyButtonRow::mainButton);
    const QSize placeSize = placeButton_->sizeHint();
    placeButton_->setGeometry(static_cast<int>(std::round(columnLeft)), static_cast<int>(std::round(buttonTop)),
                              placeSize.width(), placeSize.height());
    placeButton_->setVisible(row == LilyButtonRow::placeButton);
    const int wanted = cardHeightFor(width());
    // Asks the parent for a new layout only when the needed height differs, so an animation does
    // not cause one on every frame.
    if (height() != wanted) updateGeometry();
    update();
}

// The texts now on show, from the same conditions and in the same order as they stand in the
// column. Button texts are read from the buttons, which relayout keeps current.
QStringList MacLilyEasterEggPanel::columnTexts() const {
    const LilyPanelTexts texts = lilyPanelTexts();
    const LilyPanelState& s = story_->state().value();
    QStringList out{lilyText(texts.title)};
    if (story_->showsTag()) out << lilyText(texts.tag);
    if (s.showRefundCaption) out << lilyText(texts.refundCaption);
    out << lilyText(story_->currentLine());
    if (story_->showsGrabHint()) out << lilyText(texts.grabHint);
    if (story_->showsReminder()) out << lilyText(texts.reminder);
    switch (story_->buttonRow()) {
        case LilyButtonRow::mainButton: out << mainButton_->text(); break;
        case LilyButtonRow::placeButton: out << placeButton_->text(); break;
        case LilyButtonRow::swappedStatus: out << lilyText(texts.swappedStatus); break;
    }
    return out;
}

// ---- Painting ----

void MacLilyEasterEggPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const LilyPanelState s = shownState();
    const QRectF card = cardRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(s.flashDone ? PaperInk::mint : PaperInk::honey));
    painter.drawRoundedRect(card, kLilyCardRadiusPt, kLilyCardRadiusPt);
    paintStage(painter, s);
    paintColumn(painter, s);
}

void MacLilyEasterEggPanel::paintStage(QPainter& painter, const LilyPanelState& s) const {
    const QRectF stage = stageRect();
    // The rounded clip cuts off petals, vase, pot and fish at the stage's edge; the restore at the
    // end lifts it, so the column can be drawn outside the stage.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(stage, kLilyStageRadiusPt, kLilyStageRadiusPt);
    painter.setClipPath(clip);
    painter.fillRect(stage, paperColor(PaperInk::taupe));
    if (!texture_.isNull()) {
        // Scaled to cover the stage with its shape kept, and the clip removes the rest: 256 by 256
        // on a stage of 120 by 160 becomes 160 by 160, with 20 cut off at each side.
        const QSizeF filled = QSizeF(texture_.size()).scaled(stage.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawPixmap(QRectF(stage.center().x() - filled.width() / 2, stage.center().y() - filled.height() / 2,
                                  filled.width(), filled.height()),
                           texture_, QRectF(texture_.rect()));
    }

    if (s.showPetals) {
        for (std::size_t i = 0; i < kLilyPetals.size(); ++i) {
            // The outline is built round the origin, so moving the painter to the petal's centre
            // and then turning it spins the petal in place.
            const LilyPetalPlacement petal = lilyPetalPlacement(i, s.petalProgress);
            const LilyPetalOutline outline =
                lilyPetalOutline(Rect{-petal.size.width / 2, -petal.size.height / 2, petal.size.width, petal.size.height});
            QPainterPath path(QPointF(outline.start.x, outline.start.y));
            for (const auto& quad : outline.curves)
                path.quadTo(QPointF(quad.control.x, quad.control.y), QPointF(quad.to.x, quad.to.y));
            path.closeSubpath();
            painter.save();
            painter.translate(stage.left() + petal.center.x, stage.top() + petal.center.y);
            painter.rotate(petal.rotationDegrees);
            painter.setOpacity(petal.opacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(paperColor(PaperInk::cream));
            painter.drawPath(path);
            painter.restore();
        }
    }

    if (const QRectF vase = vaseRect(); !vase.isEmpty()) {
        painter.save();
        // Moves the bottom centre to the origin, turns, and moves back, so the vase tips over its
        // foot rather than round its middle.
        const QPointF pivot(vase.center().x(), vase.bottom());
        painter.translate(pivot);
        painter.rotate(s.vaseRotation);
        painter.translate(-pivot);
        // A spring can run past its target, so the opacity is brought back into the painter's
        // range of 0 to 1.
        painter.setOpacity(std::clamp(s.vaseOpacity, 0.0, 1.0));
        painter.drawPixmap(vase, vase_, QRectF(vase_.rect()));
        painter.restore();
    }

    if (const QRectF pot = catGrassRect(); !pot.isEmpty()) {
        painter.save();
        // Scaled from the bottom centre: with a height of 64 and catGrassScaleY at 0.5 the top
        // comes down by 32 while the base stays put.
        const QPointF pivot(pot.center().x(), pot.bottom());
        painter.translate(pivot);
        painter.scale(s.catGrassScaleX, s.catGrassScaleY);
        painter.translate(-pivot);
        painter.setOpacity(std::clamp(s.catGrassOpacity, 0.0, 1.0));
        painter.drawPixmap(pot, catGrass_, QRectF(catGrass_.rect()));
        painter.restore();
    }

    if (s.showFlyingFish) {
        // A glyph of 13 by 9.5 with 6 at the sides and 4 above and below makes a badge of 25 by
        // 17.5. Painted last, it passes in front of the vase and the pot.
        const QSizeF badge(13 + 2 * 6, 9.5 + 2 * 4);
        const QPointF centre(stage.center().x() + s.flyingFishOffset.width,
                             stage.center().y() + s.flyingFishOffset.height);
        const QRectF box(centre.x() - badge.width() / 2, centre.y() - badge.height() / 2, badge.width(),
                         badge.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::orange));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        FishGlyph{13, 9.5, paperColor(PaperInk::ink)}.paint(painter, centre);
    }
    painter.restore();
}

void MacLilyEasterEggPanel::paintColumn(QPainter& painter, const LilyPanelState& s) const {
    const LilyPanelTexts texts = lilyPanelTexts();
    const ColumnLayout c = columnLayout(width());
    const QRectF card = cardRect();
    const QRectF stage = stageRect();
    const double left = stage.right() + kLilyStageGapPt;
    double y = card.top() + (card.height() - c.height) / 2;

    // Title row, centred on one line.
    double x = left;
    const QFont title = lilyTitleFont();
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(paperColor(PaperInk::ink));
    const QString titleText = lilyText(texts.title);
    painter.drawText(QRectF(x, y, titleMetrics.horizontalAdvance(titleText) + 1, c.titleHeight), Qt::AlignVCenter,
                     titleText);
    x += titleMetrics.horizontalAdvance(titleText) + 6;
    if (story_->showsTag()) {
        const QSizeF size = lilyPillSize(lilyTagFont(), lilyText(texts.tag), 7, 2);
        lilyPaintPill(painter, QRectF(x, y + (c.titleHeight - size.height()) / 2, size.width(), size.height()),
                  paperColor(PaperInk::ink.withOpacity(0.12)), lilyTagFont(), paperColor(PaperInk::inkSoft),
                  lilyText(texts.tag));
        x += size.width() + 6;
    }
    if (s.showRefundCaption) {
        const QSizeF size = lilyPillSize(lilyTagFont(), lilyText(texts.refundCaption), 7, 2);
        lilyPaintPill(painter, QRectF(x, y + (c.titleHeight - size.height()) / 2, size.width(), size.height()),
                  paperColor(PaperInk::orange), lilyTagFont(), paperColor(PaperInk::ink), lilyText(texts.refundCaption));
    }
    y += c.titleHeight + kLilyColumnSpacingPt;

    // Draws one wrapped text at y and moves y below it. The height comes from columnLayout,
    // measured with the same font and width, so the wrapped lines fit their box.
    const auto paragraph = [&](const std::string& text, double height, const PaperColor& ink) {
        painter.setFont(lilyTextFont());
        painter.setPen(paperColor(ink));
        painter.drawText(QRectF(left, y, c.width, height), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lilyText(text));
        y += height + kLilyColumnSpacingPt;
    };
    paragraph(story_->currentLine(), c.lineHeight, PaperInk::ink);
    if (c.hintHeight > 0) paragraph(texts.grabHint, c.hintHeight, PaperInk::inkSoft);
    if (c.reminderHeight > 0) paragraph(texts.reminder, c.reminderHeight, PaperInk::inkSoft);

    // This status is painted, not a widget. y now stands where relayout puts the buttons: 18 + 6 +
    // 32 + 6 = 62, plus 2 is 64 below the column's top.
    if (story_->buttonRow() == LilyButtonRow::swappedStatus) {
        const QSizeF size = lilyPillSize(lilyTextFont(), lilyText(texts.swappedStatus), 12, 8);
        lilyPaintPill(painter, QRectF(left, y + kLilyButtonTopPt, size.width(), size.height()), paperColor(PaperInk::cream),
                  lilyTextFont(), paperColor(PaperInk::inkSoft), lilyText(texts.swappedStatus));
    }
}

// ---- Events ----

void MacLilyEasterEggPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void MacLilyEasterEggPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised and restored;
    // the story hears only of shows and hides made within the program.
    if (!event->spontaneous()) story_->shown();
}

void MacLilyEasterEggPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) story_->hidden();
}

void MacLilyEasterEggPanel::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPointF point = event->position();
    // The story gets each position on the stage but a single empty value when the pointer goes off
    // it; pointerOnStage_ remembers whether that is still owed.
    if (stageRect().contains(point)) {
        pointerOnStage_ = true;
        story_->hoverChanged(stagePoint(point));
    } else if (pointerOnStage_) {
        pointerOnStage_ = false;
        story_->hoverChanged(std::nullopt);
    }
}

void MacLilyEasterEggPanel::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && vaseRect().contains(event->position())) story_->vaseTapped();
}

void MacLilyEasterEggPanel::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // The pointer can leave the panel straight from the stage with no further move event, so the
    // hover is ended here too; the flag keeps it from ending twice.
    if (pointerOnStage_) {
        pointerOnStage_ = false;
        story_->hoverChanged(std::nullopt);
    }
}

}  // namespace nappaw
