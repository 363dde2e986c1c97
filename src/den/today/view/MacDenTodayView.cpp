/*
 * Draws the today page as three cards that morph between a row of summaries and a strip of chips
 * above one focused card. The page object owned here raises a revision; refresh() then reads new
 * figures, gives each card its mode and texts, and places the cards at once or by a spring. Clicks
 * go the other way, from the cards into the page, and the state they change there comes back as
 * another revision. layoutFor() is the one source of card positions for both the placement and the
 * size hints. Showing and hiding the widget drives the page's appear() and disappear().
 */
#include "den/today/view/MacDenTodayView.hpp"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "den/today/view/TodayPaperButton.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"

namespace nappaw {

namespace {

// Turns an order that counts from 1 into a slot that counts from 0, so order 3 becomes slot 2. The
// slot indexes cards_ and the layout's rectangles, and it is also the column in the summary row.
std::size_t todayViewIndex(TodayFocus kind) { return static_cast<std::size_t>(todayFocusOrder(kind) - 1); }

// The caption 2 text style in semibold (the cards' subtitles and the water note).
constexpr PaperFontSpec kTodayViewCaption2 =
    paperFont(PaperTextStyle::caption2, PaperFontWeight::semibold, PaperFontDesign::standard);

// Works on a copy, so the shared font constants stay as they are. Digits of equal width keep a
// changing number from shifting the text beside it.
PaperFontSpec todayViewDigits(PaperFontSpec spec) {
    spec.monospacedDigits = true;
    return spec;
}

PaperFontSpec todayViewHero(double size) {
    return {size, PaperFontWeight::black, PaperFontDesign::rounded, true, 0};
}

void todayViewStyleLabel(QLabel& label, const PaperFontSpec& font, const PaperColor& colour) {
    label.setFont(paperQFont(font));
    // The palette is copied, changed in one role and set back, so the label keeps its other
    // colours.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label.setPalette(palette);
}

QLabel* todayViewLabel(const PaperFontSpec& font, const PaperColor& colour, QWidget* parent, bool wraps = false) {
    auto* label = new QLabel(parent);
    todayViewStyleLabel(*label, font, colour);
    label->setWordWrap(wraps);
    // Keeps Qt from guessing at rich text: a string that holds "<b>" shows those three characters.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void todayViewSetText(QLabel& label, const std::string& text) {
    const QString value = paperText(text);
    // Equal text is skipped, because setting it would ask for a new layout and a repaint, and a
    // refresh comes with each revision while most texts stay the same.
    if (label.text() != value) label.setText(value);
}

// Rounded up to whole units, so a height of 15.2 counts as 16 and stacked lines keep clear of each
// other.
double todayViewLineHeight(const PaperFontSpec& font) { return std::ceil(QFontMetricsF(paperQFont(font)).height()); }

// Mixes position and size linearly, so an x going from 0 to 100 is 25 at t = 0.25. t is not
// clamped, and a spring may pass 1: a width going from 100 to 20 would be -4 at t = 1.3, which is
// why the sizes are held at 0 or more.
QRectF todayViewLerp(const QRectF& a, const QRectF& b, double t) {
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), std::max(mix(a.width(), b.width()), 0.0),
            std::max(mix(a.height(), b.height()), 0.0)};
}

// A capsule of paper behind a row of controls (the drink picker, the stepper).
class TodayViewCapsule final : public QWidget {
public:
    explicit TodayViewCapsule(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::cream));
        const QRectF frame = rect();
        // Half the height as radius turns the ends into half circles at whatever height the row of
        // controls gives.
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    }
};

// The face of a card that is not focused: the summary card's texts or the chip's, the
// whole face one button that focuses its kind.
class TodayViewFace final : public QAbstractButton {
public:
    TodayViewFace(PaperEnvironment environment, QWidget* parent)
        : QAbstractButton(parent), press_(new MacSquishPress(*this, environment, true)) {
        setCursor(Qt::PointingHandCursor);
        // The Tab key reaches the face, while a mouse click leaves the keyboard focus where it
        // was.
        setFocusPolicy(Qt::TabFocus);
    }

    // Drawn again only when what it shows changed: the figures are refreshed at every tick
    // of the idle monitor, and most ticks change no text.
    void setContent(const TodayCardTexts& texts, bool chip) {
        // hasContent_ lets the first call through even if the texts equal the default ones;
        // otherwise the accessible name and description might not be set at all.
        if (hasContent_ && texts == texts_ && chip == chip_) return;
        hasContent_ = true;
        texts_ = texts;
        chip_ = chip;
        const QString name = paperText(chip ? texts.chipLabel : texts.title);
        if (accessibleName() != name) setAccessibleName(name);
        // Not what appears on screen: paintEvent() draws from texts_ itself.
        setText(name);
        // The + binds tighter than the ?:, so the whole joined string belongs to the summary
        // branch, and a chip is described by its value alone.
        setAccessibleDescription(
            paperText(chip ? texts.chipValue : texts.value + " " + texts.unit + " · " + texts.subtitle));
        update();
    }

    // Has to follow the steps paintSummary() takes down the card: three lines and two gaps of 6.
    // Lines of 16, 34 and 14 give 76, to which layoutFor() adds 28 for the insets of 14 above and
    // below.
    static double summaryContentHeight() {
        return todayViewLineHeight(MacType::caption) + 6 + todayViewLineHeight(MacType::display) + 6 +
               todayViewLineHeight(kTodayViewCaption2);
    }
    // The 20 is the inset of 10 above and below in paintChip(). The taller of the two texts sets
    // the rest, so lines of 16 and 18 give 38.
    static double chipHeight() {
        return 20 + std::max(todayViewLineHeight(MacType::caption), todayViewLineHeight(todayViewDigits(MacType::label)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = rect();
        // The press is a transform on this painter, so the texts move while the widget and its
        // click area keep their geometry.
        painter.setTransform(press_->transform(frame));
        if (chip_) {
            paintChip(painter, frame);
        } else {
            paintSummary(painter, frame);
        }
    }

private:
    void paintSummary(QPainter& painter, const QRectF& frame) const {
        const QRectF box = frame.adjusted(16, 14, -16, -14);
        // Held at 1 or more, so a card squeezed below its own insets still gives the fitting a
        // positive width.
        const double width = std::max(box.width(), 1.0);
        double y = box.top();
        const PaperFittedText title = paperFitText(paperText(texts_.title), paperQFont(MacType::caption), width, 1);
        paperDrawFittedText(painter, title, QRectF(box.left(), y, width, title.height()), Qt::AlignLeft,
                            paperColor(PaperInk::inkSoft));
        y += todayViewLineHeight(MacType::caption) + 6;
        // The value and its unit share the first baseline; the unit takes what the value leaves.
        const QFont unitFont = paperQFont(todayViewDigits(MacType::caption));
        // This first fitting only finds out how much room the unit wants. With 160 available and a
        // unit of 30 wide, the value is fitted into 160 - 30 - 3 = 127. If it then takes just 60,
        // the unit is fitted again below into the 97 that are left.
        const PaperFittedText unitAlone = paperFitText(paperText(texts_.unit), unitFont, width, 1, 0.75);
        const PaperFittedText value = paperFitText(paperText(texts_.value), paperQFont(todayViewDigits(MacType::display)),
                                                   std::max(width - unitAlone.width - 3, 1.0), 1, 0.68);
        const double valueLine = todayViewLineHeight(MacType::display);
        paperDrawFittedText(painter, value, QRectF(box.left(), y, value.width, valueLine), Qt::AlignLeft,
                            paperColor(PaperInk::ink));
        const QFontMetricsF valueMetrics(value.font);
        // Measured with the fitted font, which can be smaller than the style's, and with the value
        // centred in its line. A line of 34, a text 24 high and an ascent of 19 put the baseline
        // at y + 5 + 19.
        const double baseline = y + (valueLine - value.height()) / 2 + valueMetrics.ascent();
        const double unitLeft = box.left() + value.width + 3;
        const PaperFittedText unit = paperFitText(paperText(texts_.unit), unitFont, std::max(box.right() - unitLeft, 1.0), 1, 0.75);
        const QFontMetricsF unitMetrics(unit.font);
        // Going up from the baseline by the unit's own ascent makes the two texts stand level
        // whatever size each was fitted to.
        paperDrawFittedText(painter, unit, QRectF(unitLeft, baseline - unitMetrics.ascent(), unit.width + 1, unit.height()),
                            Qt::AlignLeft, paperColor(PaperInk::inkSoft));
        // Moves on by the full line, not by the fitted text's height, so the subtitle stays in
        // place when a long value shrinks.
        y += valueLine + 6;
        const PaperFittedText subtitle = paperFitText(paperText(texts_.subtitle), paperQFont(kTodayViewCaption2), width, 1);
        paperDrawFittedText(painter, subtitle, QRectF(box.left(), y, width, subtitle.height()), Qt::AlignLeft,
                            paperColor(PaperInk::inkSoft));
    }

    void paintChip(QPainter& painter, const QRectF& frame) const {
        const QRectF box = frame.adjusted(14, 10, -14, -10);
        // The value is fitted first and may use the whole width, so a long label gives way and not
        // the number. In a box of 120 with a value of 40, the label gets 120 - 40 - 4 = 76.
        const PaperFittedText value =
            paperFitText(paperText(texts_.chipValue), paperQFont(todayViewDigits(MacType::label)), std::max(box.width(), 1.0), 1);
        const PaperFittedText label = paperFitText(paperText(texts_.chipLabel), paperQFont(MacType::caption),
                                                   std::max(box.width() - value.width - 4, 1.0), 1);
        paperDrawFittedText(painter, label, QRectF(box.left(), box.top(), label.width + 1, box.height()), Qt::AlignLeft,
                            paperColor(PaperInk::inkSoft));
        paperDrawFittedText(painter, value, QRectF(box.right() - value.width - 1, box.top(), value.width + 1, box.height()),
                            Qt::AlignLeft, paperColor(PaperInk::ink));
    }

    MacSquishPress* press_;
    TodayCardTexts texts_;
    bool chip_ = false;
    bool hasContent_ = false;
};

TodayPaperButton::Style todayViewCollapseStyle() {
    TodayPaperButton::Style style;
    style.font = MacType::caption;
    style.textColour = PaperInk::inkSoft;
    style.fill = std::nullopt;
    style.shape = TodayPaperButton::Shape::plain;
    style.underline = true;
    style.minHeight = 20;
    style.horizontalInset = 0;
    return style;
}

TodayPaperButton::Style todayViewPrimaryStyle(double minHeight, double inset, bool expands) {
    TodayPaperButton::Style style;
    style.font = MacType::label;
    style.textColour = PaperInk::onBrown;
    style.fill = PaperInk::brown;
    style.minHeight = minHeight;
    style.horizontalInset = inset;
    style.expands = expands;
    return style;
}

TodayPaperButton::Style todayViewSecondaryStyle() {
    TodayPaperButton::Style style;
    style.font = MacType::caption;
    style.textColour = PaperInk::ink;
    style.fill = PaperInk::cream;
    style.minHeight = 38;
    style.horizontalInset = 14;
    return style;
}

// The fill doubles as the mark of the chosen chip: refreshWater() asks whether there is one to
// tell if a chip needs a new style. An unchosen chip must therefore stay without a fill.
TodayPaperButton::Style todayViewDrinkChipStyle(bool chosen) {
    TodayPaperButton::Style style;
    style.font = MacType::caption;
    style.textColour = chosen ? PaperInk::onBrown : PaperInk::ink;
    style.fill = chosen ? std::optional<PaperColor>(PaperInk::brown) : std::nullopt;
    style.minHeight = 28;
    style.horizontalInset = 6;
    style.expands = true;
    style.minScale = 0.82;
    return style;
}

TodayPaperButton::Style todayViewRoundStyle(const char* symbol) {
    TodayPaperButton::Style style;
    style.font = paperFont(PaperTextStyle::caption, PaperFontWeight::bold);
    style.textColour = PaperInk::ink;
    style.fill = PaperInk::paper;
    style.shape = TodayPaperButton::Shape::circle;
    style.symbol = symbol;
    style.circleSide = 28;
    return style;
}

// A header's number (hero size, black, rounded) with its unit on the same baseline.
struct TodayViewFigure {
    QLabel* number;
    QLabel* unit;
};

// Nothing needs deleting by the caller: both labels are children of parent, and the row passes to
// the given layout when it is added.
TodayViewFigure todayViewFigure(QBoxLayout& into, QWidget* parent, double heroSize) {
    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    TodayViewFigure figure{todayViewLabel(todayViewHero(heroSize), PaperInk::ink, parent),
                           todayViewLabel(MacType::label, PaperInk::inkSoft, parent)};
    row->addWidget(figure.number, 0, Qt::AlignBaseline);
    row->addWidget(figure.unit, 0, Qt::AlignBaseline);
    // Takes up the spare width, so the unit stays next to the number instead of drifting away from
    // it.
    row->addStretch(1);
    into.addLayout(row);
    return figure;
}

}  // namespace

// MARK: - One kind's card

class MacDenTodayView::KindCard final : public QWidget {
public:
    KindCard(TodayFocus kind, DenTodayPage& page, PaperEnvironment environment, QWidget* parent)
        : QWidget(parent), kind_(kind), page_(page), environment_(environment) {
        // A card holds two faces all its life: the button for summary and chip, and the built
        // content for focus. mode_ starts as summary, so the content is hidden here by hand; the
        // view calls setMode() only when the mode differs.
        face_ = new TodayViewFace(environment, this);
        // Only the page's focus is changed here. The card's mode follows when the new focus
        // reaches the view's refresh().
        QObject::connect(face_, &QAbstractButton::clicked, this, [this] { page_.setTodayFocus(kind_); });
        content_ = new QWidget(this);
        auto* column = new QVBoxLayout(content_);
        // No margins, because arrange() and focusHeight() already account for the inset of the
        // focus card.
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        switch (kind_) {
            case TodayFocus::stretch: buildStretch(*column); break;
            case TodayFocus::water: buildWater(*column); break;
            case TodayFocus::stand: buildStand(*column); break;
        }
        content_->hide();
    }

    TodayFocus kind() const { return kind_; }
    CardMode mode() const { return mode_; }
    const QColor& colour() const { return colour_; }

    void setMode(CardMode mode) {
        // Sets the mode and swaps the faces, no more: the colour and texts for the new mode come
        // with the next refresh(), and the frame from placeCards().
        mode_ = mode;
        face_->setVisible(mode != CardMode::focus);
        content_->setVisible(mode == CardMode::focus);
        arrange();
        update();
    }

    // The focus card's height for a width.
    double focusHeight(double width) const {
        // Measures for the width asked for, not the present one, so the size hints can use it as
        // well. If the inset were 20, a width of 560 would ask the layout about 520 and add 40 to
        // the height it answers.
        const double inner = std::max(width - 2 * kFocusInset, 1.0);
        QLayout* layout = content_->layout();
        // Brings the layout up to date at once; after a change of text Qt would otherwise do so on
        // a later event, and the height could be that of the old text.
        layout->activate();
        const double contentHeight = layout->hasHeightForWidth() ? layout->heightForWidth(static_cast<int>(inner))
                                                                  : layout->sizeHint().height();
        return contentHeight + 2 * kFocusInset;
    }

    void refresh(const DenTodayFigures& f) {
        const TodayCardTexts texts = todayCardTexts(kind_, f);
        face_->setContent(texts, mode_ == CardMode::chip);
        const QColor drawn = colour_;
        switch (mode_) {
            case CardMode::summary: colour_ = paperColor(texts.colour); break;
            case CardMode::chip: colour_ = paperColor(texts.chipColour); break;
            // The done flash is just another tint: its start and its end each bring a refresh,
            // which picks the colour again.
            case CardMode::focus: colour_ = paperColor(todayFocusTint(kind_, f.isSedentaryDue, f.flashTodayDone)); break;
        }
        if (number_) {
            const QFont hero = paperQFont(todayViewHero(f.heroSize));
            if (number_->font() != hero) number_->setFont(hero);
        }
        // Done in each mode, not just in focus, so a card has its current texts by the time it
        // opens and its height is measured.
        switch (kind_) {
            case TodayFocus::stretch: refreshStretch(f); break;
            case TodayFocus::water: refreshWater(f); break;
            case TodayFocus::stand: refreshStand(f); break;
        }
        // The card itself draws only its colour; a change of mode repaints it on its own.
        if (colour_ != drawn) update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        const double radius = mode_ == CardMode::focus ? kFocusRadius : mode_ == CardMode::chip ? kChipRadius : kSummaryRadius;
        const QRectF frame = rect();
        // A frame in mid-morph can be smaller than twice its radius, so the radius is held to half
        // the shorter side: a frame 30 high with a radius of 24 gets 15.
        const double r = std::min({radius, frame.width() / 2, frame.height() / 2});
        painter.drawRoundedRect(frame, r, r);
    }

    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    void arrange() {
        face_->setGeometry(rect());
        // The content keeps the focus card's final size while the frame morphs around it.
        if (mode_ != CardMode::focus) return;
        const int inner = std::max(width() - static_cast<int>(2 * kFocusInset), 1);
        // focusHeight() counts both insets, and they come off again here to leave the content
        // alone. The height follows from the content and not from the frame, so a frame that is
        // still growing cuts the content off at its edge instead of squeezing it.
        const double full = std::ceil(focusHeight(width()) - 2 * kFocusInset);
        content_->setGeometry(static_cast<int>(kFocusInset), static_cast<int>(kFocusInset), inner,
                              std::max(static_cast<int>(full), 1));
    }

    // The header: the title and figure on the left, "收起" on the right.
    QVBoxLayout* header(QVBoxLayout& column, const std::string& title) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        // Handed back so that the stretch and stand cards can put their figure under the title.
        // The water card ignores it and shows its figure in the body.
        auto* left = new QVBoxLayout();
        left->setSpacing(2);
        left->setContentsMargins(0, 0, 0, 0);
        title_ = todayViewLabel(MacType::caption, PaperInk::inkSoft, content_);
        todayViewSetText(*title_, title);
        left->addWidget(title_);
        row->addLayout(left);
        row->addStretch(1);
        row->addSpacing(8);
        // Clearing the focus is all it takes to collapse: refresh() then turns all three cards
        // back into summaries.
        auto* collapse = new TodayPaperButton(todayCollapseTitle(), todayViewCollapseStyle(),
                                              [this] { page_.setTodayFocus(std::nullopt); }, environment_, content_);
        row->addWidget(collapse, 0, Qt::AlignTop);
        column.addLayout(row);
        return left;
    }

    void buildStretch(QVBoxLayout& column) {
        // The title comes from a card made of default figures, and refreshStretch() doesn't set it
        // again, so it has to be one that stays the same through the day. The stand card's title
        // is set anew at each refresh.
        QVBoxLayout* left = header(column, todayStretchCard({}).title);
        const TodayViewFigure figure = todayViewFigure(*left, content_, MacDenViewState::kDefaultTodayHeroSize);
        number_ = figure.number;
        unit_ = figure.unit;
        auto* body = new QHBoxLayout();
        body->setSpacing(14);
        line_ = todayViewLabel(MacType::caption, PaperInk::inkSoft, content_, true);
        body->addWidget(line_, 1);
        primary_ = new TodayPaperButton(std::string(), todayViewPrimaryStyle(36, 18, false),
                                        [this] { page_.startStretch(); }, environment_, content_);
        body->addWidget(primary_, 0, Qt::AlignVCenter);
        column.addLayout(body);
    }

    void refreshStretch(const DenTodayFigures& f) {
        const TodayStretchCard card = todayStretchCard(f);
        todayViewSetText(*number_, card.number);
        todayViewSetText(*unit_, card.unit);
        todayViewSetText(*line_, card.line);
        primary_->setTitle(card.buttonTitle);
        primary_->setEnabled(card.buttonEnabled);
        primary_->setDrawOpacity(card.buttonOpacity);
    }

    void buildWater(QVBoxLayout& column) {
        // The drink and the amount only complete the call; nothing but the title is used from this
        // card.
        header(column, todayWaterCard({}, DrinkSource::water, 250).title);
        auto* body = new QHBoxLayout();
        body->setSpacing(18);
        // The figure column.
        auto* figures = new QVBoxLayout();
        figures->setSpacing(6);
        auto* waterRow = new QHBoxLayout();
        waterRow->setSpacing(4);
        number_ = todayViewLabel(todayViewHero(MacDenViewState::kDefaultTodayHeroSize), PaperInk::ink, content_);
        unit_ = todayViewLabel(todayViewDigits(MacType::label), PaperInk::inkSoft, content_);
        waterRow->addWidget(number_, 0, Qt::AlignBaseline);
        waterRow->addWidget(unit_, 0, Qt::AlignBaseline);
        waterRow->addStretch(1);
        figures->addLayout(waterRow);
        line_ = todayViewLabel(kTodayViewCaption2, PaperInk::inkSoft, content_);
        figures->addWidget(line_);
        figures->addStretch(1);
        // The column gets a widget of its own so that it can have a minimum width. Short figures
        // then don't let the controls beside it slide to the left.
        auto* figureBox = new QWidget(content_);
        // Also moves the two figure labels and the note, made as children of content_, into the
        // box.
        figureBox->setLayout(figures);
        figures->setContentsMargins(0, 0, 0, 0);
        figureBox->setMinimumWidth(156);
        body->addWidget(figureBox, 0, Qt::AlignVCenter);
        // The control column.
        auto* controls = new QVBoxLayout();
        controls->setSpacing(10);
        auto* picker = new TodayViewCapsule(content_);
        auto* pickerRow = new QHBoxLayout(picker);
        pickerRow->setSpacing(2);
        pickerRow->setContentsMargins(4, 4, 4, 4);
        for (const TodayDrinkOption& option : kTodayDrinkOptions) {
            // Copied for the closure below, which lives on after the loop has ended.
            const DrinkSource source = option.source;
            auto* chip = new TodayPaperButton(drinkDisplayName(source), todayViewDrinkChipStyle(false),
                                              [this, source] { page_.chooseDrink(source); }, environment_, picker);
            pickerRow->addWidget(chip, 1);
            drinkChips_.push_back({source, chip});
        }
        controls->addWidget(picker);
        auto* actionRow = new QHBoxLayout();
        actionRow->setSpacing(8);
        auto* stepper = new TodayViewCapsule(content_);
        auto* stepperRow = new QHBoxLayout(stepper);
        stepperRow->setSpacing(4);
        stepperRow->setContentsMargins(4, 4, 4, 4);
        auto* minus = new TodayPaperButton(localized("减少", "今日记录喝水减量按钮"), todayViewRoundStyle("minus"),
                                           [this] { page_.stepDrinkAmount(-1); }, environment_, stepper);
        amount_ = todayViewLabel(todayViewDigits(MacType::caption), PaperInk::ink, stepper);
        // With the centred text this keeps the plus button in place while the amount gains or
        // loses a digit.
        amount_->setMinimumWidth(56);
        amount_->setAlignment(Qt::AlignCenter);
        auto* plus = new TodayPaperButton(localized("增加", "今日记录喝水加量按钮"), todayViewRoundStyle("plus"),
                                          [this] { page_.stepDrinkAmount(1); }, environment_, stepper);
        stepperRow->addWidget(minus);
        stepperRow->addWidget(amount_);
        stepperRow->addWidget(plus);
        actionRow->addWidget(stepper);
        TodayPaperButton::Style confirm = todayViewPrimaryStyle(36, 12, true);
        confirm.minScale = 0.82;
        primary_ = new TodayPaperButton(std::string(), confirm, [this] { page_.logTodayDrink(); }, environment_, content_);
        actionRow->addWidget(primary_, 1);
        controls->addLayout(actionRow);
        body->addLayout(controls, 1);
        column.addLayout(body);
    }

    void refreshWater(const DenTodayFigures& f) {
        // The chosen drink and its amount are not among the figures, so they are read from the
        // state, as waterCard() does.
        const MacDenViewState& state = page_.state();
        const TodayWaterCard card = todayWaterCard(f, state.todayDrinkSource.value(), state.todayDrinkAmount.value());
        todayViewSetText(*number_, card.waterText);
        todayViewSetText(*unit_, card.goalText);
        todayViewSetText(*line_, card.note);
        todayViewSetText(*amount_, card.amountText);
        primary_->setTitle(card.confirmTitle);
        for (const auto& [source, chip] : drinkChips_) {
            const bool chosen = source == state.todayDrinkSource.value();
            // Compared with the style the chip has now: moving the choice restyles two chips, and
            // a refresh without a new choice restyles none. All chips are built unchosen, so the
            // first refresh marks the right one.
            if (chip->style().fill.has_value() != chosen) chip->setStyle(todayViewDrinkChipStyle(chosen));
        }
    }

    void buildStand(QVBoxLayout& column) {
        QVBoxLayout* left = header(column, todayStandCard({}).title);
        const TodayViewFigure figure = todayViewFigure(*left, content_, MacDenViewState::kDefaultTodayHeroSize);
        number_ = figure.number;
        unit_ = figure.unit;
        line_ = todayViewLabel(MacType::caption, PaperInk::inkSoft, content_, true);
        column.addWidget(line_);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(8);
        // The closures read primaryAction_ and secondaryAction_ at the press, not at building.
        // refreshStand() changes them together with the titles, and the two must stay paired, or a
        // button would do something other than it says.
        primary_ = new TodayPaperButton(std::string(), todayViewPrimaryStyle(38, 14, true),
                                        [this] { page_.perform(primaryAction_); }, environment_, content_);
        secondary_ = new TodayPaperButton(std::string(), todayViewSecondaryStyle(),
                                          [this] { page_.perform(secondaryAction_); }, environment_, content_);
        buttons->addWidget(primary_, 1);
        buttons->addWidget(secondary_);
        column.addLayout(buttons);
    }

    void refreshStand(const DenTodayFigures& f) {
        const TodayStandCard card = todayStandCard(f);
        todayViewSetText(*title_, card.title);
        todayViewSetText(*number_, card.number);
        todayViewSetText(*unit_, card.unit);
        todayViewSetText(*line_, card.message);
        primary_->setTitle(card.primary.title);
        primaryAction_ = card.primary.action;
        if (card.secondary) {
            secondary_->setTitle(card.secondary->title);
            secondaryAction_ = card.secondary->action;
        }
        // Shown with the content only; hidden for good while the face offers no second button.
        secondary_->setHidden(!card.secondary);
    }

    TodayFocus kind_;
    DenTodayPage& page_;
    PaperEnvironment environment_;
    CardMode mode_ = CardMode::summary;
    QColor colour_;
    TodayViewFace* face_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* number_ = nullptr;
    QLabel* unit_ = nullptr;
    QLabel* line_ = nullptr;
    // Made by buildWater() alone and null in the other kinds, as secondary_ is in all but the
    // stand card. Code shared by the kinds must not use either one unchecked.
    QLabel* amount_ = nullptr;
    TodayPaperButton* primary_ = nullptr;
    TodayPaperButton* secondary_ = nullptr;
    TodayStandAction primaryAction_ = TodayStandAction::pauseOneHour;
    TodayStandAction secondaryAction_ = TodayStandAction::pauseUntilTomorrow;
    std::vector<std::pair<DrinkSource, TodayPaperButton*>> drinkChips_;
};

// MARK: - The page

MacDenTodayView::MacDenTodayView(DenTodayPage::Services services, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), environment_(environment), page_(std::make_unique<DenTodayPage>(services)) {
    // card() dereferences its slot without a check, so each kind has to get its card here before
    // anything else runs.
    for (const TodayFocus kind : kAllTodayFocus) {
        cards_[todayViewIndex(kind)] = new KindCard(kind, *page_, environment_, this);
    }
    bottomLine_ = todayViewLabel(todayViewDigits(MacType::caption), PaperInk::inkSoft, this, true);
    earnHint_ = todayViewLabel(todayViewDigits(MacType::caption), PaperInk::ink, this, true);
    // Starts hidden because bottomHeight() and placeBottom() count this line whenever it isn't
    // hidden.
    earnHint_->hide();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Comes after the cards and labels, which refresh() uses without checks. The direct call below
    // fills them in without waiting for a first revision.
    subscriptions_.push_back(page_->revision().subscribe([this](std::uint64_t) { refresh(); }));
    refresh();
}

MacDenTodayView::~MacDenTodayView() {
    // The page's subscriptions call into the cards: end them before the children go.
    subscriptions_.clear();
    morphTimer_.cancel();
    // A page taken down while shown leaves the screen too.
    if (page_->isShown()) page_->disappear();
}

MacDenTodayView::KindCard& MacDenTodayView::card(TodayFocus kind) const { return *cards_[todayViewIndex(kind)]; }

QRectF MacDenTodayView::cardRect(TodayFocus kind) const { return QRectF(card(kind).geometry()); }
MacDenTodayView::CardMode MacDenTodayView::cardMode(TodayFocus kind) const { return card(kind).mode(); }
QColor MacDenTodayView::cardColour(TodayFocus kind) const { return card(kind).colour(); }
QString MacDenTodayView::bottomLineText() const { return bottomLine_->text(); }
// isHidden() tells the label's own flag and not whether it can be seen, so the answer also holds
// while the page is off screen.
QString MacDenTodayView::earnHintText() const { return earnHint_->isHidden() ? QString() : earnHint_->text(); }

MacDenTodayView::Layout MacDenTodayView::layoutFor(double width, std::optional<TodayFocus> focus) const {
    Layout layout;
    if (!focus) {
        // Three equal columns and two gaps: a width of 560 with a spacing of 10 would give 180
        // each, at 0, 190 and 380. Each x is worked out from the slot and rounded only afterwards,
        // so rounding errors don't add up along the row.
        const double cardWidth = std::max((width - 2 * kSummarySpacing) / 3, 0.0);
        const double height = std::max(kSummaryMinHeight, TodayViewFace::summaryContentHeight() + 28);
        for (const TodayFocus kind : kAllTodayFocus) {
            const double x = static_cast<double>(todayViewIndex(kind)) * (cardWidth + kSummarySpacing);
            layout.cards[todayViewIndex(kind)] = QRectF(std::round(x), 0, std::round(cardWidth), height);
        }
        layout.cardsHeight = height;
        return layout;
    }
    const double chipHeight = TodayViewFace::chipHeight();
    // Two chips share the width with one gap: 400 with a spacing of 8 would give 196 each, at 0
    // and 204. The focused kind gets its own rectangle below them.
    const double chipWidth = std::max((width - kStripSpacing) / 2, 0.0);
    double x = 0;
    for (const TodayFocus kind : todayStripKinds(*focus)) {
        layout.cards[todayViewIndex(kind)] = QRectF(std::round(x), 0, std::round(chipWidth), chipHeight);
        x += chipWidth + kStripSpacing;
    }
    const double focusTop = chipHeight + kSpacing;
    // Here the layout depends on a card's texts: a message that wraps onto another line makes the
    // whole page taller, so placing the cards comes after refreshing them.
    const double focusHeight = std::ceil(card(*focus).focusHeight(width));
    layout.cards[todayViewIndex(*focus)] = QRectF(0, focusTop, width, focusHeight);
    layout.cardsHeight = focusTop + focusHeight;
    return layout;
}

double MacDenTodayView::bottomHeight(double width) const {
    const int w = std::max(static_cast<int>(width), 1);
    double height = bottomLine_->heightForWidth(w);
    // The gap of 4 is the one placeBottom() leaves. If they differed, the height asked for would
    // cut the hint off or leave a strip below it.
    if (!earnHint_->isHidden()) height += 4 + earnHint_->heightForWidth(w);
    return height;
}

int MacDenTodayView::heightForWidth(int width) const {
    // Answers for the focus the page holds now, and with the cards' final places: a parent gets
    // the height the morph ends at, not that of a frame on the way.
    const Layout layout = layoutFor(width, page_->state().todayFocus.value());
    return static_cast<int>(std::ceil(layout.cardsHeight + kSpacing + bottomHeight(width)));
}

QSize MacDenTodayView::sizeHint() const {
    // A widget that hasn't been laid out yet has no meaningful width, so the hint assumes at least
    // 560. One that is 700 wide is measured at 700.
    const int width = std::max(this->width(), 560);
    return {width, heightForWidth(width)};
}

QSize MacDenTodayView::minimumSizeHint() const { return {320, heightForWidth(320)}; }

void MacDenTodayView::refresh() {
    const DenTodayFigures f = page_->figures();
    const std::optional<TodayFocus> focus = page_->state().todayFocus.value();
    const bool focusChanged = !placedOnce_ || focus != shownFocus_;
    for (KindCard* kindCard : cards_) {
        const CardMode mode = !focus                     ? CardMode::summary
                              : kindCard->kind() == *focus ? CardMode::focus
                                                           : CardMode::chip;
        // The mode comes before the content, because the card's refresh() chooses its colour and
        // its chip or summary texts by the mode.
        if (mode != kindCard->mode()) kindCard->setMode(mode);
        kindCard->refresh(f);
    }
    todayViewSetText(*bottomLine_, todayBottomLine(f));
    if (f.recentEarnedHint) todayViewSetText(*earnHint_, *f.recentEarnedHint);
    // Settled before the placement below, which gives the hint a position only while it isn't
    // hidden.
    earnHint_->setVisible(f.recentEarnedHint.has_value());
    // A spring needs a real change of focus after a first placement, a page that asked for it, a
    // run loop to tick on and a visible widget. In other cases, such as an ordinary idle reading,
    // the cards are placed without starting one.
    const bool animated = placedOnce_ && focusChanged && page_->lastFocusChangeAnimated() &&
                          environment_.runLoop != nullptr && !environment_.reducesMotion() && isVisible();
    // Has to come before placeCards(), which lays the cards out for shownFocus_.
    shownFocus_ = focus;
    placeCards(animated);
    // Lets the parent layout ask for the height again, which a new focus, a longer text or the
    // hint may have changed.
    updateGeometry();
}

void MacDenTodayView::placeCards(bool animated) {
    const Layout layout = layoutFor(width(), shownFocus_);
    for (std::size_t i = 0; i < cards_.size(); ++i) morphTo_[i] = layout.cards[i];
    if (!animated) {
        // A plain refresh in mid-morph leaves the frames to the timer: morphTo_ has just been
        // renewed, and the next tick heads for it. Setting the geometry here would make the cards
        // jump to the end.
        if (!morphTimer_.active()) {
            for (std::size_t i = 0; i < cards_.size(); ++i) cards_[i]->setGeometry(morphTo_[i].toRect());
        }
        placedOnce_ = true;
        placeBottom();
        return;
    }
    // Starts from where the cards are now, not from where the last morph was heading, so a second
    // click halfway turns them round without a jump.
    for (std::size_t i = 0; i < cards_.size(); ++i) morphFrom_[i] = QRectF(cards_[i]->geometry());
    const double now = environment_.now();
    // The spring carries progress from 0 to 1 rather than a position, so one spring moves all
    // three cards. It goes back to 0 because the starting rectangles are new.
    morph_.snap(0);
    morph_.setTarget(1, now);
    // A timer left running by an interrupted morph is kept, as each tick reads the rectangles and
    // the progress anew.
    if (!morphTimer_.active()) {
        morphTimer_ = environment_.runLoop->scheduleRepeating(kMorphFrameSeconds, [this] { morphTick(); });
    }
    morphTick();
    // The lines at the bottom take no part in the morph and go straight to their final place.
    placeBottom();
}

void MacDenTodayView::morphTick() {
    const double now = environment_.now();
    const bool moving = morph_.isMoving(now);
    // At rest t is exactly 1, so the cards end on their targets whatever value the spring stopped
    // near. The timer is cancelled only after that last placement.
    const double t = moving ? morph_.value(now) : 1.0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        cards_[i]->setGeometry(todayViewLerp(morphFrom_[i], morphTo_[i], t).toRect());
    }
    if (!moving) morphTimer_.cancel();
}

void MacDenTodayView::placeBottom() {
    const Layout layout = layoutFor(width(), shownFocus_);
    const int w = std::max(width(), 1);
    const int top = static_cast<int>(std::ceil(layout.cardsHeight + kSpacing));
    const int lineHeight = bottomLine_->heightForWidth(w);
    bottomLine_->setGeometry(0, top, w, lineHeight);
    if (!earnHint_->isHidden()) earnHint_->setGeometry(0, top + lineHeight + 4, w, earnHint_->heightForWidth(w));
}

void MacDenTodayView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window returns.
    // They don't count as coming on screen, so the card the user had open stays open.
    if (!event->spontaneous()) page_->appear();
}

void MacDenTodayView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The counterpart to showEvent(): minimising the window leaves the focus alone, while hiding
    // the page from the program clears it.
    if (!event->spontaneous()) page_->disappear();
}

void MacDenTodayView::resizeEvent(QResizeEvent*) {
    // The rectangles of a running morph belong to the old width. The timer has to stop first,
    // since placeCards(false) leaves the frames untouched while it is active.
    morphTimer_.cancel();
    placeCards(false);
}

}  // namespace nappaw
