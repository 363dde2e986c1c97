/*
 * Draws the strip from a model that is built anew after each change. The wallet and three values
 * of the den's state all lead to refresh, which asks redeem_ for the model and copies it into the
 * labels, pill and button. A click goes back to redeem_ with the item from that same model, and
 * whatever it changes comes back through the subscriptions.
 */
#include "den/shelves/view/MacInlineRedeemStrip.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "base/Text.hpp"
#include "den/MacDenViewState.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kRedeemButtonPadXPt = 14;
constexpr double kRedeemButtonPadYPt = 8;

QLabel* inlineRedeemLabel(const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    // Plain text keeps a name or message with markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}


}  // namespace

// ---- button ----

MacInlineRedeemButton::MacInlineRedeemButton(PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
    setObjectName(QStringLiteral("inlineRedeemButton"));
    setFont(paperQFont(MacType::caption));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void MacInlineRedeemButton::setLabel(const std::string& label) {
    const QString text = paperText(label);
    // refresh calls this on each change, so an equal label stops here and asks for no new layout
    // or paint.
    if (text == this->text()) return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize MacInlineRedeemButton::sizeHint() const {
    // Rounded up so the text does not lose a part of a point: an advance of 60.2 gives 60.2 + 28 =
    // 88.2, so 89 wide.
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kRedeemButtonPadXPt)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kRedeemButtonPadYPt)));
}

void MacInlineRedeemButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The opacity in paintEvent depends on the enabled state, so a change of it needs a repaint.
    if (event->type() == QEvent::EnabledChange) update();
}

void MacInlineRedeemButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : kInlineRedeemDisabledOpacity);
    const QRectF frame = QRectF(rect());
    // The squash changes only what is painted; the button's rectangle and click area stay the
    // same.
    painter.setTransform(press_->transform(frame));
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::brown));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setFont(font());
    painter.setPen(paperColor(PaperInk::cream));
    painter.drawText(frame, Qt::AlignCenter, text());
}

// ---- strip ----

MacInlineRedeemStrip::MacInlineRedeemStrip(MacInlineRedeem::Services services, std::string itemID,
                                           PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      redeem_(services),
      wallet_(services.fish),
      state_(services.state),
      itemID_(std::move(itemID)) {
    setObjectName(QStringLiteral("inlineRedeemStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPaddingPt, kPaddingPt, kPaddingPt, kPaddingPt);
    column->setSpacing(kColumnSpacingPt);

    row_ = new QWidget(this);
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kRowSpacingPt);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextSpacingPt);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleSpacingPt);
    title_ = inlineRedeemLabel(MacType::label, PaperInk::ink, row_);
    title_->setObjectName(QStringLiteral("inlineRedeemTitle"));
    // The compact pill: the price with its how-to-earn tip on hover, nothing else.
    FishPrice compact;
    compact.size = FishPrice::Size::compact;
    compact.hoverTipEnabled = true;
    pill_ = new FishPriceView(std::move(compact), environment, row_);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addWidget(pill_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    description_ = inlineRedeemLabel(MacType::caption, PaperInk::inkSoft, row_);
    description_->setObjectName(QStringLiteral("inlineRedeemDescription"));
    description_->setWordWrap(true);
    texts->addWidget(description_);
    row->addLayout(texts, 1);
    button_ = new MacInlineRedeemButton(environment, row_);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    column->addWidget(row_);

    feedback_ = inlineRedeemLabel(MacType::caption, PaperInk::ink, this);
    feedback_->setObjectName(QStringLiteral("inlineRedeemFeedback"));
    feedback_->setWordWrap(true);
    column->addWidget(feedback_);

    // The tap hands the item exactly as drawn: its price is the one the user agreed to.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // The model is checked at the click, so nothing is redeemed when there is none or its
        // button is disabled.
        if (model_ && model_->buttonEnabled) redeem_.redeemInline(model_->item);
    });

    // These come after the widgets are made, because refresh writes to them; the closing call
    // draws the first state without waiting for a change.
    walletSub_ = wallet_.observe([this] { refresh(); });
    redeemingSub_ = state_.isRedeemingInline.subscribe([this](bool) { refresh(); });
    redeemingIDSub_ = state_.redeemingItemID.subscribe([this](const auto&) { refresh(); });
    feedbackSub_ = state_.inlineFeedback.subscribe([this](const auto&) { refresh(); });
    refresh();
}

MacInlineRedeemStrip::~MacInlineRedeemStrip() = default;

void MacInlineRedeemStrip::refresh() {
    model_ = redeem_.strip(itemID_);
    row_->setVisible(model_.has_value());
    // Without a model the row and the feedback are both hidden, and the widgets keep their old
    // texts until the item is offered again.
    if (!model_) {
        feedback_->setVisible(false);
        updateGeometry();
        return;
    }
    const MacInlineRedeemStripModel& m = *model_;
    title_->setText(paperText(m.title));
    title_->setAccessibleName(paperText(m.title));
    pill_->setVisible(m.priceAmount.has_value());
    // The pill is set only when the amount differs. Its current value is copied and only the
    // amount replaced, which keeps the compact size and the hover tip given in the constructor.
    if (m.priceAmount && pill_->value().amount != m.priceAmount) {
        FishPrice price = pill_->value();
        price.amount = m.priceAmount;
        pill_->setValue(std::move(price));
    }
    description_->setText(paperText(m.description));
    description_->setAccessibleName(paperText(m.description));
    button_->setVisible(m.showsButton);
    // A hidden button keeps its last label and enabled state; the click handler goes by the model,
    // not by the widget.
    if (m.showsButton) {
        button_->setLabel(m.buttonLabel);
        button_->setEnabled(m.buttonEnabled);
    }
    feedback_->setVisible(m.feedback.has_value());
    if (m.feedback) {
        feedback_->setText(paperText(*m.feedback));
        feedback_->setAccessibleName(paperText(*m.feedback));
    }
    // The texts may now wrap to another height and lines may have come or gone, so the parent
    // layout is asked to measure again.
    updateGeometry();
}

void MacInlineRedeemStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(PaperInk::cream));
    // A hairline where the strip meets the shelf above it.
    painter.fillRect(QRectF(0, 0, width(), 1), paperColor(PaperInk::inkHairline));
}

}  // namespace nappaw
