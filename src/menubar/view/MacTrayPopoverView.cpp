/*
 * Paints the tray popover and lays buttons over it, while the popover model decides what is shown.
 * A model revision runs rebuild, which computes the layout, resizes the widget and places the
 * buttons; a frame tick only repaints. paintEvent computes the layout afresh, so painted shapes
 * and button rectangles agree as long as both are derived from layoutFor. Clicks go straight back
 * to the model. Show, hide and activation events reach it through a small window bridge and a
 * visibility observer.
 */
#include "menubar/view/MacTrayPopoverView.hpp"

#include <QAccessible>
#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <functional>

#include "characters/view/CharacterView.hpp"
#include "clips/view/PetViewEnvironment.hpp"
#include "fish/view/FishGlyph.hpp"
#include "menubar/popover/TrayFishTip.hpp"
#include "paper/MacType.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

constexpr double kPad = MacTrayPopover::kPaddingPt;
constexpr double kGap = MacTrayPopover::kSpacingPt;
constexpr double kContentWidth = MacTrayPopover::kWidthPt - 2 * kPad;
constexpr double kTileHeight = 64;
constexpr double kPillHeight = 32;
constexpr double kQuickHeight = 38;
constexpr double kStatusHeight = 16;
constexpr double kDenButtonHeight = 40;
constexpr double kLinkHeight = 18;
constexpr double kBarHeight = 18;
constexpr double kStripHeight = 52;
// The fallback silhouette in paintPeek is drawn with fixed coordinates that reach 110 points above
// its feet, so it fits this size and would not follow a change to it.
constexpr double kPetSize = 112;
// The paper picture behind the peek, stretched to this rectangle from the peek's corner.
constexpr QSizeF kPeekPaperSize(296, 132);
constexpr double kLineWidth = 162;

QColor trayViewColor(TrayColor c, double opacity = 1) {
    const TrayRgb rgb = trayRgb(c);
    QColor q(rgb.red, rgb.green, rgb.blue);
    q.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return q;
}

QFont trayViewFont(PaperTextStyle style, PaperFontWeight weight, PaperFontDesign design = PaperFontDesign::standard) {
    return paperQFont(paperFont(style, weight, design));
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The heights fit what placeButtons and paintCard put inside a 14-point inset, so they change
// together. Stretch: 118 - 28 leaves 90, and its button spans 54 to 90. Water: 132 - 28 leaves
// 104, with the picker at 30 to 62 and the stepper row at 72 to 102. Stand needs 134 past the
// threshold for its two actions, the lower of which ends 2 points above the card's edge; without
// them 100 is enough.
double trayViewCardHeight(TrayTile tile, const MacTrayPopover& popover) {
    switch (tile) {
        case TrayTile::stand: return popover.standCard().pastThreshold ? 134 : 100;
        case TrayTile::water: return 132;
        case TrayTile::stretch: return 118;
    }
    return 118;
}

// A frame part-way between two frames (0: from, 1: to); an overshooting spring carries it past.
QRectF trayViewMorphFrame(const QRectF& from, const QRectF& to, double progress) {
    const auto mix = [progress](double a, double b) { return a + (b - a) * progress; };
    // A progress past 1 can drive a shrinking side below zero: from 134 to 32 at 1.5 gives -19,
    // which becomes 0.
    return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), std::max(0.0, mix(from.width(), to.width())),
                  std::max(0.0, mix(from.height(), to.height())));
}

// The fish mark, filling box.
void trayViewFishGlyph(QPainter& p, const QRectF& box, const QColor& colour) {
    FishGlyph{box.width(), box.height(), colour}.paint(p, box);
}

void trayViewText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, int maxLines = 1, double minScale = 1) {
    const PaperFittedText fitted = paperFitText(text, font, box.width(), maxLines, minScale);
    paperDrawFittedText(p, fitted, box, align, colour);
}

}  // namespace

// One control of the popover: painted to the popover's look, named for the accessibility tree.
class TrayButton final : public QAbstractButton {
public:
    // An overlay is only a click area with a name: the popover paints the tile or pill beneath it.
    // The other three kinds paint themselves, and plainText and symbolCircle ignore the fill given
    // to setLook.
    enum Kind { overlay, capsule, plainText, symbolCircle };
    TrayButton(Kind kind, const PaperEnvironment& environment, QWidget* parent)
        : QAbstractButton(parent), kind_(kind), bundle_(environment.bundle) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        press_ = std::make_unique<MacSquishPress>(*this, environment);
    }
    // The press squash of a frame the popover paints for this button (the tiles).
    QTransform pressTransform(const QRectF& frame) const { return press_->transform(frame); }
    // The title doubles as the accessible name, which buttonNamed searches by. For overlays and
    // symbol circles the button does not paint it, so there it matters only as a name. The font
    // comes by value because the underline is set on the copy.
    void setLook(const QString& title, TrayTint fill, TrayColor text, QFont font, bool underline = false,
                 double opacity = 1) {
        setText(title);
        setAccessibleName(title);
        fill_ = fill;
        textColour_ = text;
        font.setUnderline(underline);
        font_ = font;
        opacity_ = opacity;
        update();
    }
    void setSymbol(std::string name) { symbol_ = std::move(name); }
    void onHoverChanged(std::function<void(bool)> fn) { hoverChanged_ = std::move(fn); }

protected:
    void enterEvent(QEnterEvent* event) override {
        if (hoverChanged_) hoverChanged_(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (hoverChanged_) hoverChanged_(false);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        // Nothing is painted into the button, so a press has to be shown by the parent: a repaint
        // of a pressed or still moving overlay asks the popover to redraw just that rectangle.
        if (kind_ == overlay) {
            // The popover paints the tile with this button's squash.
            if (press_->isMoving() || isDown()) parentWidget()->update(geometry());
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(opacity_);
        const QRectF r = rect();
        if (press_) p.setTransform(press_->transform(r), true);
        if (kind_ == capsule) {
            p.setPen(Qt::NoPen);
            p.setBrush(trayViewColor(fill_.color, fill_.opacity));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            // The 10-point insets match the strip pill's width in placeButtons, which is the
            // measured text plus 20. A title too long for a fixed-width capsule may shrink, to 0.8
            // of its size at the least.
            trayViewText(p, r.adjusted(10, 0, -10, 0), text(), font_, trayViewColor(textColour_),
                         Qt::AlignHCenter | Qt::AlignVCenter, 1, 0.8);
        } else if (kind_ == plainText) {
            trayViewText(p, r, text(), font_, trayViewColor(textColour_), Qt::AlignLeft | Qt::AlignVCenter, 1, 0.85);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(trayViewColor(TrayColor::lightPaper));
            p.drawEllipse(r);
            drawPaperSymbol(p, symbol_, r.adjusted(7, 7, -7, -7), trayViewColor(textColour_), bundle_);
        }
    }

private:
    Kind kind_;
    TrayTint fill_;
    TrayColor textColour_ = TrayColor::ink;
    QFont font_;
    double opacity_ = 1;
    std::string symbol_;
    const ResourceFolder* bundle_ = nullptr;
    std::unique_ptr<MacSquishPress> press_;
    std::function<void(bool)> hoverChanged_;
};

namespace {
// The card of the fish pill's tip: how fish are earned at the computer, on paper cream.
class TrayFishTipCardView final : public QWidget {
public:
    static constexpr double kWidthPt = 292;
    static constexpr double kPaddingPt = 14;
    static constexpr double kSpacingPt = 10;
    static constexpr double kRowSpacingPt = 7;
    static constexpr double kRowHeightPt = 16;
    static constexpr double kTitleHeightPt = 18;
    static constexpr double kRulePt = 1.5;
    static constexpr int kFooterMaxLines = 4;

    // card_ is filled in the initialiser list, before the body measures it through heightPt and
    // footer. The size is fixed once, from the fonts and texts at construction; rounding the
    // height up keeps a fractional last line inside. The tip is held by reference and must outlive
    // the card.
    TrayFishTipCardView(TrayFishTip& tip, const ResourceFolder* bundle, QWidget* parent)
        : QWidget(parent), tip_(tip), bundle_(bundle), card_(trayFishTipCard()) {
        setAccessibleName(q(card_.title));
        setFixedSize(static_cast<int>(kWidthPt), static_cast<int>(std::ceil(heightPt())));
    }

    // Adds up the same steps that paintEvent takes down the card, so the two change together.
    // Three rows give 28 + 18 + 10 + 48 + 14 + 10 + 1.5 + 10 = 139.5 points before the footer. The
    // max keeps an empty list from subtracting a row gap.
    double heightPt() const {
        const auto rows = static_cast<double>(card_.rows.size());
        return 2 * kPaddingPt + kTitleHeightPt + kSpacingPt + rows * kRowHeightPt +
               std::max(0.0, rows - 1) * kRowSpacingPt + kSpacingPt + kRulePt + kSpacingPt + footer().lines.size() *
               footer().lineHeight;
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        tip_.cardHoverChanged(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        tip_.cardHoverChanged(false);
        QWidget::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(trayViewColor(TrayColor::ink, 0.16), 1));
        p.setBrush(trayViewColor(TrayColor::cream));
        p.drawRoundedRect(frame, 22, 22);
        const QRectF inner = QRectF(rect()).adjusted(kPaddingPt, kPaddingPt, -kPaddingPt, -kPaddingPt);
        const QColor ink = trayViewColor(TrayColor::ink);
        const QColor muted = trayViewColor(TrayColor::mutedBrown);
        double y = inner.top();
        trayViewFishGlyph(p, QRectF(inner.left(), y + (kTitleHeightPt - 11) / 2, 15, 11), ink);
        trayViewText(p, QRectF(inner.left() + 21, y, inner.width() - 21, kTitleHeightPt), q(card_.title),
                     trayViewFont(PaperTextStyle::subheadline, PaperFontWeight::bold), ink);
        y += kTitleHeightPt + kSpacingPt;
        const QFont symbolFont = trayViewFont(PaperTextStyle::caption, PaperFontWeight::bold);
        const QFont titleFont = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::bold);
        const QFont valueFont = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
        for (const TrayFishTipRow& row : card_.rows) {
            const double symbolSide = QFontMetricsF(symbolFont).height();
            drawPaperSymbol(p, row.symbol,
                            QRectF(inner.left() + (16 - symbolSide) / 2, y + (kRowHeightPt - symbolSide) / 2,
                                   symbolSide, symbolSide),
                            trayViewColor(TrayColor::buttonBrown), bundle_);
            const QString value = q(row.value);
            // The value is measured first and gets its full width at the right edge. The title
            // takes what remains after the 24-point symbol column and a 10-point gap, so a long
            // title gives way and not the figure.
            const double valueW = QFontMetricsF(valueFont).horizontalAdvance(value);
            trayViewText(p, QRectF(inner.right() - valueW, y, valueW, kRowHeightPt), value, valueFont, muted,
                         Qt::AlignRight | Qt::AlignVCenter);
            trayViewText(p, QRectF(inner.left() + 24, y, inner.width() - 24 - valueW - 10, kRowHeightPt), q(row.title),
                         titleFont, ink);
            y += kRowHeightPt + kRowSpacingPt;
        }
        // The loop has added a 7-point gap after the last row; 3 more make it the 10 points used
        // between sections.
        y += kSpacingPt - kRowSpacingPt;
        p.fillRect(QRectF(inner.left(), y, inner.width(), kRulePt), trayViewColor(TrayColor::ink, 0.16));
        y += kRulePt + kSpacingPt;
        const PaperFittedText text = footer();
        paperDrawFittedText(p, text, QRectF(inner.left(), y, inner.width(), inner.bottom() - y),
                            Qt::AlignLeft | Qt::AlignTop, muted);
    }

private:
    // Used both to measure and to paint, so the line breaks the height was computed from are the
    // ones drawn.
    PaperFittedText footer() const {
        return paperFitText(q(card_.footer), trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold),
                            kWidthPt - 2 * kPaddingPt, kFooterMaxLines);
    }

    TrayFishTip& tip_;
    const ResourceFolder* bundle_;
    TrayFishTipCard card_;
};
}  // namespace

namespace {
// The window the view is hosted in, as the visibility observer sees it.
class TrayViewWindowBridge final : public PopoverWindow {
public:
    // Watches the view through a QPointer, which turns null when the view is destroyed. The bridge
    // is shared and may be held longer, and then reports not visible.
    explicit TrayViewWindowBridge(QWidget* view) : view_(view) {}
    bool isVisible() const override { return view_ && view_->window()->isVisible(); }
    void useLightAppearance() override {}  // the view paints its own light palette
    Subscription observeKey(std::function<void(bool)> fn) override {
        const int id = ++nextId_;
        observers_->emplace_back(id, std::move(fn));
        // Held weakly: the subscription may outlive the window.
        std::weak_ptr<Observers> weak = observers_;
        return Subscription([weak, id] {
            if (auto list = weak.lock()) std::erase_if(*list, [id](const auto& o) { return o.first == id; });
        });
    }
    void report(bool becameKey) {
        // Iterates over a copy, since a callback may subscribe or unsubscribe and so change the
        // list. One removed during the round is still called in it.
        const auto copy = *observers_;
        for (const auto& o : copy) o.second(becameKey);
    }

private:
    QPointer<QWidget> view_;
    int nextId_ = 0;
    using Observers = std::vector<std::pair<int, std::function<void(bool)>>>;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};
}  // namespace

// Order matters: the environment is completed before the first button is made, the tip exists
// before the pill and card that use it, and rebuild comes last because placeButtons touches the
// widgets created here. The popover is held by reference and must outlive the view, as must the
// catalog if one is given; without a catalog the peek draws a plain silhouette.
MacTrayPopoverView::MacTrayPopoverView(MacTrayPopover& popover, const SkinCatalog* catalog,
                                       PaperEnvironment environment, QWidget* parent)
    : QWidget(parent), popover_(popover), catalog_(catalog), environment_(environment) {
    // Falls back to the popover's own clock and motion setting. Both pointers are dereferenced
    // further down for the tip, so neither may stay null.
    if (!environment_.runLoop) environment_.runLoop = &popover_.loop();
    if (!environment_.reduceMotion) environment_.reduceMotion = &popover_.reduceMotionSetting();
    setAccessibleName(QStringLiteral("Lumaro"));
    // Qt then skips erasing the widget before a paint, which obliges paintEvent to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);

    for (std::size_t i = 0; i < tileButtons_.size(); ++i) {
        tileButtons_[i] = makeButton(TrayButton::overlay);
        const TrayTile tile = kAllTrayTiles[i];
        connect(tileButtons_[i], &QAbstractButton::clicked, this, [this, tile] { popover_.toggleTile(tile); });
    }
    for (std::size_t i = 0; i < quickButtons_.size(); ++i) {
        quickButtons_[i] = makeButton(TrayButton::capsule);
        // Relies on the button index being the slot's value: 0 drink, 1 pet, 2 stretch, 3
        // reminders. placeButtons uses the same index for the looks.
        const auto slot = static_cast<TrayQuickSlot>(i);
        connect(quickButtons_[i], &QAbstractButton::clicked, this, [this, slot] { popover_.triggerQuickAction(slot); });
    }
    collapseButton_ = makeButton(TrayButton::plainText);
    connect(collapseButton_, &QAbstractButton::clicked, this, [this] { popover_.collapseOpenTile(); });
    stoodUpButton_ = makeButton(TrayButton::capsule);
    connect(stoodUpButton_, &QAbstractButton::clicked, this, [this] { popover_.markStoodUp(); });
    pauseLink_ = makeButton(TrayButton::plainText);
    connect(pauseLink_, &QAbstractButton::clicked, this, [this] { popover_.pauseRemindersForAnHour(); });
    for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
        chipButtons_[i] = makeButton(TrayButton::capsule);
        // Chip i stands for the i-th picker source. The chips of waterCard have to come in the
        // same order, or a chip would show one drink and select another.
        const DrinkSource source = kTrayPickerDrinkSources[i];
        connect(chipButtons_[i], &QAbstractButton::clicked, this, [this, source] { popover_.selectDrinkSource(source); });
    }
    minusButton_ = makeButton(TrayButton::symbolCircle);
    minusButton_->setSymbol("minus");
    minusButton_->setLook(QStringLiteral("−"), {}, TrayColor::ink, footnote);
    connect(minusButton_, &QAbstractButton::clicked, this, [this] { popover_.adjustDrinkAmount(-1); });
    plusButton_ = makeButton(TrayButton::symbolCircle);
    plusButton_->setSymbol("plus");
    plusButton_->setLook(QStringLiteral("+"), {}, TrayColor::ink, footnote);
    connect(plusButton_, &QAbstractButton::clicked, this, [this] { popover_.adjustDrinkAmount(+1); });
    confirmButton_ = makeButton(TrayButton::capsule);
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { popover_.confirmDrink(); });
    stretchButton_ = makeButton(TrayButton::capsule);
    connect(stretchButton_, &QAbstractButton::clicked, this, [this] { popover_.startStretchTogether(); });
    stripPill_ = makeButton(TrayButton::capsule);
    connect(stripPill_, &QAbstractButton::clicked, this, [this] { popover_.performUpdatePrimaryAction(); });
    stripDismiss_ = makeButton(TrayButton::symbolCircle);
    stripDismiss_->setSymbol("xmark");
    connect(stripDismiss_, &QAbstractButton::clicked, this, [this] { popover_.dismissUpdateVersion(); });
    denButton_ = makeButton(TrayButton::capsule);
    connect(denButton_, &QAbstractButton::clicked, this, [this] { popover_.openDen(); });
    denLink_ = makeButton(TrayButton::plainText);
    connect(denLink_, &QAbstractButton::clicked, this, [this] { popover_.openDen(); });
    showHideButton_ = makeButton(TrayButton::plainText);
    connect(showHideButton_, &QAbstractButton::clicked, this, [this] { popover_.toggleDesktopVisibility(); });
    passThroughButton_ = makeButton(TrayButton::plainText);
    connect(passThroughButton_, &QAbstractButton::clicked, this, [this] { popover_.togglePassThrough(); });
    quitButton_ = makeButton(TrayButton::plainText);
    connect(quitButton_, &QAbstractButton::clicked, this, [this] { popover_.quit(); });
    fishTip_ = std::make_unique<TrayFishTip>(*environment_.runLoop, *environment_.reduceMotion);
    fishPill_ = makeButton(TrayButton::overlay);
    fishPill_->onHoverChanged([this](bool hovering) { fishTip_->pillHoverChanged(hovering); });
    connect(fishPill_, &QAbstractButton::clicked, this, [this] { fishTip_->pillClicked(); });
    fishCard_ = new TrayFishTipCardView(*fishTip_, environment_.bundle, this);
    fishCard_->hide();
    // A tip change moves, shows or hides just the card, so no button is placed again; the repaint
    // covers the pill, whose hover growth paintStatusLine draws.
    fishTipSubscription_ = fishTip_->revision().subscribe([this](std::uint64_t) {
        placeFishTip(currentLayout());
        update();
    });
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::WindowShortcut);
    connect(quit, &QShortcut::activated, this, [this] { popover_.quit(); });

    auto bridge = std::make_shared<TrayViewWindowBridge>(this);
    windowBridge_ = bridge;
    // The model learns of showing and hiding by this route. The bridge is also kept in
    // windowBridge_, because event() reports through it.
    observer_ = std::make_unique<MacPopoverVisibilityObserver>(
        popover_.loop(), [this] { popover_.popoverDidShow(); }, [this] { popover_.popoverDidHide(); });
    observer_->observe(windowBridge_);

    // A revision may change sizes and buttons and needs the full rebuild; a frame is an animation
    // step and needs only paint.
    revisionSubscription_ = popover_.revision().subscribe([this](std::uint64_t) { rebuild(); });
    frameSubscription_ = popover_.frame().subscribe([this](std::uint64_t) { update(); });
    rebuild();
}

// Members are destroyed before QWidget deletes the remaining children, so without these deletes
// the pill and card would outlive fishTip_ for a moment. Deleting a child also takes it off the
// parent's list, hence no second delete.
MacTrayPopoverView::~MacTrayPopoverView() {
    // The pill and the card call into the tip: they go before it does.
    delete fishCard_;
    delete fishPill_;
}

TrayButton* MacTrayPopoverView::makeButton(int kind) {
    auto* button = new TrayButton(static_cast<TrayButton::Kind>(kind), environment_, this);
    button->hide();
    return button;
}

void MacTrayPopoverView::setPaperBackground(const QImage& image) {
    // The peek shows the paper stretched over one fixed rectangle: keep it at that size, in
    // pixels of the sharpest screen, rather than the whole picture (a large still kept for the
    // popover's whole life).
    paperBackground_ = {};
    // A null image just clears the background, and the peek then shows its plain shade.
    if (!image.isNull()) {
        qreal ratio = devicePixelRatioF();
        for (const QScreen* screen : QGuiApplication::screens()) ratio = std::max(ratio, screen->devicePixelRatio());
        // At a ratio of 2 the 296 by 132 points become 592 by 264 pixels. expandedTo keeps at
        // least one pixel each way.
        const QSize pixels = (kPeekPaperSize * ratio).toSize().expandedTo(QSize(1, 1));
        paperBackground_ = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        paperBackground_.setDevicePixelRatio(ratio);
    }
    update();
}

QSize MacTrayPopoverView::sizeHint() const {
    return QSize(static_cast<int>(MacTrayPopover::kWidthPt), static_cast<int>(std::ceil(currentLayout().height)));
}

TrayPopoverLayout MacTrayPopoverView::currentLayout() const { return layoutFor(popover_.expandedTile()); }

// Stacks the rows from the top padding down and records where each lands. The open tile is a
// parameter because paintTiles also needs the layout a morph started from; the rest, such as the
// stand card's height and the strip, comes from the model as it is now. Rectangles of rows that
// are not shown stay null, and paintEvent tests the strip for that.
TrayPopoverLayout MacTrayPopoverView::layoutFor(std::optional<TrayTile> open) const {
    TrayPopoverLayout l;
    l.open = open;
    double y = kPad;
    // A call places a row at the running y and moves y past it and one gap. With a topInset of 2
    // the row starts 2 points lower, and what follows moves down as well.
    const auto add = [&](TraySection s, double height, double topInset = 0) {
        const QRectF r(kPad, y + topInset, kContentWidth, height);
        l.sections.emplace_back(s, r);
        y += topInset + height + kGap;
        return r;
    };
    l.peek = add(TraySection::peek, MacTrayPopover::kPeekHeightPt);
    if (!open) {
        const QRectF area = add(TraySection::tiles, kTileHeight);
        const double w = (kContentWidth - 2 * 8) / 3;
        for (std::size_t i = 0; i < 3; ++i) l.tileFrames[i] = QRectF(area.left() + i * (w + 8), area.top(), w, kTileHeight);
        l.statusLine = add(TraySection::statusLine, kStatusHeight);
        l.quickGrid = add(TraySection::quickActions, 2 * kQuickHeight + 8);
        // Must agree with updateStrip(), which decides in placeButtons whether the strip's buttons
        // appear: they are positioned within the rectangle reserved here.
        if (trayShowsUpdateStrip(popover_.update())) l.strip = add(TraySection::updateStrip, kStripHeight);
        l.denButton = add(TraySection::denButton, kDenButtonHeight);
    } else {
        const double cardHeight = trayViewCardHeight(*open, popover_);
        const QRectF area = add(TraySection::tiles, kPillHeight + 8 + cardHeight);
        const auto others = trayCompactTiles(*open);
        const double w = (kContentWidth - 8) / 2;
        // The two closed tiles become pills side by side in row order: with water open, stretch is
        // left and stand right. Frames are stored by the tile's enum value, which equals its index
        // in kAllTrayTiles; placeButtons and paintTiles read them by that index.
        for (std::size_t i = 0; i < others.size(); ++i)
            l.tileFrames[static_cast<std::size_t>(others[i])] = QRectF(area.left() + i * (w + 8), area.top(), w, kPillHeight);
        l.tileFrames[static_cast<std::size_t>(*open)] =
            QRectF(area.left(), area.top() + kPillHeight + 8, kContentWidth, cardHeight);
        l.denLink = add(TraySection::denLink, kLinkHeight, 2);
    }
    l.bottomBar = add(TraySection::bottomBar, kBarHeight, 2);
    // The last add left a gap below the bottom bar; the bottom padding replaces it.
    l.height = y - kGap + kPad;
    return l;
}

// isVisibleTo asks about the card's own state below this view, so the answer holds even while the
// popover itself is not on screen.
QWidget* MacTrayPopoverView::fishTipCard() const { return fishCard_->isVisibleTo(this) ? fishCard_ : nullptr; }

// One source for the painted pill, its click area and the tip's position. The 28 extra points hold
// 19 before the text for the fish mark and 6 after it, with 3 to spare.
QRectF MacTrayPopoverView::fishPillFrame(const QRectF& row) const {
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const double pillW = QFontMetricsF(footnote).horizontalAdvance(q(popover_.fishPillText())) + 16 + 12;
    return QRectF(row.left(), row.top(), pillW, row.height());
}

void MacTrayPopoverView::placeFishTip(const TrayPopoverLayout& l) {
    if (l.open || !fishTip_->shown().value()) {
        fishCard_->hide();
        return;
    }
    // Under the pill, kept inside the popover.
    const QRectF pill = fishPillFrame(l.statusLine);
    const double x = (MacTrayPopover::kWidthPt - fishCard_->width()) / 2;
    // Prefers 6 points below the pill but moves up to stay 8 above the popover's bottom edge: with
    // the pill ending at 200, a popover 380 high and a card of 200, it lands at 172 and not 206. A
    // card too tall for that starts at the top edge.
    const double y = std::min(pill.bottom() + 6, l.height - fishCard_->height() - 8);
    fishCard_->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(std::max(0.0, y))));
    fishCard_->show();
    fishCard_->raise();
}

// Matches the exact title given to setLook, among buttons that would be visible with the view
// shown. If two share a title the first child found wins; no match gives a null pointer.
QAbstractButton* MacTrayPopoverView::buttonNamed(const QString& name) const {
    for (auto* child : findChildren<QAbstractButton*>())
        if (child->isVisibleTo(this) && child->accessibleName() == name) return child;
    return nullptr;
}

void MacTrayPopoverView::rebuild() {
    const TrayPopoverLayout layout = currentLayout();
    const int height = static_cast<int>(std::ceil(layout.height));
    // The size is touched only when it differs, since a revision may alter nothing but texts.
    // setFixedSize moves the lower and upper limit at once, so the popover can grow and shrink
    // with its content; as a top-level window it is also fitted to the hint.
    if (this->height() != height || width() != static_cast<int>(MacTrayPopover::kWidthPt)) {
        setFixedSize(static_cast<int>(MacTrayPopover::kWidthPt), height);
        if (isWindow()) adjustSize();
    }
    placeButtons(layout);
    update();
}

// Hides the buttons first and then shows those the layout calls for, so a control left from the
// former state cannot remain clickable. Widths taken from a text are measured with the font that
// setLook receives.
void MacTrayPopoverView::placeButtons(const TrayPopoverLayout& l) {
    for (auto* child : findChildren<TrayButton*>()) child->hide();
    const auto place = [](TrayButton* b, const QRectF& r) {
        // Rounds outwards to whole points, so the click area may exceed the painted shape by less
        // than a point on a side but does not cut into it.
        b->setGeometry(r.toAlignedRect());
        b->show();
    };
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const QFont subBold = trayViewFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
    const QFont captionBold = trayViewFont(PaperTextStyle::caption, PaperFontWeight::bold);

    for (std::size_t i = 0; i < 3; ++i) {
        const TrayTile tile = kAllTrayTiles[i];
        if (l.open == tile) continue;  // the open card is not a button
        const TrayTileStat stat = popover_.tileStat(tile);
        tileButtons_[i]->setLook(q(stat.title), {}, TrayColor::ink, footnote);
        // Screen readers read the tile's figure with its title.
        tileButtons_[i]->setAccessibleDescription(q(stat.unit.empty() ? stat.value : stat.value + " " + stat.unit));
        place(tileButtons_[i], l.tileFrames[i]);
    }
    // The peek's place heading and the status line are painted: the popover carries them for
    // screen readers.
    setAccessibleDescription(q(popover_.peekPlaceText()) + QStringLiteral("，") + q(popover_.reminderText()));
    if (!l.open) {
        const auto buttons = popover_.quickButtons();
        const double w = (kContentWidth - 8) / 2;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const auto& b = buttons[i];
            quickButtons_[i]->setLook(q(b.title), b.tint, b.dimmed ? TrayColor::mutedBrown : TrayColor::ink, subBold,
                                      false, b.opacity);
            quickButtons_[i]->setEnabled(b.enabled);
            // i % 2 is the column and i / 2, an integer division, the row, so index 3 (reminders)
            // lands at the lower right.
            place(quickButtons_[i], QRectF(l.quickGrid.left() + (i % 2) * (w + 8),
                                           l.quickGrid.top() + static_cast<double>(i / 2) * (kQuickHeight + 8), w,
                                           kQuickHeight));
        }
        if (const auto strip = popover_.updateStrip()) {
            stripPill_->setLook(q(strip->trailingText), {TrayColor::buttonBrown, 1}, TrayColor::cream, captionBold);
            // While a download runs paintStrip draws a tag in this place, so the pill stays hidden
            // and there is nothing to click.
            if (strip->trailing != TrayUpdateStrip::Trailing::downloadingTag) {
                const double pillW = QFontMetricsF(captionBold).horizontalAdvance(q(strip->trailingText)) + 20;
                // Counted from the strip's right edge: 12 points of inset, and with a dismiss
                // circle its 22 points and a gap of 10 as well, so the pill ends 44 points in
                // instead of 12.
                const double right = l.strip.right() - 12 - (strip->showsDismiss ? 22 + 10 : 0);
                place(stripPill_, QRectF(right - pillW, l.strip.center().y() - 12, pillW, 24));
            }
            if (strip->showsDismiss) {
                stripDismiss_->setLook(q(strip->dismissHelp), {}, TrayColor::mutedBrown, captionBold);
                stripDismiss_->setToolTip(q(strip->dismissHelp));
                place(stripDismiss_, QRectF(l.strip.right() - 12 - 22, l.strip.center().y() - 11, 22, 22));
            }
        }
        denButton_->setLook(q(trayDenButtonTitle()), {TrayColor::buttonBrown, 1}, TrayColor::cream, subBold);
        place(denButton_, l.denButton);
        fishPill_->setLook(q(popover_.fishPillText()), {}, TrayColor::ink, footnote);
        place(fishPill_, fishPillFrame(l.statusLine));
    } else {
        const QRectF card = l.tileFrames[static_cast<std::size_t>(*l.open)];
        const QRectF inner = card.adjusted(14, 14, -14, -14);
        collapseButton_->setLook(q(trayCollapseTitle()), {}, TrayColor::mutedBrown, footnote, true);
        // paintCard limits the card's heading to 40 points less than the inner width, which leaves
        // 10 points between it and this link.
        place(collapseButton_, QRectF(inner.right() - 30, inner.top(), 30, 16));
        switch (*l.open) {
            case TrayTile::stand: {
                const auto stand = popover_.standCard();
                if (stand.pastThreshold) {
                    stoodUpButton_->setLook(q(stand.stoodUpTitle), {TrayColor::buttonBrown, 1}, TrayColor::cream,
                                            subBold);
                    // Past the threshold the two actions take the place of the progress line,
                    // which paintCard puts at the same 56-point offset.
                    place(stoodUpButton_, QRectF(inner.left(), inner.top() + 56, inner.width(), 36));
                    pauseLink_->setLook(q(stand.pauseTitle), {}, TrayColor::ink, footnote, true);
                    place(pauseLink_, QRectF(inner.left(), inner.top() + 100, 90, 18));
                }
                break;
            }
            case TrayTile::water: {
                const auto water = popover_.waterCard();
                const QRectF picker(inner.left(), inner.top() + 30, inner.width(), 32);
                const double chipW = (picker.width() - 6 - 4 * 2) / 5;
                for (std::size_t i = 0; i < water.chips.size() && i < chipButtons_.size(); ++i) {
                    const auto& chip = water.chips[i];
                    // An unselected chip has a fill of opacity 0, which lets the painted picker
                    // show through; only the selected one has a visible capsule.
                    chipButtons_[i]->setLook(q(chip.title),
                                             chip.selected ? TrayTint{TrayColor::buttonBrown, 1} : TrayTint{TrayColor::cream, 0},
                                             chip.selected ? TrayColor::cream : TrayColor::ink, captionBold);
                    place(chipButtons_[i], QRectF(picker.left() + 3 + i * (chipW + 2), picker.top() + 3, chipW, 26));
                }
                const QRectF row(inner.left(), picker.bottom() + 10, inner.width(), 30);
                place(minusButton_, QRectF(row.left() + 3, row.top() + 3, 24, 24));
                // The offset of 81 is inset 3, minus 24, gap 3, 48 for the painted amount and gap
                // 3. paintCard repeats these numbers for the background and the amount, so both
                // places change together.
                place(plusButton_, QRectF(row.left() + 3 + 24 + 3 + 48 + 3, row.top() + 3, 24, 24));
                confirmButton_->setLook(q(water.confirmLabel), {TrayColor::buttonBrown, 1}, TrayColor::cream, footnote);
                const double stepperW = 3 + 24 + 3 + 48 + 3 + 24 + 3;
                place(confirmButton_, QRectF(row.left() + stepperW + 7, row.top(), row.width() - stepperW - 7, 30));
                break;
            }
            case TrayTile::stretch: {
                const auto stretch = popover_.stretchCard();
                stretchButton_->setLook(q(stretch.buttonTitle), {TrayColor::buttonBrown, 1}, TrayColor::cream, subBold,
                                        false, stretch.buttonEnabled ? 1 : 0.55);
                // The button paints itself and does not look at its enabled state, so this only
                // blocks clicks; the 0.55 opacity above is what shows it.
                stretchButton_->setEnabled(stretch.buttonEnabled);
                place(stretchButton_, QRectF(inner.left(), inner.top() + 54, inner.width(), 36));
                break;
            }
        }
        denLink_->setLook(q(trayDenLinkTitle()), {}, TrayColor::ink, subBold);
        place(denLink_, QRectF(l.denLink.left(), l.denLink.top(), 140, l.denLink.height()));
    }
    const auto bar = popover_.bottomBar();
    double x = l.bottomBar.left();
    // The link is optional: without it x stays put and the pass-through link moves to the left
    // edge.
    if (bar.showHide) {
        showHideButton_->setLook(q(bar.showHide->title), {}, TrayColor::mutedBrown, footnote);
        const double w = QFontMetricsF(footnote).horizontalAdvance(q(bar.showHide->title)) + 4;
        place(showHideButton_, QRectF(x, l.bottomBar.top(), w, l.bottomBar.height()));
        x += w + 12;
    }
    passThroughButton_->setLook(q(bar.passThroughTitle), {}, bar.passThroughColor, footnote);
    passThroughButton_->setToolTip(q(bar.passThroughTooltip));
    const double pw = QFontMetricsF(footnote).horizontalAdvance(q(bar.passThroughTitle)) + 4;
    place(passThroughButton_, QRectF(x, l.bottomBar.top(), pw, l.bottomBar.height()));
    quitButton_->setLook(q(bar.quitTitle), {}, TrayColor::mutedBrown, footnote);
    const double qw = QFontMetricsF(footnote).horizontalAdvance(q(bar.quitTitle)) + 4;
    place(quitButton_, QRectF(l.bottomBar.right() - qw, l.bottomBar.top(), qw, l.bottomBar.height()));
    // An opened tile hides the status line and with it the pill: its tip goes too.
    if (l.open && (fishTip_->shown().value() || fishTip_->isHoveringPill())) fishTip_->reset();
    // Runs last and after the reset above, so it acts on the tip's final state.
    placeFishTip(l);
}

bool MacTrayPopoverView::event(QEvent* event) {
    auto* bridge = static_cast<TrayViewWindowBridge*>(windowBridge_.get());
    switch (event->type()) {
        // Being shown counts as becoming key even before activation, and a window that is shown
        // and then activated reports true twice in a row.
        case QEvent::WindowActivate:
        case QEvent::Show: bridge->report(true); break;
        case QEvent::WindowDeactivate: bridge->report(false); break;
        case QEvent::Hide:
            bridge->report(false);
            if (fishTip_) fishTip_->reset();
            break;
        default: break;
    }
    return QWidget::event(event);
}

void MacTrayPopoverView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(rect(), trayViewColor(TrayColor::cream));
    const TrayPopoverLayout layout = currentLayout();
    paintPeek(p, layout.peek);
    paintTiles(p, layout);
    if (!layout.open) {
        paintStatusLine(p, layout.statusLine);
        if (!layout.strip.isNull()) paintStrip(p, layout.strip);
        if (popover_.denButtonHasRedDot()) {
            const QFont subBold = trayViewFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
            const double w = QFontMetricsF(subBold).horizontalAdvance(q(trayDenButtonTitle()));
            p.setPen(Qt::NoPen);
            p.setBrush(trayViewColor(TrayColor::systemRed));
            p.drawEllipse(QRectF(layout.denButton.center().x() + w / 2 + 6, layout.denButton.center().y() - 3.5, 7, 7));
        }
    }
}

void MacTrayPopoverView::paintPeek(QPainter& p, const QRectF& peek) const {
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(peek, 22, 22);
    // What is painted until the last restore is cut to the rounded window, including a pet whose
    // offset takes it past the edge.
    p.setClipPath(clip);
    p.fillRect(peek, trayViewColor(TrayColor::paperShade));
    if (!paperBackground_.isNull()) p.drawImage(QRectF(peek.topLeft(), kPeekPaperSize), paperBackground_);

    // The pet in the lower trailing corner, sprung by the popover's pose.
    const TrayPetPose pose = popover_.petPoseAt(popover_.loop().uptimeSeconds());
    const QRectF box(peek.right() - kPetSize, peek.bottom() - kPetSize, kPetSize, kPetSize);
    p.save();
    p.setOpacity(pose.opacity);
    // The origin moves to the bottom centre of the pet's box, so scaling squashes towards the
    // feet. From here on y is 0 at the feet and negative upwards: the box runs from -56 to 56
    // across and from -112 to 0 down.
    const QPointF anchor(box.center().x() + pose.offsetX, box.bottom() + pose.offsetY);
    p.translate(anchor);
    p.scale(pose.scaleX, pose.scaleY);
    const QRectF local(-kPetSize / 2, -kPetSize, kPetSize, kPetSize);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 23, 20, 40));
    p.drawEllipse(QRectF(-kPetSize * 0.3, -6, kPetSize * 0.6, 10));  // contact shadow
    if (catalog_) {
        CharacterInput input;
        input.state = popover_.peekPose() == TrayPeekPose::idle ? CharacterState::idle : CharacterState::happy;
        PetViewEnvironment environment;
        environment.landingLayout = true;
        environment.externalContactShadow = true;
        environment.eyeOverlay = popover_.blinkOverlay();
        CharacterView::paintCharacter(p, *catalog_, popover_.effectiveSkinID(), input, kPetSize, local, environment,
                                      PetFacing::right);
    } else {
        // A plain sitting silhouette: body, head, ears, and eyes that close during a blink.
        p.setBrush(trayViewColor(TrayColor::ink));
        p.drawEllipse(QRectF(-30, -62, 60, 62));
        p.drawEllipse(QRectF(-26, -100, 52, 46));
        QPolygonF ears;
        ears << QPointF(-24, -86) << QPointF(-18, -110) << QPointF(-6, -96) << QPointF(6, -96) << QPointF(18, -110)
             << QPointF(24, -86);
        p.drawPolygon(ears);
        p.setBrush(trayViewColor(TrayColor::cream));
        const auto& overlay = popover_.blinkOverlay();
        // Eye height: 8 open, 1.5 closed, 4 for any other overlay, which covers the half-closed
        // picture. The ellipses are centred on y -82, so they narrow evenly from above and below.
        const double eyeH = !overlay ? 8 : *overlay == kTrayBlinkClosed ? 1.5 : 4;
        p.drawEllipse(QRectF(-14, -82 - eyeH / 2, 8, eyeH));
        p.drawEllipse(QRectF(6, -82 - eyeH / 2, 8, eyeH));
    }
    // Ends the scale, offset and opacity of the pet. The clip from the outer save stays in force
    // for the text, which lies over the pet.
    p.restore();

    // The heading and the line on the left.
    const QRectF column = peek.adjusted(14, 12, -14, -12);
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const QFont body = trayViewFont(PaperTextStyle::body, PaperFontWeight::semibold);
    const auto& snap = popover_.snapshot();
    p.setPen(Qt::NoPen);
    p.setBrush(trayViewColor(TrayColor::ink));
    const QRectF dot(column.left(), column.top() + 4, 7, 7);
    // Filled while the pet is here, a ring while it is away. The ring is inset by 0.7, half its
    // 1.4 pen, so both have the same outer size of 7.
    if (snap.isOnMac) {
        p.drawEllipse(dot);
    } else {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(trayViewColor(TrayColor::ink), 1.4));
        p.drawEllipse(dot.adjusted(0.7, 0.7, -0.7, -0.7));
    }
    QString heading = q(popover_.peekPlaceText()) + QLatin1Char(' ') + q(snap.petName);
    if (const auto sitting = popover_.peekSittingText()) heading += QLatin1Char(' ') + q(*sitting);
    trayViewText(p, QRectF(column.left() + 13, column.top(), column.width() - 13, 15), heading, footnote,
                 trayViewColor(TrayColor::ink));
    const PaperFittedText line = paperFitText(q(popover_.peekLine()), body, kLineWidth, 2);
    // Anchored at the column's bottom by the height actually fitted, so a single line sits at the
    // bottom and a second one grows upwards.
    const QRectF lineBox(column.left(), column.bottom() - line.height(), kLineWidth, line.height());
    paperDrawFittedText(p, line, lineBox, Qt::AlignLeft, trayViewColor(TrayColor::ink));
    p.restore();
}

void MacTrayPopoverView::paintTiles(QPainter& p, const TrayPopoverLayout& target) const {
    const auto morph = popover_.tileMorphAt(popover_.loop().uptimeSeconds());
    // At progress 1 or beyond the target layout is drawn as it is. Before that both layouts are
    // computed, and each tile travels from its old frame to its new one.
    const bool morphing = morph.progress < 1 && morph.from != morph.to;
    const TrayPopoverLayout from = morphing ? layoutFor(morph.from) : target;
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const QFont subBold = trayViewFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
    const QFont figure = trayViewFont(PaperTextStyle::title, PaperFontWeight::black, PaperFontDesign::rounded);
    const auto radiusFor = [](const TrayPopoverLayout& l, TrayTile tile, const QRectF& r) {
        if (!l.open) return 18.0;
        return l.open == tile ? 22.0 : r.height() / 2;
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const TrayTile tile = kAllTrayTiles[i];
        const TrayTileStat stat = popover_.tileStat(tile);
        QRectF frame = target.tileFrames[i];
        double radius = radiusFor(target, tile, frame);
        if (morphing) {
            const QRectF a = from.tileFrames[i];
            const double ra = radiusFor(from, tile, a);
            // Halfway from the row to an open water card, radius 18 to 22 gives 20 and height 64
            // to 132 gives 98. When drawn, the radius is also capped at half the current height,
            // so corners cannot overlap on a flat frame.
            radius = ra + (radius - ra) * std::clamp(morph.progress, 0.0, 1.0);
            frame = trayViewMorphFrame(a, frame, morph.progress);
        }
        p.save();
        // The open tile's button is hidden, so the card gets no press squash. The squash is
        // computed for the frame being painted and not for the button's rectangle, which is
        // already at the target.
        if (tileButtons_[i]->isVisible()) p.setTransform(tileButtons_[i]->pressTransform(frame), true);
        p.setPen(Qt::NoPen);
        p.setBrush(trayViewColor(stat.tint));
        p.drawRoundedRect(frame, std::min(radius, frame.height() / 2), std::min(radius, frame.height() / 2));
        if (morphing && morph.progress < 0.6) {  // the contents come in as the shape settles
            // Balances the save above before leaving early; otherwise the squash would carry over
            // to the next tile.
            p.restore();
            continue;
        }
        // Contents use the final frame and not the moving one, so the texts appear in place and do
        // not slide with the shape.
        const QRectF r = target.tileFrames[i];
        if (!target.open) {
            const QRectF inner = r.adjusted(12, 10, -12, -10);
            trayViewText(p, QRectF(inner.left(), inner.top(), inner.width(), 14), q(stat.title), footnote,
                         trayViewColor(TrayColor::mutedBrown));
            const QString value = q(stat.value);
            // At most 70 percent of the width goes to the figure, which may shrink to 0.75; the
            // unit then starts 2 points after the width it really took.
            const PaperFittedText v = paperFitText(value, figure, inner.width() * 0.7, 1, 0.75);
            paperDrawFittedText(p, v, QRectF(inner.left(), inner.top() + 17, inner.width(), 28), Qt::AlignLeft,
                                trayViewColor(TrayColor::ink));
            if (!stat.unit.empty()) {
                trayViewText(p, QRectF(inner.left() + v.width + 2, inner.top() + 25, inner.width() - v.width - 2, 14),
                             q(stat.unit), footnote, trayViewColor(TrayColor::mutedBrown));
            }
        } else if (target.open == tile) {
            paintCard(p, r, tile);
        } else {
            const QRectF inner = r.adjusted(12, 8, -12, -8);
            trayViewText(p, inner, q(stat.title), footnote, trayViewColor(TrayColor::mutedBrown));
            trayViewText(p, inner, q(stat.compactText), subBold, trayViewColor(TrayColor::ink),
                         Qt::AlignRight | Qt::AlignVCenter);
        }
        p.restore();
    }
}

void MacTrayPopoverView::paintCard(QPainter& p, const QRectF& card, TrayTile tile) const {
    const QRectF inner = card.adjusted(14, 14, -14, -14);
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const QFont subBold = trayViewFont(PaperTextStyle::subheadline, PaperFontWeight::bold);
    const QFont captionBold = trayViewFont(PaperTextStyle::caption2, PaperFontWeight::bold);
    const QFont figure = trayViewFont(PaperTextStyle::title, PaperFontWeight::black, PaperFontDesign::rounded);
    const QColor ink = trayViewColor(TrayColor::ink);
    const QColor muted = trayViewColor(TrayColor::mutedBrown);
    const double headW = inner.width() - 40;
    const auto figureRow = [&](const QString& number, const QString& unit, double y) {
        const PaperFittedText v = paperFitText(number, figure, headW, 1);
        paperDrawFittedText(p, v, QRectF(inner.left(), y, headW, 28), Qt::AlignLeft, ink);
        trayViewText(p, QRectF(inner.left() + v.width + 4, y + 8, headW - v.width - 4, 16), unit, subBold, muted);
    };
    switch (tile) {
        case TrayTile::stand: {
            const auto stand = popover_.standCard();
            trayViewText(p, QRectF(inner.left(), inner.top(), headW, 14), q(stand.subtitle), footnote, muted);
            figureRow(q(stand.figure), q(stand.figureUnit), inner.top() + 16);
            if (stand.progressLine)
                trayViewText(p, QRectF(inner.left(), inner.top() + 56, inner.width(), 14), q(*stand.progressLine),
                             footnote, muted, Qt::AlignLeft | Qt::AlignVCenter, 1, 0.85);
            break;
        }
        case TrayTile::water: {
            const auto water = popover_.waterCard();
            // Title, today's water over the goal, and the unit, on one baseline.
            double x = inner.left();
            const auto segment = [&](const QString& text, const QFont& font, const QColor& colour) {
                // A segment may use the head width still left, and x advances by its natural width
                // plus 4. Once x has passed the end, the max gives an empty box instead of a
                // negative one.
                const double w = QFontMetricsF(font).horizontalAdvance(text);
                trayViewText(p, QRectF(x, inner.top(), std::max(0.0, inner.left() + headW - x), 18), text, font, colour);
                x += w + 4;
            };
            segment(q(water.title), footnote, muted);
            segment(q(water.amounts), subBold, ink);
            segment(q(water.unit), footnote, muted);
            // Same rectangles as in placeButtons: only the cream backgrounds and the amount are
            // painted here, and the chip, minus and plus buttons lie on top of them.
            const QRectF picker(inner.left(), inner.top() + 30, inner.width(), 32);
            p.setPen(Qt::NoPen);
            p.setBrush(trayViewColor(TrayColor::cream));
            p.drawRoundedRect(picker, 16, 16);
            const QRectF row(inner.left(), picker.bottom() + 10, 3 + 24 + 3 + 48 + 3 + 24 + 3, 30);
            p.drawRoundedRect(row, 15, 15);
            trayViewText(p, QRectF(row.left() + 30, row.top(), 48, 30), q(water.amountText), captionBold, ink,
                         Qt::AlignHCenter | Qt::AlignVCenter);
            break;
        }
        case TrayTile::stretch: {
            const auto stretch = popover_.stretchCard();
            trayViewText(p, QRectF(inner.left(), inner.top(), headW, 14), q(stretch.subtitle), footnote, muted);
            figureRow(q(stretch.count), q(stretch.countUnit), inner.top() + 16);
            break;
        }
    }
}

void MacTrayPopoverView::paintStatusLine(QPainter& p, const QRectF& row) const {
    const QFont footnote = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::semibold);
    const QString fish = q(popover_.fishPillText());
    const QRectF pill = fishPillFrame(row);
    const double pillW = pill.width();
    p.save();
    // Grown while hovered (about its centre), squashed while pressed.
    const double grow = fishTip_->pillScaleAt(popover_.loop().uptimeSeconds());
    // Moves the pill's centre to the origin, scales and moves back, so growth spreads evenly to
    // the sides.
    p.translate(pill.center());
    p.scale(grow, grow);
    p.translate(-pill.center());
    // Passing true multiplies the squash onto the hover scale; without it setTransform would
    // replace that scale.
    if (fishPill_->isVisible()) p.setTransform(fishPill_->pressTransform(pill), true);
    p.setPen(Qt::NoPen);
    p.setBrush(trayViewColor(TrayColor::paperShade, 0.42));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    trayViewFishGlyph(p, QRectF(pill.left() + 5, pill.center().y() - 3, 11, 6), trayViewColor(TrayColor::buttonBrown));
    trayViewText(p, pill.adjusted(19, 0, -6, 0), fish, footnote, trayViewColor(TrayColor::ink));
    p.restore();
    // Painted after the restore, so the reminder keeps its size and place while the pill grows.
    trayViewText(p, QRectF(pill.right() + 6, row.top(), row.width() - pillW - 6, row.height()),
                 q(popover_.reminderText()), footnote, trayViewColor(TrayColor::mutedBrown),
                 Qt::AlignLeft | Qt::AlignVCenter, 1, 0.85);
}

void MacTrayPopoverView::paintStrip(QPainter& p, const QRectF& strip) const {
    const auto model = popover_.updateStrip();
    if (!model) return;
    p.setPen(Qt::NoPen);
    p.setBrush(trayViewColor(model->color));
    p.drawRoundedRect(strip, 16, 16);
    const QRectF inner = strip.adjusted(12, 10, -12, -10);
    const QFont footBold = trayViewFont(PaperTextStyle::footnote, PaperFontWeight::bold);
    const QFont caption = trayViewFont(PaperTextStyle::caption, PaperFontWeight::medium);
    const QFont captionBold = trayViewFont(PaperTextStyle::caption, PaperFontWeight::bold);
    const double textW = inner.width() * 0.62;
    double x = inner.left();
    if (model->redDot) {
        p.setBrush(trayViewColor(TrayColor::systemRed));
        p.drawEllipse(QRectF(x, inner.top() + 4, 7, 7));
        // The dot takes 7 points and a gap 6. Only the title moves over, while the subtitle starts
        // at the left edge; the title's width is reduced by the same amount, so both end at one
        // limit.
        x += 13;
    }
    trayViewText(p, QRectF(x, inner.top(), textW - (x - inner.left()), 15), q(model->title), footBold,
                 trayViewColor(TrayColor::ink));
    if (model->subtitle)
        trayViewText(p, QRectF(inner.left(), inner.top() + 17, textW, 14), q(*model->subtitle), caption,
                     trayViewColor(TrayColor::mutedBrown));
    if (model->trailing == TrayUpdateStrip::Trailing::downloadingTag) {
        const double w = QFontMetricsF(captionBold).horizontalAdvance(q(model->trailingText)) + 20;
        const QRectF tag(inner.right() - w, strip.center().y() - 11, w, 22);
        p.setBrush(trayViewColor(TrayColor::paperShade, 0.42));
        p.drawRoundedRect(tag, 11, 11);
        trayViewText(p, tag, q(model->trailingText), captionBold, trayViewColor(TrayColor::mutedBrown),
                     Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

}  // namespace nappaw
