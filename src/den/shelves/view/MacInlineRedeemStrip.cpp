#include "den/shelves/view/MacInlineRedeemStrip.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "base/Text.hpp"
#include "den/MacDenViewState.hpp"
#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

constexpr double kRedeemButtonPadXPt = 14;
constexpr double kRedeemButtonPadYPt = 8;
constexpr double kRedeemPillPadXPt = 7;
constexpr double kRedeemPillPadYPt = 3;
constexpr double kRedeemPillGapPt = 3;

QLabel* inlineRedeemLabel(const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small fish facing right: an oval body, a forked tail and an eye left clear.
void inlineRedeemDrawFish(QPainter& painter, const QRectF& box, const QColor& colour) {
    const double w = box.width();
    const double h = box.height() * 0.62;
    const double top = box.center().y() - h / 2;
    QPainterPath fish;
    fish.addEllipse(QRectF(box.left() + w * 0.22, top, w * 0.78, h));
    QPainterPath tail;
    tail.moveTo(box.left() + w * 0.30, box.center().y());
    tail.lineTo(box.left(), top);
    tail.lineTo(box.left() + w * 0.08, box.center().y());
    tail.lineTo(box.left(), top + h);
    tail.closeSubpath();
    fish = fish.united(tail);
    QPainterPath eye;
    const double eyeSide = std::max(1.0, h * 0.2);
    eye.addEllipse(QRectF(box.left() + w * 0.74, top + h * 0.28, eyeSide, eyeSide));
    painter.fillPath(fish.subtracted(eye), colour);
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
    if (text == this->text()) return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize MacInlineRedeemButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kRedeemButtonPadXPt)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kRedeemButtonPadYPt)));
}

void MacInlineRedeemButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

void MacInlineRedeemButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : kInlineRedeemDisabledOpacity);
    const QRectF frame = QRectF(rect());
    painter.setTransform(press_->transform(frame));
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::brown));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setFont(font());
    painter.setPen(paperColor(PaperInk::cream));
    painter.drawText(frame, Qt::AlignCenter, text());
}

// ---- price pill ----

MacInlineRedeemPricePill::MacInlineRedeemPricePill(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inlineRedeemPrice"));
    setFont(paperQFont(paperFont(PaperTextStyle::caption, PaperFontWeight::bold, PaperFontDesign::rounded)));
}

QString MacInlineRedeemPricePill::text() const { return QString::number(amount_); }

void MacInlineRedeemPricePill::setAmount(std::int64_t amount) {
    if (amount == amount_ && !accessibleName().isEmpty()) return;
    amount_ = amount;
    const QString tip =
        paperText(fillFormat(localized("%lld 颗小鱼干", "小鱼干价格提示"), {std::to_string(amount)}));
    setToolTip(tip);
    setAccessibleName(tip);
    updateGeometry();
    update();
}

QSize MacInlineRedeemPricePill::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    return QSize(static_cast<int>(std::ceil(line + kRedeemPillGapPt + metrics.horizontalAdvance(text()) +
                                            2 * kRedeemPillPadXPt)),
                 static_cast<int>(std::ceil(line + 2 * kRedeemPillPadYPt)));
}

void MacInlineRedeemPricePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperColor(PaperInk::brown));
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const double line = QFontMetricsF(font()).height();
    const QColor cream = paperColor(PaperInk::cream);
    const QRectF fishBox(frame.left() + kRedeemPillPadXPt, frame.center().y() - line / 2, line, line);
    inlineRedeemDrawFish(painter, fishBox.adjusted(0, line * 0.1, 0, -line * 0.1), cream);
    painter.setFont(font());
    painter.setPen(cream);
    painter.drawText(QRectF(fishBox.right() + kRedeemPillGapPt, frame.top(), frame.right(), frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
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
    pill_ = new MacInlineRedeemPricePill(row_);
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
        if (model_ && model_->buttonEnabled) redeem_.redeemInline(model_->item);
    });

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
    if (!model_) {
        feedback_->setVisible(false);
        updateGeometry();
        return;
    }
    const MacInlineRedeemStripModel& m = *model_;
    title_->setText(paperText(m.title));
    title_->setAccessibleName(paperText(m.title));
    pill_->setVisible(m.priceAmount.has_value());
    if (m.priceAmount) pill_->setAmount(*m.priceAmount);
    description_->setText(paperText(m.description));
    description_->setAccessibleName(paperText(m.description));
    button_->setVisible(m.showsButton);
    if (m.showsButton) {
        button_->setLabel(m.buttonLabel);
        button_->setEnabled(m.buttonEnabled);
    }
    feedback_->setVisible(m.feedback.has_value());
    if (m.feedback) {
        feedback_->setText(paperText(*m.feedback));
        feedback_->setAccessibleName(paperText(*m.feedback));
    }
    updateGeometry();
}

void MacInlineRedeemStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), paperColor(PaperInk::cream));
    // A hairline where the strip meets the shelf above it.
    painter.fillRect(QRectF(0, 0, width(), 1), paperColor(PaperInk::inkHairline));
}

}  // namespace nappaw
