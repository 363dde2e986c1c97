/*
 * Builds the profile page's widgets and keeps them in step with the model: a top bar, a painted
 * stage and an info column whose middle section is rebuilt from scratch. Data flows one way, since
 * a new model revision triggers refresh(), which reads the getters again and passes the news to
 * the stage and the section. Clicks go back into the model, whose next revision redraws the page.
 * Page width alone decides whether stage and info stand side by side or stacked. The stage works
 * out its picture rectangles in one place, shared by painting and by the rectangle getters.
 */
#include "fish/view/MacFishProfileView.hpp"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "characters/view/AnimatedCharacterView.hpp"
#include "fish/view/FishPriceView.hpp"
#include "paper/view/MacHeroNumber.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/MacSquishPress.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

constexpr double kPagePaddingPt = 24;
constexpr double kPageSpacingPt = 18;
constexpr double kContentSpacingPt = 24;
constexpr double kInfoSpacingPt = 16;
constexpr double kStagePaddingPt = 20;
constexpr double kStageCornerPt = 36;
constexpr double kBackMinHeightPt = 40;
constexpr double kBackSpacingPt = 6;
constexpr double kToggleSpacingPt = 5;
constexpr double kTogglePaddingHPt = 12;
constexpr double kTogglePaddingVPt = 7;
constexpr double kSymbolPictureSidePt = 34;
constexpr std::string_view kLoafImage = "Diz77V4ArtLoaf";
constexpr std::string_view kSitImage = "Diz77V4ArtSit";

// One plain-text label: outside text is never read as markup.
QLabel* profileLabel(const std::string& text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent,
                     bool wraps = true) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(paperText(text));
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    label->setWordWrap(wraps);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

PaperFontSpec monospaced(PaperFontSpec spec) {
    spec.monospacedDigits = true;
    return spec;
}

// A rounded card in one colour with its own padding and spacing.
class ProfileCard final : public QWidget {
public:
    ProfileCard(PaperColor colour, double radius, double padding, double spacing, QWidget* parent)
        : QWidget(parent), colour_(colour), radius_(radius), layout_(new QVBoxLayout(this)) {
        // Padding and spacing are cut to whole numbers because Qt layouts take ints.
        const int p = static_cast<int>(padding);
        layout_->setContentsMargins(p, p, p, p);
        layout_->setSpacing(static_cast<int>(spacing));
    }
    QVBoxLayout& layout() const { return *layout_; }

protected:
    // The card paints its own background, so the labels and buttons laid out inside it appear on
    // top of the colour.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, paperColor(colour_));
    }

private:
    PaperColor colour_;
    double radius_;
    QVBoxLayout* layout_;
};

// Fits a picture into at most maxWidth × maxHeight, aspect kept, its bottom centre at `bottom`.
QRectF fitBottom(const QSizeF& image, double maxWidth, double maxHeight, QPointF bottom) {
    // An empty picture gives an empty rectangle, which callers take as nothing to draw, and it
    // also keeps the divisions below away from zero. The smaller ratio wins: a 400 × 200 picture
    // limited to 224 × 100 gets min(0.56, 0.5) = 0.5 and becomes 200 × 100, and with its bottom at
    // (300, 350) its top left is (200, 250). The ratio may exceed 1, so small pictures are
    // enlarged.
    if (image.isEmpty()) return {};
    const double scale = std::min(maxWidth / image.width(), maxHeight / image.height());
    const QSizeF size = image * scale;
    return QRectF(bottom.x() - size.width() / 2, bottom.y() - size.height(), size.width(), size.height());
}

QPixmap pictureOf(const MacFishProfileServices& services, std::string_view name) {
    // Without a picture service this gives a null pixmap, whose empty size makes fitBottom()
    // return an empty rectangle, so the picture is left out.
    return services.picture ? services.picture(name) : QPixmap();
}

}  // namespace

// MARK: back button and stage toggle

MacProfileBackButton::MacProfileBackButton(std::function<void()> action, PaperEnvironment environment, QWidget* parent)
    : QAbstractButton(parent), environment_(environment), press_(new MacSquishPress(*this, environment, true)) {
    const QString title = paperText(localized("全部伙伴与家具", "Mac 档案页返回货架按钮"));
    // The title is kept as the button's text because sizeHint() measures it and paintEvent() draws
    // it from there.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize MacProfileBackButton::sizeHint() const {
    const QFontMetricsF m(paperQFont(MacType::label));
    const double symbol = paperTextPixelSize(PaperTextStyle::subheadline);
    // Rounded up so the text is not cut: a 15 pt symbol, the 6 pt gap and 100.2 pt of text make
    // 121.2, so 122. paintEvent() uses the same symbol size and gap, and the two must change
    // together.
    return QSize(static_cast<int>(std::ceil(symbol + kBackSpacingPt + m.horizontalAdvance(text()))),
                 static_cast<int>(std::max(kBackMinHeightPt, std::ceil(m.height()))));
}

void MacProfileBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the symbol and the text move as one while the button is
    // pressed.
    p.setTransform(press_->transform(QRectF(rect())));
    const double symbol = paperTextPixelSize(PaperTextStyle::subheadline);
    const QColor ink = paperColor(PaperInk::ink);
    drawPaperSymbol(p, "chevron.left", QRectF(0, (height() - symbol) / 2, symbol, symbol), ink, environment_.bundle);
    p.setFont(paperQFont(MacType::label));
    p.setPen(ink);
    p.drawText(QRectF(symbol + kBackSpacingPt, 0, width() - symbol - kBackSpacingPt, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

MacProfileStageToggle::MacProfileStageToggle(std::function<void()> action, PaperEnvironment environment,
                                             QWidget* parent)
    : QAbstractButton(parent), environment_(environment), press_(new MacSquishPress(*this, environment, true)) {
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize MacProfileStageToggle::sizeHint() const {
    const QFontMetricsF m(paperQFont(MacType::caption));
    const double symbol = paperTextPixelSize(PaperTextStyle::caption);
    // Padding counts on both sides: a 12 pt symbol with 40.3 pt of text needs 24 + 12 + 5 + 40.3 =
    // 81.3, so 82. The stage places the toggle by this size, so it has to follow the current text.
    return QSize(static_cast<int>(std::ceil(2 * kTogglePaddingHPt + symbol + kToggleSpacingPt + m.horizontalAdvance(text()))),
                 static_cast<int>(std::ceil(2 * kTogglePaddingVPt + std::max(symbol, m.height()))));
}

void MacProfileStageToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    p.setTransform(press_->transform(frame));
    QPainterPath capsule;
    // A radius of half the height rounds the ends into half circles, giving a capsule at whatever
    // size the button has.
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    p.fillPath(capsule, paperColor(PaperInk::brown));
    const QColor cream = paperColor(PaperInk::cream);
    const double symbol = paperTextPixelSize(PaperTextStyle::caption);
    drawPaperSymbol(p, "eye", QRectF(kTogglePaddingHPt, (height() - symbol) / 2, symbol, symbol), cream,
                    environment_.bundle);
    p.setFont(paperQFont(MacType::caption));
    p.setPen(cream);
    const double x = kTogglePaddingHPt + symbol + kToggleSpacingPt;
    p.drawText(QRectF(x, 0, width() - x - kTogglePaddingHPt, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// MARK: stage

MacProfileStage::MacProfileStage(FishProfileModel& model, const MacFishProfileServices& services,
                                 PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      model_(model),
      services_(services),
      environment_(environment),
      texture_(paperTexture(environment.bundle)),
      line_(profileLabel({}, MacType::emphasis, PaperInk::ink, this)),
      toggle_(new MacProfileStageToggle([this] { toggled(); }, environment, this)) {
    // The animated companion needs all three services. Without one of them character_ is not
    // created here, which is why the later uses check it for null. It starts hidden, and the
    // refresh() below decides whether it shows.
    if (services_.skins != nullptr && services_.notifications != nullptr && environment_.runLoop != nullptr) {
        character_ = new AnimatedCharacterView(*services_.skins, *services_.notifications, *environment_.runLoop, this);
        character_->setState(CharacterState::happy);
        character_->hide();
    }
    refresh();
}

void MacProfileStage::refresh() {
    line_->setText(paperText(model_.stageLine()));
    const QString toggleTitle = paperText(model_.stageToggleTitle());
    // Text and visibility are set before layoutChildren(), which measures the toggle by its text
    // and leaves room for it only when it is shown.
    toggle_->setText(toggleTitle);
    toggle_->setAccessibleName(toggleTitle);
    toggle_->setVisible(model_.showsStageToggle());
    if (character_ != nullptr) {
        const bool shows = model_.picture() == FishProfilePicture::character;
        // The skin is passed on only while the companion is the chosen picture, so a furniture
        // item's missing skin does not reach it.
        if (shows) character_->setSkinID(model_.macSkinID());
        character_->setVisible(shows);
    }
    // These children are in no Qt layout, so a changed text or a toggle that appears would not
    // move them by itself. The update() after it repaints the furniture, cat and symbol, which are
    // painted and not widgets.
    layoutChildren();
    update();
}

void MacProfileStage::toggled() {
    // With reduced motion, or with no run loop to drive the frames, the new picture appears at
    // full opacity at once.
    if (environment_.reducesMotion() || environment_.runLoop == nullptr) {
        fade_.snap(1);
        model_.toggleStage();
        return;
    }
    // The fade goes back to 0 before the model switches, so a repaint caused by the switch already
    // starts with the new picture invisible. The other way round, it could flash at full opacity
    // first.
    fade_.snap(0);
    fade_.setTarget(1, environment_.now());
    model_.toggleStage();
    // A second click during a fade restarts the value, and the timer that is already running
    // carries it on, so two timers do not run side by side.
    if (frames_.active()) return;
    frames_ = environment_.runLoop->scheduleRepeating(1.0 / 60, [this] {
        // The repaint is requested before the check for the end, so the last tick still draws the
        // picture at its final opacity before the timer stops.
        update();
        if (!fade_.isMoving(environment_.now())) frames_.cancel();
    });
}

// Clamped to the range QPainter::setOpacity() accepts, whatever the animation returns.
double MacProfileStage::pictureOpacity() const { return std::clamp(fade_.value(environment_.now()), 0.0, 1.0); }

void MacProfileStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// The toggle sits at the top right and the pet's line gets the rest of the row. On a 300 pt stage
// the inner width is 260, so a 90 pt toggle starts at 190 and the line gets 260 - 90 - 10 = 160,
// ending at 180, 10 pt short of the toggle.
void MacProfileStage::layoutChildren() {
    const double inner = std::max(0.0, width() - 2 * kStagePaddingPt);
    double lineWidth = inner;
    // isVisibleTo() asks whether the toggle would show once the stage does. isVisible() would be
    // false until the page is on screen, and the first layout would leave no room for the toggle.
    if (toggle_->isVisibleTo(this)) {
        const QSize t = toggle_->sizeHint();
        toggle_->setGeometry(static_cast<int>(kStagePaddingPt + inner - t.width()), static_cast<int>(kStagePaddingPt),
                             t.width(), t.height());
        lineWidth = std::max(0.0, inner - t.width() - 10);
    }
    const int lineW = static_cast<int>(lineWidth);
    // The line wraps, so its height has to be worked out from the width it just got.
    line_->setGeometry(static_cast<int>(kStagePaddingPt), static_cast<int>(kStagePaddingPt), lineW,
                       line_->heightForWidth(lineW));
    if (character_ != nullptr) {
        const double size = FishProfileModel::characterSize(height());
        character_->setSizePt(size);
        // The companion is a square centred on the stage, its bottom edge 28 pt above the stage's:
        // 20 of padding and 8 more.
        const double bottom = height() - kStagePaddingPt - 8;
        character_->setGeometry(static_cast<int>(width() / 2.0 - size / 2), static_cast<int>(bottom - size),
                                static_cast<int>(size), static_cast<int>(size));
    }
}

// Works out where the furniture, cat and symbol go from the current stage size and model.
// Rectangles that are not set stay empty and are not drawn. The three prop cases read the prop
// image without checking it, so the model must choose them only when propImage() has a value.
MacProfileStage::Placement MacProfileStage::place() const {
    Placement out;
    const double h = height();
    const double centreX = width() / 2.0;
    const double floor = h - kStagePaddingPt;
    const auto prop = model_.propImage();
    switch (model_.picture()) {
        case FishProfilePicture::character: break;
        case FishProfilePicture::propWithLoaf: {
            const QSizeF propSize = pictureOf(services_, *prop).size();
            const double bottom = floor - 6;
            // The height limit follows the stage until the fixed cap takes over: a 250 pt stage
            // allows 125, while a 390 pt stage would allow 195 and is held at 176.
            out.prop = fitBottom(propSize, 224, std::min(0.5 * h, 176.0), {centreX, bottom});
            const QSizeF loaf = pictureOf(services_, kLoafImage).size();
            // The cat's bottom edge is 34 pt higher than the mat's, so it lies on the mat and not
            // in front of it.
            out.cat = fitBottom(loaf, 168, std::min(0.42 * h, 146.0), {centreX, bottom - 34});
            out.catOnTop = true;
            break;
        }
        case FishProfilePicture::propWithSit: {
            const double bottom = floor - 8;
            const QSizeF sit = pictureOf(services_, kSitImage).size();
            const QSizeF propSize = pictureOf(services_, *prop).size();
            // Heights bound the cat; the furniture also by width. The two overlap by 28.
            QRectF cat = fitBottom(sit, 1e9, std::min(0.42 * h, 144.0), {0, bottom});
            // Both are measured with x = 0, since only their sizes matter until the pair is
            // centred below.
            QRectF furniture = fitBottom(propSize, 196, std::min(0.58 * h, 200.0), {0, bottom});
            // The pair is centred as one block. A 100 pt cat and 150 pt furniture are 100 - 28 +
            // 150 = 222 wide, so around a centre of 160 the cat starts at 49 and the furniture at
            // 49 + 100 - 28 = 121, ending at 271. Without a cat picture the furniture is centred
            // alone.
            const double total = cat.isEmpty() ? furniture.width() : cat.width() - 28 + furniture.width();
            const double left = centreX - total / 2;
            if (!cat.isEmpty()) cat.moveLeft(left);
            furniture.moveLeft(cat.isEmpty() ? left : left + cat.width() - 28);
            out.prop = furniture;
            out.cat = cat;
            out.catOnTop = true;
            break;
        }
        case FishProfilePicture::propAlone:
            out.prop = fitBottom(pictureOf(services_, *prop).size(), 230, std::min(0.58 * h, 206.0),
                                 {centreX, floor - 10});
            break;
        case FishProfilePicture::symbol: {
            const double bottom = floor - 28;
            // A 34 pt square whose bottom edge is 48 pt above the stage's: 20 of padding and 28
            // more.
            out.symbol = QRectF(centreX - kSymbolPictureSidePt / 2, bottom - kSymbolPictureSidePt, kSymbolPictureSidePt,
                                kSymbolPictureSidePt);
            break;
        }
    }
    return out;
}

QRectF MacProfileStage::propRect() const { return place().prop; }
QRectF MacProfileStage::catRect() const { return place().cat; }
QRectF MacProfileStage::symbolRect() const { return place().symbol; }

void MacProfileStage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kStageCornerPt, kStageCornerPt);
    // The clip comes before the backdrop, so the paper texture and the pictures are both cut to
    // the rounded corners.
    p.setClipPath(clip);
    paintPaperBackdrop(p, QRectF(rect()), texture_);
    const Placement at = place();
    const auto prop = model_.propImage();
    // Set after the backdrop, so the fade changes the picture while the paper stays solid. The
    // animated companion is a child widget that paints itself and is not affected.
    p.setOpacity(pictureOpacity());
    if (!at.symbol.isEmpty()) {
        drawPaperSymbol(p, model_.pictureSymbol(), at.symbol, paperColor(PaperInk::ink), environment_.bundle, true);
    }
    const auto drawProp = [&] {
        // The empty source rectangle means the whole pixmap, scaled into the target.
        if (prop && !at.prop.isEmpty()) p.drawPixmap(at.prop, pictureOf(services_, *prop), QRectF());
    };
    const auto drawCat = [&] {
        if (at.cat.isEmpty()) return;
        // Has to match the cat picture that place() measured for the same case, or the drawing
        // would be stretched to the wrong proportions.
        const auto name = model_.picture() == FishProfilePicture::propWithLoaf ? kLoafImage : kSitImage;
        p.drawPixmap(at.cat, pictureOf(services_, name), QRectF());
    };
    drawProp();
    if (at.catOnTop) drawCat();
}

// MARK: page

MacFishProfileView::MacFishProfileView(std::string itemID, std::function<void()> onBack, std::function<void()> onClose,
                                       MacFishProfileServices services, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      onClose_(std::move(onClose)),
      services_(std::move(services)),
      environment_(environment),
      model_(nullptr) {
    // Without a check of its own, a picture exists when the bundle gives one.
    if (!services_.operations.hasImage && services_.picture) {
        services_.operations.hasImage = [picture = services_.picture](const std::string& name) {
            return !picture(name).isNull();
        };
    }
    // The model keeps a reference to the fish source, so the source must outlive the page.
    model_ = std::make_unique<FishProfileModel>(std::move(itemID), services_.fish, services_.operations);
    // Always light, on paper.
    QPalette palette = MacFieldPage::lightPalette();
    palette.setColor(QPalette::Window, paperColor(PaperInk::paper));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long texts wrap to the page. With the
    // horizontal bar off, anything wider could not be scrolled to.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll_);

    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(holder);
    centring->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(holder);
    // The column grows with the page up to 920 pt, and the stretches on both sides take the room
    // beyond that, keeping it centred.
    column_->setMaximumWidth(static_cast<int>(FishProfileModel::kColumnMaxWidthPt));
    centring->addStretch(0);
    centring->addWidget(column_, 1);
    centring->addStretch(0);
    scroll_->setWidget(holder);
    scroll_->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(column_);
    const int pad = static_cast<int>(kPagePaddingPt);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(static_cast<int>(kPageSpacingPt));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    // A page opened without a way back gets no back button, and the balance and close button stay
    // at the right because of the stretch.
    if (onBack) {
        back_ = new MacProfileBackButton(std::move(onBack), environment_, column_);
        bar->addWidget(back_);
    }
    bar->addStretch(1);
    FishPrice balance;
    balance.amount = services_.fish.displayBalance();
    balance.prefix = localized("现有", "小鱼干余额前缀");
    balance.size = FishPrice::Size::prominent;
    balance.showInfoDot = true;
    balance.interactiveTip = true;
    balance_ = new FishPriceView(balance, environment_, column_);
    bar->addWidget(balance_);
    close_ = new MacRoundButton("xmark", localized("关闭", "关闭窗口按钮的无障碍标签"), onClose_, environment_, column_);
    bar->addWidget(close_);
    column->addLayout(bar);

    // The direction here is just a start: arrange() sets it again on every resize.
    content_ = new QBoxLayout(QBoxLayout::LeftToRight);
    stage_ = new MacProfileStage(*model_, services_, environment_, column_);
    info_ = new QWidget(column_);
    infoLayout_ = new QVBoxLayout(info_);
    infoLayout_->setContentsMargins(0, 0, 0, 0);
    infoLayout_->setSpacing(static_cast<int>(kInfoSpacingPt));
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(4);
    worksOn_ = profileLabel({}, MacType::caption, PaperInk::inkSoft, info_);
    name_ = profileLabel({}, MacType::title, PaperInk::ink, info_);
    titleBlock->addWidget(worksOn_);
    titleBlock->addWidget(name_);
    infoLayout_->addLayout(titleBlock);
    // The feedback label directly follows the title block, at index 1. rebuildSection() inserts
    // the section at that index and so pushes the feedback below it; a new item added between them
    // would change that order.
    feedback_ = profileLabel({}, MacType::label, PaperInk::ink, info_);
    infoLayout_->addWidget(feedback_);
    infoLayout_->addStretch(1);
    content_->addWidget(stage_, 0, Qt::AlignTop);
    content_->addWidget(info_, 1, Qt::AlignTop);
    column->addLayout(content_);
    column->addStretch(1);

    // The labels were created empty, so the first refresh() is called directly and does not wait
    // for a revision.
    revision_ = model_->revision().subscribe([this](std::uint64_t) { refresh(); });
    refresh();
}

// The subscription ends before any member is destroyed, so a late revision cannot call refresh()
// on a page that is half gone.
MacFishProfileView::~MacFishProfileView() { revision_.reset(); }

bool MacFishProfileView::isWide() const { return FishProfileModel::isWide(width()); }

void MacFishProfileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event again when a hidden page returns, but the wallet is to be started and
    // settled by the first one only.
    if (appeared_) return;
    appeared_ = true;
    model_->appeared();
}

void MacFishProfileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The page's full width decides, not the column's: at 660 the stage stands beside the info, at 659
// above it.
void MacFishProfileView::arrange() {
    const double w = width();
    const bool wide = FishProfileModel::isWide(w);
    content_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    content_->setSpacing(static_cast<int>(wide ? kContentSpacingPt : kPageSpacingPt));
    const int h = static_cast<int>(FishProfileModel::stageHeight(w));
    if (wide) {
        stage_->setFixedSize(static_cast<int>(std::lround(FishProfileModel::stageWidth(w))), h);
        content_->setAlignment(stage_, Qt::AlignTop);
    } else {
        // setFixedSize() in the wide case pins both the minimum and the maximum width. Both are
        // released here, or a page made narrow again would keep its stage at the old wide-layout
        // width.
        stage_->setMinimumWidth(0);
        stage_->setMaximumWidth(QWIDGETSIZE_MAX);
        stage_->setFixedHeight(h);
        stage_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        content_->setAlignment(stage_, Qt::Alignment());
    }
}

void MacFishProfileView::refresh() {
    // Starts from the value on show, so the prefix, size and info dot set in the constructor stay
    // and just the amount changes.
    FishPrice balance = balance_->value();
    balance.amount = services_.fish.displayBalance();
    balance_->setValue(std::move(balance));
    worksOn_->setText(paperText(model_->worksOnText()));
    name_->setText(paperText(model_->name()));
    stage_->refresh();
    rebuildSection();
    const auto& feedback = model_->feedbackMessage();
    feedback_->setText(feedback ? paperText(*feedback) : QString());
    // Hidden when there is no feedback, so the empty line takes no space in the column.
    feedback_->setVisible(feedback.has_value());
}

// Both pointers are null when the current section has no such button, as in the coming-soon state.
MacInkButton* MacFishProfileView::heldButton() const {
    for (MacInkButton* button : {redeemButton_, ownedButton_}) {
        if (button != nullptr && button->isDown()) return button;
    }
    return nullptr;
}

// Replaces the whole section with one built from the model's present state. While one of its
// buttons is held down, the work is put off until the release; the rest of the page is still
// refreshed.
void MacFishProfileView::rebuildSection() {
    // Rebuilt under a held button, the press would be lost with it: the release would find a
    // new button that never saw the press.
    if (MacInkButton* held = heldButton()) {
        // Several revisions may arrive during one press. The flag lets the first of them connect
        // to the release and the others just return.
        if (!sectionStale_) {
            sectionStale_ = true;
            connect(held, &QAbstractButton::released, this, [this] {
                // After the click this release ends, which may itself have refreshed the page.
                QMetaObject::invokeMethod(this, [this] {
                    // A click handler that changed the model may already have rebuilt the section,
                    // which clears the flag, so a second rebuild is skipped.
                    if (sectionStale_) refresh();
                }, Qt::QueuedConnection);
            }, Qt::SingleShotConnection);
        }
        return;
    }
    sectionStale_ = false;
    // The old section may hold the button whose click got us here: it goes after this turn.
    if (section_ != nullptr) {
        section_->hide();
        // Taking the section away from its parent also takes it out of the info layout, so the old
        // and new sections do not stand there together until the deferred deletion.
        section_->setParent(nullptr);
        section_->deleteLater();
    }
    // These pointed into the old section. They are cleared here and set again only by the branches
    // that build such a widget, so null means the present section has none.
    redeemButton_ = nullptr;
    ownedButton_ = nullptr;
    hero_ = nullptr;
    sectionPill_ = nullptr;
    section_ = new QWidget(info_);
    section_->setObjectName(QStringLiteral("fishProfileSection"));
    auto* layout = new QVBoxLayout(section_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(kInfoSpacingPt));
    FishProfileModel& m = *model_;
    const FishCatalogItem item = m.item();

    switch (m.state()) {
        case FishProfileState::comingSoon: {
            // Without a known price the pill and its badge are left out and just the explanation
            // shows.
            if (const auto price = m.comingSoonPrice()) {
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                FishPrice pill;
                pill.amount = *price;
                pill.suffix = localized("兑换", "伙伴标价后缀：兑换");
                sectionPill_ = new FishPriceView(pill, environment_, section_);
                row->addWidget(sectionPill_);
                row->addWidget(profileLabel(localized("即将到来", "即将到来伙伴卡片角标"), MacType::caption,
                                            PaperInk::inkSoft, section_, false));
                row->addStretch(1);
                layout->addLayout(row);
            }
            layout->addWidget(profileLabel(m.comingSoonText(), MacType::body, PaperInk::inkSoft, section_));
            break;
        }
        // Owned items and items with a price share the two notices, then part ways: the owned
        // branch adds its card and leaves the switch, so it shows neither the price block nor the
        // festival section.
        case FishProfileState::owned:
        case FishProfileState::priceBlock: {
            if (m.showsPausedNotice()) {
                layout->addWidget(profileLabel(localized("有一笔退款，暂时不能用小鱼干换东西。", "欠账暂停提示"),
                                               MacType::label, PaperInk::ink, section_));
            }
            if (m.showsNotOpenNotice()) {
                layout->addWidget(profileLabel(localized("这项内容还在准备中，暂未开放小鱼干兑换和购买。", "档案页商品未开放说明"),
                                               MacType::body, PaperInk::inkSoft, section_));
            }
            if (m.state() == FishProfileState::owned) {
                auto* card = new ProfileCard(PaperInk::mint, 22, 18, 12, section_);
                card->layout().addWidget(profileLabel(m.ownedText(), MacType::body, PaperInk::ink, card));
                if (const auto title = m.ownedActionTitle()) {
                    // The button belongs to the page, so capturing this is fine for as long as it
                    // can be clicked. The model runs the action and is handed the close callback
                    // to finish with.
                    ownedButton_ = new MacInkButton(*title, std::nullopt, [this] { model_->useOwned(onClose_); },
                                                    environment_, card);
                    card->layout().addWidget(ownedButton_);
                }
                layout->addWidget(card);
                break;
            }
            auto* block = new ProfileCard(PaperInk::honey, 26, 20, 12, section_);
            auto* top = new QHBoxLayout;
            top->setSpacing(12);
            auto* left = new QVBoxLayout;
            left->setSpacing(4);
            left->addWidget(profileLabel(localized("攒小鱼干换", "档案页价格区标题"), MacType::caption, PaperInk::inkSoft, block));
            hero_ = new MacHeroNumber({.value = m.balanceText(), .denominator = m.denominatorText(), .baseSize = 48,
                                       .scaledSize = 46},
                                      block);
            left->addWidget(hero_);
            left->addWidget(profileLabel(m.redeemHint(), monospaced(MacType::caption), PaperInk::inkSoft, block));
            top->addLayout(left, 1);
            FishPrice pill;
            // This pill shows the item's price, while the big number beside it comes from the
            // model's balance text.
            pill.amount = item.price;
            pill.showInfoDot = true;
            pill.interactiveTip = true;
            sectionPill_ = new FishPriceView(pill, environment_, block);
            top->addWidget(sectionPill_, 0, Qt::AlignTop);
            block->layout().addLayout(top);
            if (m.showsRedeemButton()) {
                redeemButton_ = new MacInkButton(m.redeemButtonTitle(), std::nullopt, [this] { model_->redeem(); },
                                                 environment_, block);
                // Disabled while a redeem runs, so a second click cannot start another. The
                // section is built again on the revision that follows, which gives the button its
                // new state.
                redeemButton_->setEnabled(!m.isRedeeming());
                block->layout().addWidget(redeemButton_);
            }
            layout->addWidget(block);
            if (const auto festival = m.festivalSection()) {
                auto* box = new QVBoxLayout;
                box->setSpacing(6);
                box->addWidget(profileLabel(festival->header, MacType::label, PaperInk::inkSoft, section_));
                auto* titleRow = new QHBoxLayout;
                // The title takes the spare width and wraps, while the status keeps to one line at
                // the top right.
                titleRow->addWidget(profileLabel(festival->title, MacType::body, PaperInk::ink, section_), 1);
                titleRow->addWidget(profileLabel(festival->status, monospaced(MacType::label), PaperInk::inkSoft,
                                                 section_, false),
                                    0, Qt::AlignTop);
                box->addLayout(titleRow);
                // Optional lines are added only when they have a text, so a missing one leaves no
                // gap.
                if (festival->dateRange) {
                    box->addWidget(profileLabel(*festival->dateRange, monospaced(MacType::caption), PaperInk::inkSoft,
                                                section_));
                }
                if (festival->reward) box->addWidget(profileLabel(*festival->reward, MacType::caption, PaperInk::inkSoft, section_));
                box->addWidget(profileLabel(festival->activeDayNote, MacType::caption, PaperInk::inkSoft, section_));
                if (festival->ownedNote) {
                    box->addWidget(profileLabel(*festival->ownedNote, MacType::caption, PaperInk::inkSoft, section_));
                }
                layout->addLayout(box);
            }
            break;
        }
    }
    // Between the title block and the feedback line.
    infoLayout_->insertWidget(1, section_);
    // A widget created under a parent that is already on screen starts hidden, so it has to be
    // shown explicitly.
    section_->show();
}

// Collects the texts of the section's labels and buttons, however deeply nested. Visibility is
// asked relative to the section, so this also works before the page is on screen. The title block
// and feedback line lie outside the section and are not included.
QStringList MacFishProfileView::sectionTexts() const {
    QStringList out;
    if (section_ == nullptr) return out;
    for (QWidget* w : section_->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(section_)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            out << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            out << button->text();
        }
    }
    return out;
}

}  // namespace nappaw
