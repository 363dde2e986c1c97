/*
 * Builds the footer card for each onboarding act, and the draggable pet that sits over it in the
 * last act. Changes in the root model and in the footer model both end in the card's sync, which
 * rebuilds the content when the act differs from the built one and then runs the updaters that
 * build registered. Buttons and the typing field only call a model; what they change on screen
 * comes back through sync. The pet watches the root model itself, but the card places, shows,
 * hides and deletes it, because the pet is normally a child of the card's parent and not of the
 * card.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "onboarding/MacOnboardingRootModel.hpp"
#include "onboarding/view/OnboardingActs.hpp"
#include "onboarding/view/OnboardingFooterServices.hpp"
#include "onboarding/view/OnboardingFooterView.hpp"
#include "onboarding/view/OnboardingViewKit.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/MacSquishSwitch.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr PaperColor kFooterCream{255, 244, 224};
constexpr PaperColor kFooterBark{110, 79, 56};
constexpr double kFooterRadius = 28;
constexpr int kFooterInset = 20;
constexpr int kFooterSpacing = 12;
constexpr double kSeatedClipSide = 220;
// Smaller than the clip's side, so the still picture sits centred with (220 - 204) / 2 = 8 pixels
// free on each edge.
constexpr double kSeatedScruffSide = 204;
// Negative means up, as y grows downwards in Qt: at rest the pet's centre is 12 pixels above the
// card's centre.
constexpr double kSeatedBaseOffsetY = -12;
constexpr double kSeatedDragMinimum = 10;
// At the frame step below, a whole fade takes about ten ticks (0.16 * 60 = 9.6).
constexpr double kSeatedFadeSeconds = 0.16;
constexpr double kSeatedFrameSeconds = 1.0 / 60;

// The footers' type: a title, a small body line, a label line and the large number.
constexpr PaperFontSpec kFooterTitleFont = paperFont(PaperTextStyle::title2, PaperFontWeight::heavy);
constexpr PaperFontSpec kFooterSmallFont = paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
constexpr PaperFontSpec kFooterLabelFont = paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
constexpr PaperFontSpec kFooterNumberFont{paperTextPixelSize(PaperTextStyle::title), PaperFontWeight::black,
                                          PaperFontDesign::rounded, true, 0};

// The parent owns the label, so callers may drop the pointer unless the text has to change later.
// The colour goes in through WindowText, the palette role a QLabel draws its text with.
QLabel* footerLabel(const std::string& text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent,
                    bool wraps = false) {
    auto* label = new QLabel(paperText(text), parent);
    label->setFont(onboardingFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, onboardingColor(colour));
    label->setPalette(palette);
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// A title over a small body line.
struct FooterHint {
    // These are borrowed pointers: the widget belongs to its Qt parent and the labels to the
    // widget. An updater can therefore capture the struct by value, but must not run after the
    // content it points into has been deleted.
    QWidget* widget = nullptr;
    QLabel* title = nullptr;
    QLabel* body = nullptr;
};

// Both labels wrap and the widget expands sideways, so the text takes the width that a fixed-width
// button beside it leaves over and grows in height instead.
FooterHint footerHint(const std::string& title, const std::string& body, QWidget* parent) {
    FooterHint hint;
    hint.widget = new QWidget(parent);
    auto* column = new QVBoxLayout(hint.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    hint.title = footerLabel(title, kFooterTitleFont, OnboardingInk::ink, hint.widget, true);
    hint.body = footerLabel(body, kFooterSmallFont, OnboardingInk::mutedBrown, hint.widget, true);
    column->addWidget(hint.title);
    column->addWidget(hint.body);
    hint.widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return hint;
}

// The row is made without a parent. It has to be handed to a column with addLayout, which takes
// ownership of it and gives its widgets their place in the parent.
QHBoxLayout* footerRow(int spacing = 12) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The count or the minutes beside their two lines, on the first baseline.
struct FooterFigure {
    QWidget* widget = nullptr;
    QLabel* number = nullptr;
};

// Only the number label is handed back, since it is the one part that changes while the act is on
// screen; the two lines beside it keep the text given here.
FooterFigure footerFigure(const std::string& number, const std::string& label, const std::string& small,
                          QWidget* parent) {
    FooterFigure figure;
    figure.widget = new QWidget(parent);
    auto* row = new QHBoxLayout(figure.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    figure.number = footerLabel(number, kFooterNumberFont, OnboardingInk::ink, figure.widget);
    figure.number->setObjectName(QStringLiteral("footerNumber"));
    auto* lines = new QWidget(figure.widget);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(footerLabel(label, kFooterLabelFont, OnboardingInk::ink, lines));
    column->addWidget(footerLabel(small, kFooterSmallFont, OnboardingInk::mutedBrown, lines, true));
    row->addWidget(figure.number, 0, Qt::AlignTop);
    row->addWidget(lines, 1, Qt::AlignTop);
    figure.widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return figure;
}

// An interval choice: a capsule, ink when chosen, paper otherwise, squashing while pressed.
class SitChoiceButton final : public QAbstractButton {
public:
    // The size is fixed from the text once: 12 pixels of room on the left and right, 8 above and
    // below, rounded up so that no glyph is cut. A text 41.3 wide gives ceil(65.3) = 66.
    SitChoiceButton(const SitIntervalChoice& choice, const OnboardingViewContext& context, QWidget* parent)
        : QAbstractButton(parent), id_(choice.id) {
        // The id is passed with its length because a string_view need not end in a null character.
        setObjectName(QString::fromUtf8("sitChoice_").append(QString::fromUtf8(choice.id.data(), static_cast<qsizetype>(choice.id.size()))));
        setText(paperText(choice.label));
        setFont(onboardingFont(kFooterSmallFont));
        setCursor(Qt::PointingHandCursor);
        press_ = new MacSquishPress(*this, context.paperEnvironment(), /*sensoryFeedbackEnabled=*/true);
        const QFontMetricsF metrics(font());
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 24)),
                     static_cast<int>(std::ceil(metrics.height() + 16)));
    }
    std::string_view id() const { return id_; }
    bool selected() const { return selected_; }
    // The footer's updater calls this for each choice on every sync, so an unchanged value returns
    // before it costs a repaint.
    void setSelected(bool selected) {
        if (selected_ == selected) return;
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        // Set before anything is drawn, so the capsule and its text squash together. The frame
        // handed over is the full, unsquashed rectangle.
        painter.setTransform(press_->transform(frame));
        painter.setPen(Qt::NoPen);
        painter.setBrush(onboardingColor(selected_ ? OnboardingInk::ink : OnboardingInk::paper));
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        painter.setFont(font());
        painter.setPen(onboardingColor(selected_ ? kFooterCream : OnboardingInk::ink));
        painter.drawText(frame, Qt::AlignCenter, text());
    }

private:
    // A view and not a copy: the characters behind the choice's id must outlive the button, as the
    // updater compares against them on each sync.
    std::string_view id_;
    bool selected_ = false;
    MacSquishPress* press_ = nullptr;
};

// The typing field's paper: a rounded paper rectangle around the line edit.
class TypingFieldPaper final : public QWidget {
public:
    explicit TypingFieldPaper(QWidget* parent) : QWidget(parent) {}

protected:
    // The line edit inside has no frame and a transparent base, so this rectangle is the only
    // background the typing field gets.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(onboardingColor(OnboardingInk::paper));
        painter.drawRoundedRect(QRectF(rect()), 22, 22);
    }
};

}  // namespace

// MARK: The seated pet

OnboardingSeatedPet::OnboardingSeatedPet(OnboardingViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model) {
    setObjectName(QStringLiteral("seatedPet"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(static_cast<int>(kSeatedClipSide), static_cast<int>(kSeatedClipSide));
    setCursor(Qt::OpenHandCursor);
    // The picture may turn out null; showsScruff then stays false and the clip remains visible
    // during a drag.
    scruff_ = context.pictureNamed("Diz77ArtScruff");
    clip_ = new OnboardingVideoLayerView(context, this);
    clip_->setObjectName(QStringLiteral("seatedPetClip"));
    clip_->setGeometry(rect());
    // The effect covers the whole widget with its children, so one value fades both the clip and
    // the painted picture. setGraphicsEffect hands it to the widget, and sync reads it back
    // through opacity_.
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(1);
    setGraphicsEffect(opacity_);
    // Comes last because sync uses clip_ and opacity_, which must exist before the first state can
    // arrive.
    watch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
}

// The observer captures this, so it is dropped before the members it reaches begin to go.
OnboardingSeatedPet::~OnboardingSeatedPet() { watch_.reset(); }

// Gives the value on screen now, which during a fade lies between the old opacity and the target.
double OnboardingSeatedPet::opacity() const { return opacity_->opacity(); }

bool OnboardingSeatedPet::showsScruff() const {
    return model_.state()->scruffDragging && !scruff_.isNull();
}

// Adds the place where the pet last settled, the drag in progress and the fixed lift. Settled (30,
// -5) with a drag of (10, 4) gives x = 40 and y = -5 - 12 + 4 = -13. The card adds this to its own
// centre.
QPointF OnboardingSeatedPet::offset() const {
    const auto& s = model_.state().value();
    return {s.catSettledOffset.width + s.catDragOffset.width,
            s.catSettledOffset.height + kSeatedBaseOffsetY + s.catDragOffset.height};
}

// Runs on each change of the root state, drag steps included, so the costly parts below are
// guarded: the clip is replaced only when the pose flips, and a fade starts only when its target
// moves.
void OnboardingSeatedPet::sync(const MacOnboardingRootModel::State& state) {
    const bool blocking = state.catBlockingButton;
    // Two fixed tokens stand for the two poses. Comparing with the last one applied keeps a
    // playing clip from being restarted by unrelated state changes.
    const int token = blocking ? 1 : 2;
    if (token != clipToken_) {
        clipToken_ = token;
        // The blocking pose plays through once, while the other one loops until the pose changes.
        clip_->apply(OnboardingClipValue{.resourceName = blocking ? "raz77_sittoloaf" : "raz77_slowblink",
                                         .fileExtension = "mov",
                                         .loop = !blocking,
                                         .playbackRate = 1.2F,
                                         .segmentStart = std::nullopt,
                                         .segmentEnd = std::nullopt,
                                         .playToken = token,
                                         .onSegmentDone = {}});
    }
    // The clip is a child covering the whole widget, so it would hide the picture that paintEvent
    // draws on the widget itself. Just one of the two is shown at a time.
    clip_->setVisible(!showsScruff());

    const bool seeThrough = model_.seatedPetSeeThrough();
    // While see-through, clicks fall through to the finish button underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, seeThrough);
    const double target = model_.seatedPetOpacity();
    if (target != fadeTo_) {
        // Starts from the opacity on screen and not from the former target, so a fade that is
        // turned round halfway goes on without a jump.
        fadeFrom_ = opacity_->opacity();
        fadeTo_ = target;
        fadeStart_ = context_.runLoop.uptimeSeconds();
        fadeTick();
        // The tick above may already have reached the target, for instance when both ends are
        // equal, and then no timer is needed. A timer still running from an earlier fade is kept,
        // because fadeTick reads its start, ends and clock from the fields.
        if (fadeTo_ != opacity_->opacity() && !fadeFrames_.active())
            fadeFrames_ = context_.runLoop.scheduleRepeating(kSeatedFrameSeconds, [this] { fadeTick(); });
    }
    // Tells the card to place the pet again, since offset() may have changed. The callback is
    // empty until the card sets it, and the card clears it before letting the pet go.
    if (onMoved_) onMoved_();
    update();
}

// Progress comes from the clock and not from a count of ticks, so late frames don't stretch the
// fade. The curve starts fast and slows down: 0.08 s in, t is 0.5 and eased is 0.5 * 1.5 = 0.75,
// so a fade from 1 to 0.2 stands at 0.4. The clamp stops a late tick from going past the target.
void OnboardingSeatedPet::fadeTick() {
    const double t = std::clamp((context_.runLoop.uptimeSeconds() - fadeStart_) / kSeatedFadeSeconds, 0.0, 1.0);
    const double eased = t * (2 - t);
    opacity_->setOpacity(fadeFrom_ + (fadeTo_ - fadeFrom_) * eased);
    if (t >= 1) fadeFrames_.cancel();
}

// Paints only while the scruff picture replaces the clip; at other times the child clip supplies
// the whole image.
void OnboardingSeatedPet::paintEvent(QPaintEvent*) {
    if (!showsScruff()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame((width() - kSeatedScruffSide) / 2, (height() - kSeatedScruffSide) / 2, kSeatedScruffSide,
                       kSeatedScruffSide);
    painter.drawPixmap(frame, scruff_, QRectF(scruff_.rect()));
}

void OnboardingSeatedPet::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept in global coordinates because the pet itself moves during the drag; a position relative
    // to the widget would shift along with it.
    pressAt_ = event->globalPosition();
    dragging_ = false;
    event->accept();
}

void OnboardingSeatedPet::mouseMoveEvent(QMouseEvent* event) {
    if (!pressAt_) return;
    const QPointF moved = event->globalPosition() - *pressAt_;
    // The minimum is needed only to begin a drag. A move of (6, 7), about 9.2 pixels, is ignored,
    // while (6, 8) is exactly 10 and starts one. Once dragging, the pet also follows the pointer
    // back close to where it was pressed.
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < kSeatedDragMinimum) return;
    dragging_ = true;
    // Reports the whole distance since the press, not the step since the last event, so the model
    // can replace its drag offset without adding up.
    model_.scruffDragChanged(Size{moved.x(), moved.y()});
}

// A press that never became a drag ends here without a word to the model. Both press fields are
// cleared before the model is called, so the state change it causes finds the gesture already
// over.
void OnboardingSeatedPet::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressAt_ || event->button() != Qt::LeftButton) return;
    const QPointF moved = event->globalPosition() - *pressAt_;
    pressAt_.reset();
    if (!dragging_) return;
    dragging_ = false;
    model_.scruffDragEnded(Size{moved.x(), moved.y()});
}

// MARK: The footer card

OnboardingActFooterView::OnboardingActFooterView(OnboardingViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), model_(context.model) {
    setObjectName(QStringLiteral("actFooter"));
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The window's footer choices outlive the card; without them (a piece shown on its own)
    // the card keeps its own.
    footer_ = context.footerModel;
    if (!footer_) {
        // Static, so that it outlives any card whose footer model was built on it.
        static const OnboardingFooterServices kNoServices;
        ownFooter_ = std::make_unique<OnboardingFooterModel>(model_, context.runLoop,
                                                             context.footer ? *context.footer : kNoServices);
        footer_ = ownFooter_.get();
    }
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(kFooterInset, kFooterInset, kFooterInset, kFooterInset);
    layout_->setSpacing(kFooterSpacing);
    // The layout and footer_ must be in place by now, because sync can build the act's content,
    // which uses both.
    watch_ = model_.state().observe([this](const MacOnboardingRootModel::State& state) { sync(state); });
    // Changes in the footer model run the same sync with the root model's current state. Updaters
    // that need footer values read them from footer_ and not from their argument.
    footerWatch_ = footer_->state().subscribe([this](const OnboardingFooterModel::State&) { sync(model_.state().value()); });
}

// The watches go first, so no state change reaches a card that is being torn down. The pet may
// belong to the card's parent, so it wouldn't be deleted with the card; its callback captures this
// card and is cleared before the delete.
OnboardingActFooterView::~OnboardingActFooterView() {
    watch_.reset();
    footerWatch_.reset();
    if (seatedPet_) {
        seatedPet_->onMoved_ = nullptr;
        delete seatedPet_.data();
    }
}

// Building comes before the updaters, so a new act gets its state-dependent titles and enabled
// flags in the same pass. The hidden check applies only once there is content: the first build
// must go through although the card has not been shown yet. What a hidden card misses is caught up
// in showEvent.
void OnboardingActFooterView::sync(const MacOnboardingRootModel::State& state) {
    // A card put away (the root view swaps cards when the act changes) builds nothing more.
    if (content_ && isHidden()) return;
    if (!content_ || state.act != builtAct_) build(state.act);
    for (const auto& update : updaters_) update(state);
    update();
}

// Replaces the content as a whole. The updaters are cleared first because they hold raw pointers
// into the widgets that are about to go.
void OnboardingActFooterView::build(OnboardingAct act) {
    updaters_.clear();
    if (content_) {
        // A button of the old content may be running this very change: let it finish.
        content_->hide();
        layout_->removeWidget(content_);
        content_->deleteLater();
    }
    // The pet is not part of the content, so it has to be retired separately. Clearing seatedPet_
    // at once keeps placeSeatedPet from moving the old pet while its deletion is pending.
    if (seatedPet_) {
        seatedPet_->onMoved_ = nullptr;
        seatedPet_->hide();
        seatedPet_->deleteLater();
        seatedPet_ = nullptr;
    }
    builtAct_ = act;
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("footerContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFooterSpacing);
    layout_->addWidget(content_);
    const PaperEnvironment environment = context_.paperEnvironment();

    // Makes the act's main button and records it in mainButton_. The width is fixed so that a
    // title changed by an updater doesn't shift the row. The lambda refers to locals of build and
    // must not be kept beyond it.
    auto ink = [&](const std::string& title, int width, std::function<void()> action) {
        auto* button = new MacInkButton(title, std::nullopt, std::move(action), environment, content_);
        button->setObjectName(QStringLiteral("footerMainButton"));
        button->setFixedWidth(width);
        mainButton_ = button;
        return button;
    };

    switch (act) {
        case OnboardingAct::unbox: {
            auto* row = footerRow();
            const FooterHint hint =
                footerHint("Lumaro.deb" + localized(" 已送达", "开箱引导幕1吊牌标题"),
                           localized("按住上面的有孔纸箱左右拖动摇晃，把封条震开。", "开箱引导幕1吊牌说明"), content_);
            row->addWidget(hint.widget);
            auto* release = new MacTextButton(localized("直接放出来", "开箱引导幕1辅助按钮"), false,
                                              [this] { footer_->releaseNow(); }, environment, content_);
            release->setObjectName(QStringLiteral("footerTextButton"));
            // This act has no ink button, so the pointer is cleared; otherwise it would still name
            // the button of the act before.
            mainButton_ = nullptr;
            row->addWidget(release, 0, Qt::AlignVCenter);
            column->addLayout(row);
            // Once the seal is open there is nothing left to shake: the card says so, and its
            // button goes on to the next act.
            updaters_.push_back([hint, release](const MacOnboardingRootModel::State& s) {
                hint.body->setText(paperText(
                    s.unboxOpened ? localized("封条开了，77 正在钻出来。", "开箱引导幕1吊牌说明：封条已开")
                                  : localized("按住上面的有孔纸箱左右拖动摇晃，把封条震开。", "开箱引导幕1吊牌说明")));
                // Only the title changes with the seal. A click calls releaseNow in both cases, so
                // telling the two situations apart is left to the footer model.
                release->setTitle(s.unboxOpened ? localized("下一步", "开箱引导幕1辅助按钮：封条已开")
                                                : localized("直接放出来", "开箱引导幕1辅助按钮"));
            });
            break;
        }
        case OnboardingAct::petTest: {
            auto* row = footerRow();
            row->addWidget(footerHint(localized("来回揉揉 77 的头", "开箱引导幕2吊牌标题"),
                                      localized("鼠标来回划过或按住头顶，ta 会舒服得打呼噜；连戳 3 下看 ta 脾气。",
                                                "开箱引导幕2吊牌说明"),
                                      content_)
                               .widget);
            // The title given here is replaced by the updater below, which runs in the same sync
            // that called build.
            auto* button = ink("", 170, [this] { model_.petTestMainAction(); });
            row->addWidget(button, 0, Qt::AlignVCenter);
            column->addLayout(row);
            updaters_.push_back([button](const MacOnboardingRootModel::State& s) {
                button->setTitle(s.petPassed ? localized("看看你的新地盘", "开箱引导幕2主按钮：过关继续")
                                             : localized("还没摸呢", "开箱引导幕2主按钮：未摸禁用"));
                // The button stays disabled until the pet test is passed, and its title says why
                // in the meantime.
                button->setEnabled(s.petPassed);
            });
            break;
        }
        case OnboardingAct::windowHang: {
            auto* row = footerRow();
            const FooterHint hint = footerHint("", "", content_);
            row->addWidget(hint.widget);
            auto* button = ink("", 150, [this] { footer_->leaveWindowHang(); });
            row->addWidget(button, 0, Qt::AlignVCenter);
            column->addLayout(row);
            updaters_.push_back([this, hint, button](const MacOnboardingRootModel::State& s) {
                // The furthest stage is tested first: once the window has been dragged enough,
                // that text wins even if the perched flag is still set.
                hint.title->setText(paperText(
                    s.miniDraggedEnough ? localized("以后真实窗口都能这么玩", "开箱引导幕3吊牌标题：完成拖动")
                    : s.miniPerched     ? localized("现在按住迷你窗口左右拖！", "开箱引导幕3吊牌标题：已跳上窗")
                                        : localized("先点一下迷你窗口顶边", "开箱引导幕3吊牌标题：引导起跳")));
                hint.body->setText(paperText(
                    s.miniDraggedEnough
                        ? localized("ta 爬回来假装刚才什么都没发生。", "开箱引导幕3吊牌副标题：爬回")
                        : localized("77 会像官网里一样跳上去，拖窗就挂边晃。", "开箱引导幕3吊牌副标题：提示挂窗")));
                button->setTitle(s.miniDraggedEnough ? localized("算了不晃你了", "开箱引导幕3主按钮：拖过窗后继续")
                                                     : localized("先这样，继续", "开箱引导幕3主按钮：未拖窗直接继续"));
                // Whether the user may go on is asked of the model, as it isn't simply the drag
                // flag that picks the title.
                button->setEnabled(model_.miniFooterEnabled());
            });
            break;
        }
        case OnboardingAct::typing: {
            auto* row = footerRow();
            const FooterFigure figure =
                footerFigure("0", localized("下，ta 跟着拍了", "开箱引导陪你打字幕：计数说明"),
                             localized("以后你在别的 App 里打字，ta 也会过来陪你拍", "开箱引导陪你打字幕：计数副说明"),
                             content_);
            row->addWidget(figure.widget, 1, Qt::AlignBottom);
            auto* button = ink(localized("接着看", "开箱引导陪你打字幕主按钮：前往站立提醒"), 150,
                               [this] { model_.typingMainAction(); });
            row->addWidget(button, 0, Qt::AlignBottom);
            column->addLayout(row);

            auto* paper = new TypingFieldPaper(content_);
            auto* paperLayout = new QHBoxLayout(paper);
            paperLayout->setContentsMargins(14, 10, 14, 10);
            auto* field = new QLineEdit(paper);
            field->setObjectName(QStringLiteral("typingField"));
            field->setFrame(false);
            field->setAttribute(Qt::WA_MacShowFocusRect, false);
            field->setFont(onboardingFont(kFooterLabelFont));
            field->setPlaceholderText(paperText(localized("在这儿随便打几个字", "开箱引导陪你打字幕：输入框占位")));
            field->setAccessibleName(field->placeholderText());
            QPalette palette = field->palette();
            palette.setColor(QPalette::Text, onboardingColor(OnboardingInk::ink));
            // Lets the rounded paper behind the field show through.
            palette.setColor(QPalette::Base, Qt::transparent);
            field->setPalette(palette);
            // Focus changes reach the model through the card's eventFilter, which recognises the
            // field by typingField_.
            field->installEventFilter(this);
            typingField_ = field;
            paperLayout->addWidget(field);
            column->addWidget(paper);
            // Typing goes to the model first. The state that comes back refreshes the count, the
            // button and, if it differs, the field's own text.
            connect(field, &QLineEdit::textChanged, this,
                    [this](const QString& text) { model_.typingTextChanged(text.toStdString()); });
            updaters_.push_back([this, figure, button, field](const MacOnboardingRootModel::State& s) {
                figure.number->setText(QString::number(s.typingTapCount));
                button->setEnabled(model_.typingMainEnabled());
                // After ordinary typing the state holds the same text as the field, and setting it
                // again would throw the cursor to the end. When the model's text does differ, the
                // blocker keeps setText from sending it back as if it had been typed.
                if (field->text().toStdString() != s.typingText) {
                    const QSignalBlocker quiet(field);
                    field->setText(QString::fromStdString(s.typingText));
                }
                // Lets the model ask for focus. The resulting FocusIn is not reported again,
                // because eventFilter sees that the state already says focused.
                if (s.typingFieldFocused && !field->hasFocus()) field->setFocus(Qt::OtherFocusReason);
            });
            break;
        }
        case OnboardingAct::sedentaryQA: {
            auto* row = footerRow();
            const FooterFigure figure = footerFigure(
                footer_->state()->sitNumberText, localized("分钟提醒一次", "开箱引导幕4：分钟说明"),
                localized("坐满这么久，ta 会来提醒你起身活动（设置里随时可改）", "开箱引导幕4：分钟副说明"), content_);
            row->addWidget(figure.widget, 1, Qt::AlignBottom);
            auto* button = ink(localized("还有彩蛋？看看", "开箱引导幕4主按钮：前往幕5"), 170,
                               [this] { footer_->finishSedentary(); });
            row->addWidget(button, 0, Qt::AlignBottom);
            column->addLayout(row);

            auto* choices = footerRow(8);
            std::vector<SitChoiceButton*> buttons;
            for (const SitIntervalChoice& choice : sitIntervalChoices()) {
                auto* choiceButton = new SitChoiceButton(choice, context_, content_);
                // The id is captured by value, as the loop's reference to the choice is gone by
                // the time of a click.
                connect(choiceButton, &QAbstractButton::clicked, this,
                        [this, id = choice.id] { footer_->chooseSitInterval(id); });
                choices->addWidget(choiceButton);
                buttons.push_back(choiceButton);
            }
            choices->addStretch(1);
            column->addLayout(choices);

            auto* login = footerRow(10);
            login->setContentsMargins(0, 2, 0, 0);
            // The switch's click plays no cue of its own: the footer plays the body tap.
            PaperEnvironment quiet = environment;
            quiet.feedback = nullptr;
            auto* toggle = new MacSquishSwitch(quiet, content_);
            toggle->setObjectName(QStringLiteral("launchAtLoginSwitch"));
            toggle->setAccessibleName(paperText(localized("开机自动叫醒 77", "开箱引导幕4：开机启动标题")));
            // The switch starts from the footer model's current value and sends each change back
            // to it. No updater touches it afterwards.
            toggle->bind(footer_->launchAtLogin(), [this](bool on) { footer_->setLaunchAtLogin(on); });
            login->addWidget(toggle, 0, Qt::AlignVCenter);
            auto* lines = new QWidget(content_);
            auto* linesColumn = new QVBoxLayout(lines);
            linesColumn->setContentsMargins(0, 0, 0, 0);
            linesColumn->setSpacing(1);
            linesColumn->addWidget(footerLabel(localized("开机自动叫醒 77", "开箱引导幕4：开机启动标题"), kFooterLabelFont,
                                               OnboardingInk::ink, lines));
            linesColumn->addWidget(footerLabel(localized("下次打开电脑，ta 直接在桌面等你", "开箱引导幕4：开机启动说明"),
                                               kFooterSmallFont, OnboardingInk::mutedBrown, lines, true));
            login->addWidget(lines, 1);
            column->addLayout(login);

            // Everything here comes from the footer model, so the root state is not used. With no
            // interval chosen, sitChoice is empty and all the capsules stay unselected.
            updaters_.push_back([this, figure, buttons](const MacOnboardingRootModel::State&) {
                const OnboardingFooterModel::State& f = footer_->state().value();
                figure.number->setText(paperText(f.sitNumberText));
                for (SitChoiceButton* b : buttons) b->setSelected(f.sitChoice && *f.sitChoice == b->id());
            });
            break;
        }
        case OnboardingAct::futureAndCustom: {
            auto* row = footerRow(12);
            row->addWidget(footerHint(localized("新动作持续更新 · 还能定制你家宝贝", "开箱引导幕5吊牌标题"),
                                      localized("点上面卡片预览效果；想定制可去官网或手机上传照片，做好后自动同步到电脑。",
                                                "开箱引导幕5吊牌说明"),
                                      content_)
                               .widget);
            auto* page = new MacTextButton(localized("去官网看定制", "开箱引导幕5：打开官网定制页"), false,
                                           [this] { footer_->openCustomPage(); }, environment, content_);
            page->setObjectName(QStringLiteral("footerTextButton"));
            // Read once while building: this act registers no updater, so the button keeps this
            // setting until the act is built again.
            page->setEnabled(footer_->customPageAvailable());
            row->addWidget(page, 0, Qt::AlignVCenter);
            auto* button = ink(localized("放 ta 去桌面", "开箱引导幕5主按钮：前往幕6"), 136,
                               [this] { model_.futureAndCustomMainAction(); });
            row->addWidget(button, 0, Qt::AlignVCenter);
            column->addLayout(row);
            break;
        }
        case OnboardingAct::sitOnButton: {
            column->setSpacing(10);
            auto* title = footerLabel(localized("都说好了，准备正式启动", "开箱引导幕6吊牌标题"), kFooterTitleFont,
                                      OnboardingInk::ink, content_);
            title->setAlignment(Qt::AlignHCenter);
            column->addWidget(title, 0, Qt::AlignHCenter);
            auto* button = ink(localized("放 ta 去桌面", "开箱引导幕6主按钮：进入桌面"), 240,
                               [this] { model_.finishAndLaunch(); });
            column->addWidget(button, 0, Qt::AlignHCenter);

            auto* pass = footerRow(8);
            pass->addWidget(footerLabel(MacOnboardingRootModel::passThroughHint(), kFooterSmallFont,
                                        OnboardingInk::mutedBrown, content_, true),
                            1, Qt::AlignVCenter);
            auto* toggle = new QPushButton(content_);
            toggle->setObjectName(QStringLiteral("passThroughToggle"));
            toggle->setFlat(true);
            toggle->setCursor(Qt::PointingHandCursor);
            toggle->setFont(onboardingFont(kFooterSmallFont));
            toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                                      .arg(onboardingColor(kFooterBark).name()));
            connect(toggle, &QPushButton::clicked, this, [this] { model_.toggleSimulatedPassThrough(); });
            pass->addWidget(toggle, 0, Qt::AlignVCenter);
            column->addLayout(pass);

            // Qt clips a child to its parent's rectangle, and the pet is 220 pixels high, so it is
            // made a child of the card's parent to be able to reach beyond the card. A card
            // without a parent has to hold it itself.
            seatedPet_ = new OnboardingSeatedPet(context_, parentWidget() ? parentWidget() : this);
            seatedPet_->onMoved_ = [this] { placeSeatedPet(); };
            seatedPet_->show();
            // Placing the pet here as well covers the first pass after the build and later changes
            // that alter the card's content.
            updaters_.push_back([this, toggle](const MacOnboardingRootModel::State&) {
                toggle->setText(paperText(model_.passThroughToggleTitle()));
                placeSeatedPet();
            });
            break;
        }
    }
    content_->show();
}

// Does nothing in acts without a pet. Otherwise it moves the pet to the card's centre plus
// offset(), and is called whenever either of them may have changed.
void OnboardingActFooterView::placeSeatedPet() {
    if (!seatedPet_) return;
    QWidget* host = parentWidget() ? parentWidget() : this;
    // The card may have been given another parent since the pet was made. setParent hides a
    // widget, hence the show after it.
    if (seatedPet_->parentWidget() != host) {
        seatedPet_->setParent(host);
        seatedPet_->show();
    }
    // The centre must be in the coordinates of the pet's parent: geometry() is in those of the
    // card's parent, rect() in the card's own.
    const QPointF centre = host == this ? QPointF(rect().center()) : QPointF(geometry().center());
    // Goes from the wanted centre to the top left corner. With the card's centre at (300, 500), an
    // offset of (0, -12) and a side of 220, the pet lands at (190, 378).
    const QPointF at = centre + seatedPet_->offset() - QPointF(seatedPet_->width() / 2.0, seatedPet_->height() / 2.0);
    seatedPet_->move(at.toPoint());
    // Keeps the pet above its siblings, the card among them, so that it is drawn over the button.
    seatedPet_->raise();
}

// Reports focus only when it differs from the state, which keeps a focus change asked for by the
// model from echoing back. The event is then passed on, so the field still handles it itself.
bool OnboardingActFooterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == typingField_) {
        if (event->type() == QEvent::FocusIn && !model_.state()->typingFieldFocused)
            model_.typingFieldFocusChanged(true);
        if (event->type() == QEvent::FocusOut && model_.state()->typingFieldFocused)
            model_.typingFieldFocusChanged(false);
    }
    return QWidget::eventFilter(watched, event);
}

// The tint is asked of the model at each paint; the update() at the end of sync is what brings a
// changed tint to the screen.
void OnboardingActFooterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(onboardingColor(model_.actPanelTint()));
    painter.drawRoundedRect(QRectF(rect()), kFooterRadius, kFooterRadius);
}

// A pet that is the card's sibling doesn't move with it, so each move or resize of the card has to
// place it anew.
void OnboardingActFooterView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeSeatedPet();
}

void OnboardingActFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSeatedPet();
}

// Catches up with state changes that sync ignored while the card was hidden, and may build another
// act on the way. The pet is shown explicitly because a sibling doesn't follow the card's
// visibility.
void OnboardingActFooterView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync(model_.state().value());
    if (seatedPet_) seatedPet_->show();
    placeSeatedPet();
}

// The counterpart of showEvent: without it the pet would stay on screen after its card is put
// away.
void OnboardingActFooterView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (seatedPet_) seatedPet_->hide();
}

// The parent passed in owns the card; with a null parent that falls to the caller.
QWidget* makeActFooter(OnboardingViewContext& context, QWidget* parent) {
    return new OnboardingActFooterView(context, parent);
}

}  // namespace nappaw
