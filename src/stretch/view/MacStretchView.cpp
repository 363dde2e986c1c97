/*
 * Draws the content of the stretch window and turns clicks and keys into session calls. The
 * session holds the state: a change of phase, count, line, goal flash or headphone state runs
 * refresh(), which rereads it and rewrites labels, button titles and card colour, while a new
 * frame goes straight to the picture. Input runs the other way: buttons and accepted keys end in
 * primaryAction() or secondaryAction(), which choose by the current phase. Three private widgets
 * paint the picture, the card and the count, and the accessors at the end read back what is shown.
 */
#include "stretch/view/MacStretchView.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Text.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "platform/LayerImage.hpp"
#include "platform/ResourceFolder.hpp"
#include "stretch/MacHeadMotion.hpp"
#include "stretch/MacStretchSession.hpp"
#include "stretch/view/MacStretchViewStyle.hpp"

namespace nappaw {

namespace {

using Phase = MacStretchSession::Phase;
namespace style = MacStretchStyle;

// Layout, in points.
constexpr int kCardOuterPaddingPt = 16;
constexpr int kCardInnerPaddingPt = 24;
constexpr int kCardSpacingPt = 12;
constexpr double kCardCornerPt = 36;
constexpr double kPictureTopPaddingPt = 36;
constexpr double kPictureBottomPaddingPt = 6;
// Only sets the picture's minimum height, 36 + 220 + 6 = 262; in a taller area the frame may stand
// higher than this.
constexpr double kEmptyPictureHeightPt = 220;
constexpr double kFrameWidthPt = 300;
constexpr double kMatShadowWidthPt = 152;
constexpr double kMatShadowHeightPt = 18;
// Gives two numbers in matShadow(): the margin, ceil(5 * 2) = 10, and the box radius, lround(5 /
// 2) = 3.
constexpr double kMatShadowBlurPt = 5;
constexpr double kMatShadowLiftPt = 14;
constexpr int kLinePaddingPt = 24;
constexpr int kLineTopPt = 36;
constexpr int kLineMaxWidthPt = 300;
constexpr double kCountUnitSpacingPt = 8;
// Negative, so characters move 2 points closer together; it applies between characters, not after
// the last one.
constexpr double kCountTrackingPt = -2;
constexpr int kSecondaryRowSpacingPt = 20;

QString counterText(long long reps, long long goal) { return QString::asprintf("%lld/%lld", reps, goal); }

// The frame's pixels as a Qt image, sharing them (no copy): the image keeps its own
// reference to the bitmap.
QImage imageOf(const LayerImage& frame) {
    if (frame.empty()) return {};
    // This heap copy lives as long as the pixels are in use: Qt runs the cleanup function when the
    // last QImage sharing the buffer goes, and that deletes it. The data pointer has to come from
    // kept, not from the caller's frame, which may be gone by then.
    auto* kept = new LayerImage(frame);
    return QImage(kept->bytes().data(), kept->width(), kept->height(), static_cast<qsizetype>(kept->bytesPerRow()),
                  QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<LayerImage*>(p); }, kept);
}

// A box blur on a premultiplied image, three passes each way (close to a Gaussian).
void blur(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    // One pass averages every row or every column. The window is clipped at the ends and divided
    // by the n pixels it really covers: with radius 3 on a line of 10, pixel 0 averages pixels 0
    // to 3 (n = 4) and pixel 5 averages 2 to 8 (n = 7). Averaging the four channels alike is right
    // only for premultiplied pixels; with straight alpha, the colour of transparent pixels would
    // bleed into the edge.
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        line.assign(static_cast<std::size_t>(length) * 4, 0);
        for (int l = 0; l < lines; ++l) {
            // Goes through scanLine() for each access, so padding at the end of a row does not
            // matter.
            auto pixel = [&](int i) -> uchar* {
                return horizontal ? image.scanLine(l) + i * 4 : image.scanLine(i) + l * 4;
            };
            // The line is copied first because the window reaches back to pixels the next loop has
            // already overwritten.
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < 4; ++c) line[static_cast<std::size_t>(i * 4 + c)] = pixel(i)[c];
            for (int i = 0; i < length; ++i) {
                int sum[4] = {0, 0, 0, 0};
                int n = 0;
                for (int k = std::max(0, i - radius); k <= std::min(length - 1, i + radius); ++k, ++n)
                    for (int c = 0; c < 4; ++c) sum[c] += line[static_cast<std::size_t>(k * 4 + c)];
                for (int c = 0; c < 4; ++c) pixel(i)[c] = static_cast<uchar>(sum[c] / std::max(n, 1));
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// The soft shadow of the mat, drawn once.
QImage matShadow() {
    // Room for the blur to fade out: three passes of radius 3 spread the ellipse by at most 9
    // pixels, inside the margin of 10. The image comes to 172 by 38 pixels.
    const int margin = static_cast<int>(std::ceil(kMatShadowBlurPt * 2));
    QImage image(static_cast<int>(kMatShadowWidthPt) + 2 * margin, static_cast<int>(kMatShadowHeightPt) + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which the blur would mix into the shadow.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before blur() writes to the same pixels directly.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QColor colour = style::ink();
        colour.setAlphaF(static_cast<float>(style::kMatShadowOpacity));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(margin, margin, kMatShadowWidthPt, kMatShadowHeightPt));
    }
    // A radius-r box applied three times spreads about as far as the blur radius asked for.
    blur(image, static_cast<int>(std::lround(kMatShadowBlurPt / 2)));
    return image;
}

}  // namespace

// The hero area: the pet on its mat, bottom-centred, with the line laid over its top.
class MacStretchView::Picture final : public QWidget {
public:
    // The shadow is rendered here because the blur sums a whole window for each pixel;
    // paintEvent(), which follows every new frame, then only has to copy it.
    explicit Picture(QWidget* parent) : QWidget(parent), shadow_(matShadow()) {
        setMinimumHeight(static_cast<int>(kPictureTopPaddingPt + kEmptyPictureHeightPt + kPictureBottomPaddingPt));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // An empty frame clears the picture: image_ becomes null, the accessible name goes, and
    // paintEvent() draws nothing, the shadow included.
    void setFrame(const LayerImage& frame) {
        image_ = imageOf(frame);
        setAccessibleName(image_.isNull() ? QString() : style::text(localized("77 在垫子上", "")));
        update();
    }
    bool hasFrame() const { return !image_.isNull(); }

    // The frame fitted at 300 points wide (less when the area is too low), standing on the
    // area's bottom padding.
    QRectF frameRect() const {
        if (image_.isNull() || image_.width() <= 0) return {};
        const double aspect = double(image_.height()) / double(image_.width());
        const double room = std::max(0.0, height() - kPictureTopPaddingPt - kPictureBottomPaddingPt);
        double w = kFrameWidthPt;
        double h = w * aspect;
        // The width leads until the height runs out. With 220 points of room a square frame would
        // stand 300 high, so it shrinks to 220 by 220; a frame twice as wide as high needs only
        // 150 and stays 300 wide.
        if (h > room && aspect > 0) {
            h = room;
            w = h / aspect;
        }
        const double bottom = height() - kPictureBottomPaddingPt;
        return {(width() - w) / 2, bottom - h, w, h};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = frameRect();
        // The mat shadow: its ellipse's bottom on the frame's bottom, lifted 14 points.
        const double margin = (shadow_.width() - kMatShadowWidthPt) / 2;
        // The shadow goes down before the frame, so the pet covers it. The ellipse starts 18 + 14
        // = 32 points above the frame's bottom; the image around it has 10 more on each side, so
        // it is drawn from 42 above.
        const double ellipseTop = box.bottom() - kMatShadowHeightPt - kMatShadowLiftPt;
        p.drawImage(QPointF(box.center().x() - kMatShadowWidthPt / 2 - margin, ellipseTop - margin), shadow_);
        p.drawImage(box, image_);
    }

private:
    QImage image_;
    QImage shadow_;
};

// The card under the picture: pink, mint while the goal flashes.
class MacStretchView::Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void setMint(bool mint) {
        // refresh() calls this on each session change it hears of, so an unchanged colour costs no
        // repaint.
        if (mint_ == mint) return;
        mint_ = mint;
        update();
    }
    QColor colour() const { return mint_ ? style::cardMint() : style::cardPink(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box(rect());
        // Capped at half the shorter side, so the corners of a low card cannot overlap: at 60
        // points high the radius is 30, not 36.
        const double r = std::min(kCardCornerPt, std::min(box.width(), box.height()) / 2);
        path.addRoundedRect(box, r, r);
        p.fillPath(path, colour());
    }

private:
    bool mint_ = false;
};

// The count and its unit, sharing the first text baseline. The count's digits stand in
// cells of one width, so the row does not shift as the number grows.
class MacStretchView::CountRow final : public QWidget {
public:
    CountRow(double heroSizePt, QWidget* parent)
        : QWidget(parent),
          countFont_(style::font(heroSizePt, QFont::Black)),
          unitFont_(style::font(style::kSubheadlinePt, QFont::Bold)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void set(const QString& count, const QString& unit) {
        if (count == count_ && unit == unit_) return;
        count_ = count;
        unit_ = unit;
        // replace() edits in place, so it works on a copy; unit_ keeps its line breaks, which
        // paintEvent() and metrics() split on.
        setAccessibleName(count_ + QLatin1Char(' ') + QString(unit_).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        // sizeHint() depends on both texts, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    const QString& count() const { return count_; }
    const QString& unit() const { return unit_; }
    const QFont& countFont() const { return countFont_; }

    QSize sizeHint() const override {
        const Metrics m = metrics();
        return {static_cast<int>(std::ceil(m.countWidth + kCountUnitSpacingPt + m.unitWidth)),
                static_cast<int>(std::ceil(m.height))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::Antialiasing);
        // The same metrics() serves sizeHint(), so what is painted fits the size asked for. The
        // steps of x below must stay in line with the sum of countWidth there, or the unit would
        // no longer start right after the count.
        const Metrics m = metrics();
        const QFontMetricsF cm(countFont_);
        p.setPen(style::ink());
        p.setFont(countFont_);
        double x = 0;
        // Each glyph is centred in its cell. For "3/8" with digits 40 wide and a slash of 20, the
        // cells start at 0, 38 and 56, the count ends at 96 and the unit starts at 104.
        for (qsizetype i = 0; i < count_.size(); ++i) {
            const QString ch = count_.mid(i, 1);
            const double cell = cellWidth(ch, cm, m.digitWidth);
            const double glyph = cm.horizontalAdvance(ch);
            p.drawText(QPointF(x + (cell - glyph) / 2, m.baseline), ch);
            x += cell + (i + 1 < count_.size() ? kCountTrackingPt : 0);
        }
        p.setFont(unitFont_);
        const QFontMetricsF um(unitFont_);
        const double unitX = m.countWidth + kCountUnitSpacingPt;
        double baseline = m.baseline;
        for (const QString& line : unit_.split(QLatin1Char('\n'))) {
            p.drawText(QPointF(unitX, baseline), line);
            baseline += um.lineSpacing();
        }
    }

private:
    // Worked out anew from the texts and fonts on each call, so nothing here can go stale after
    // set().
    struct Metrics {
        double digitWidth = 0;
        double countWidth = 0;
        double unitWidth = 0;
        double baseline = 0;
        double height = 0;
    };

    // A digit takes the width of the widest digit; anything else, such as the slash, keeps its
    // own.
    static double cellWidth(const QString& ch, const QFontMetricsF& metrics, double digitWidth) {
        return ch.size() == 1 && ch.at(0).isDigit() ? digitWidth : metrics.horizontalAdvance(ch);
    }

    Metrics metrics() const {
        Metrics m;
        const QFontMetricsF cm(countFont_);
        // All ten digits are measured, not just those on show, so the cell width stays the same as
        // the count changes.
        for (char d = '0'; d <= '9'; ++d) m.digitWidth = std::max(m.digitWidth, cm.horizontalAdvance(QLatin1Char(d)));
        for (qsizetype i = 0; i < count_.size(); ++i)
            m.countWidth += cellWidth(count_.mid(i, 1), cm, m.digitWidth) + (i + 1 < count_.size() ? kCountTrackingPt : 0);
        const QFontMetricsF um(unitFont_);
        const QStringList lines = unit_.split(QLatin1Char('\n'));
        for (const QString& line : lines) m.unitWidth = std::max(m.unitWidth, um.horizontalAdvance(line));
        // The Chinese face keeps room above its digits for taller glyphs; the count holds
        // only digits and the slash, so their own extent sets its height (measured on all of
        // them, so the row keeps its height as the number changes).
        const QRectF ink = cm.tightBoundingRect(QStringLiteral("0123456789/"));
        // The rectangle is relative to the baseline with y growing downwards, so ink above it has
        // a negative top. One point is added as slack, and the font's own ascent is the limit:
        // with an ascent of 90 and ink from -70, the count takes 71.
        const double countAscent = std::min(cm.ascent(), std::max(-ink.top(), 0.0) + 1);
        const double countDescent = std::min(cm.descent(), std::max(ink.bottom(), 0.0) + 1);
        // Both share the first baseline; the unit's later lines hang below it.
        m.baseline = std::max(countAscent, um.ascent());
        // split() gives at least one line even for an empty unit, so the factor starts at 0. Two
        // lines with a baseline of 71, a descent of 4 and a spacing of 18 end at 93.
        const double unitBottom = m.baseline + um.descent() + double(lines.size() - 1) * um.lineSpacing();
        m.height = std::max(m.baseline + countDescent, unitBottom);
        return m;
    }

    QFont countFont_;
    QFont unitFont_;
    QString count_;
    QString unit_;
};

// The session is held by reference and has to outlive the view. The bundle and onClose may both be
// missing: the view then has no paper image, or its close buttons do nothing.
MacStretchView::MacStretchView(MacStretchSession& session, std::function<void()> onClose, double heroSizePt,
                               const ResourceFolder* bundle, QWidget* parent, PaperEnvironment paper)
    : QWidget(parent), session_(session), onClose_(std::move(onClose)), heroSizePt_(heroSizePt) {
    setFixedSize(static_cast<int>(kWidthPt), static_cast<int>(kHeightPt));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Without a bundle, a file or a readable image, paper_ stays null and paintEvent() shows the
    // plain paper colour.
    if (bundle) {
        if (const auto file = bundle->find("Diz77PaperBG", "png")) {
            QPixmap loaded;
            if (loaded.load(QString::fromStdString(file->string()))) paper_ = loaded;
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The picture has the stretch and the card has none, so the card takes the height its rows ask
    // for and the picture gets the rest. When the hint appears or goes, the frame is therefore
    // fitted again.
    picture_ = new Picture(this);
    layout->addWidget(picture_, 1);

    // A child of the picture but in no layout, so that it can lie over the frame; refresh() has to
    // size and place it by hand.
    line_ = new QLabel(picture_);
    line_->setWordWrap(true);
    line_->setTextFormat(Qt::PlainText);
    line_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line_->setFont(style::font(style::kBodyPt, QFont::DemiBold));
    {
        QPalette palette = line_->palette();
        palette.setColor(QPalette::WindowText, style::ink());
        line_->setPalette(palette);
    }
    line_->hide();

    auto* cardHolder = new QVBoxLayout();
    cardHolder->setContentsMargins(kCardOuterPaddingPt, kCardOuterPaddingPt, kCardOuterPaddingPt, kCardOuterPaddingPt);
    card_ = new Card(this);
    cardHolder->addWidget(card_);
    layout->addLayout(cardHolder, 0);

    auto* rows = new QVBoxLayout(card_);
    rows->setContentsMargins(kCardInnerPaddingPt, kCardInnerPaddingPt, kCardInnerPaddingPt, kCardInnerPaddingPt);
    rows->setSpacing(kCardSpacingPt);

    countRow_ = new CountRow(heroSizePt_, card_);
    rows->addWidget(countRow_);

    hint_ = new QLabel(card_);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(style::font(style::kSubheadlinePt, QFont::Bold));
    {
        QPalette palette = hint_->palette();
        palette.setColor(QPalette::WindowText, style::softInk());
        hint_->setPalette(palette);
    }
    rows->addWidget(hint_);

    // An environment that names its own bundle keeps it; otherwise the buttons share the view's,
    // which may be null.
    if (!paper.bundle) paper.bundle = bundle;
    // The view owns the keys (Return, space): its buttons take no focus.
    primary_ = new MacInkButton(std::string(), std::nullopt, {}, paper, card_);
    primary_->setFocusPolicy(Qt::NoFocus);
    auto* primaryRow = new QHBoxLayout();
    primaryRow->setContentsMargins(0, 0, 0, 0);
    primaryRow->addWidget(primary_);
    primaryRow->addStretch(1);
    rows->addLayout(primaryRow);

    secondary_ = new MacTextButton(std::string(), false, {}, paper, card_);
    secondary_->setFocusPolicy(Qt::NoFocus);
    auto* secondaryRow = new QHBoxLayout();
    secondaryRow->setContentsMargins(0, 0, 0, 0);
    secondaryRow->setSpacing(kSecondaryRowSpacingPt);
    secondaryRow->addWidget(secondary_, 0, Qt::AlignVCenter);
    secondaryRow->addStretch(1);
    rows->addLayout(secondaryRow);

    // The connections use the view as context, so Qt drops them when it is destroyed. The handlers
    // look up the phase at the click, so they need no rewiring when the titles change.
    QObject::connect(primary_, &QAbstractButton::clicked, this, [this] { primaryAction(); });
    QObject::connect(secondary_, &QAbstractButton::clicked, this, [this] { secondaryAction(); });

    // These five share one handler that rereads the whole state, so it does not matter which of
    // several changes is reported first.
    subscriptions_.push_back(session_.phase().subscribe([this](const Phase&) { refresh(); }));
    subscriptions_.push_back(session_.reps().subscribe([this](const int&) { refresh(); }));
    subscriptions_.push_back(session_.line().subscribe([this](const std::optional<std::string>&) { refresh(); }));
    subscriptions_.push_back(session_.goalFlash().subscribe([this](const bool&) { refresh(); }));
    subscriptions_.push_back(session_.headphonesLive().subscribe([this](const bool&) { refresh(); }));
    // The frame changes up to 60 times a second: only the picture repaints.
    subscriptions_.push_back(session_.frame().observe([this](const LayerImage& frame) { picture_->setFrame(frame); }));
    // The buttons were made with empty titles; this gives the view its texts even if the session
    // does not change again.
    refresh();
}

// The members go first, and only then does the QWidget base delete the child widgets, so the
// subscriptions are dropped while the widgets they reach still exist.
MacStretchView::~MacStretchView() = default;

// Safe to repeat at any time: it sets every text from the session and keeps nothing from the
// previous call. Without a current move the count gets the fallback unit.
void MacStretchView::refresh() {
    const Phase phase = session_.phase().value();
    const auto move = session_.currentMove();
    countRow_->set(counterText(session_.reps().value(), MacStretchSession::goalReps),
                   move ? style::text(move->heroCaption)
                        : style::text(localized("个", "一起拉伸计数单位（未开始或已完成时的兜底单位）")));

    if (const auto hint = session_.hintText()) {
        hint_->setText(style::text(*hint));
        hint_->show();
    } else {
        // Hiding takes the row and its spacing out of the card's layout, and the hidden state is
        // also what hintText() reports as none.
        hint_->clear();
        hint_->hide();
    }

    if (const auto& line = session_.line().value()) {
        const QString text = style::text(*line);
        line_->setText(text);
        line_->setAccessibleName(style::text(localized("77 说：", "")) + text);
        // The view's width is fixed, so the line's room is known before the first layout.
        const int width = std::min(kLineMaxWidthPt, static_cast<int>(kWidthPt) - 2 * kLinePaddingPt);
        line_->setFixedWidth(width);
        // The height follows from the text and font, so the text has to be set before this.
        line_->setFixedHeight(line_->heightForWidth(width));
        line_->move(kLinePaddingPt, kLineTopPt);
        line_->show();
        line_->raise();
    } else {
        line_->clear();
        line_->hide();
    }

    // These titles must agree with primaryAction() and secondaryAction(), which switch on the
    // phase again. Closing sits on the second button until the set is completed, then moves to the
    // first.
    switch (phase) {
    case Phase::ready:
        primary_->setText(style::text(localized("行吧，开始", "一起拉伸准备态主按钮：开始拉伸")));
        secondary_->setText(style::text(localized("收垫子", "一起拉伸按钮：关闭拉伸窗口")));
        break;
    case Phase::active:
        primary_->setText(style::text(localized("做完一个", "一起拉伸进行中主按钮：记录完成一个动作")));
        secondary_->setText(style::text(localized("收垫子", "一起拉伸按钮：关闭拉伸窗口")));
        break;
    case Phase::completed:
        primary_->setText(style::text(localized("收垫子", "一起拉伸完成态主按钮：关闭拉伸窗口")));
        secondary_->setText(style::text(localized("再来一组", "一起拉伸完成态次按钮：再练一组")));
        break;
    }
    primary_->setAccessibleName(primary_->text());
    secondary_->setAccessibleName(secondary_->text());
    // The titles differ in length from phase to phase, so both rows need a new layout.
    primary_->updateGeometry();
    secondary_->updateGeometry();
    card_->setMint(session_.goalFlash().value());
}

// Reached by click and by key. The phase is read here rather than passed in, so the action fits
// the session's state at that moment.
void MacStretchView::primaryAction() {
    switch (session_.phase().value()) {
    case Phase::ready:
        session_.start();
        break;
    case Phase::active:
        session_.countRep();
        break;
    case Phase::completed:
        if (onClose_) onClose_();
        break;
    }
}

void MacStretchView::secondaryAction() {
    switch (session_.phase().value()) {
    case Phase::ready:
    case Phase::active:
        if (onClose_) onClose_();
        break;
    case Phase::completed:
        startAgain();
        break;
    }
}

void MacStretchView::startAgain() {
    // Only a completed set in an open window starts again. The open check also keeps the session's
    // rule that it is marked open before begin().
    if (session_.phase().value() != Phase::completed || !session_.isOpen()) return;
    session_.begin();
    session_.head().start();
    session_.startHeadPoll();
}

void MacStretchView::keyPressEvent(QKeyEvent* event) {
    const Phase phase = session_.phase().value();
    // The keypad's Enter carries the keypad modifier, which is masked out so that it counts as
    // plain; Shift, Ctrl and the like still rule the key out.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // Return is the default button of the ready and the completed phase.
        if (phase == Phase::ready || phase == Phase::completed) {
            primaryAction();
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Held down, the key repeats; the session drops taps inside its guard.
        if (phase == Phase::active) {
            primaryAction();
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MacStretchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), style::paper());
    if (!paper_.isNull()) {
        // Stretched to fill, keeping its aspect, cut at the edges.
        const QSize scaled = paper_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The offset is zero or negative on each axis, which centres the overhang: a 100 by 100
        // paper in a 200 by 300 view is scaled to 300 by 300 and starts at x = -50.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.setClipRect(rect());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, paper_);
    }
}

QString MacStretchView::countText() const { return countRow_->count(); }
QString MacStretchView::unitText() const { return countRow_->unit(); }
std::optional<QString> MacStretchView::hintText() const {
    // isHidden() tells only whether the label itself was hidden, so the answer is right even
    // before the window is shown; isVisible() would be false until then.
    if (hint_->isHidden()) return std::nullopt;
    return hint_->text();
}
std::optional<QString> MacStretchView::lineText() const {
    if (line_->isHidden()) return std::nullopt;
    return line_->text();
}
QString MacStretchView::primaryTitle() const { return primary_->text(); }
QString MacStretchView::secondaryTitle() const { return secondary_->text(); }
QColor MacStretchView::cardColour() const { return card_->colour(); }
QRect MacStretchView::cardRect() const { return card_->geometry(); }
QRectF MacStretchView::frameRect() const {
    const QRectF local = picture_->frameRect();
    if (local.isEmpty()) return {};
    // Moves the rectangle from the picture's coordinates into the view's, the same ones cardRect()
    // uses.
    return local.translated(picture_->pos());
}
QFont MacStretchView::countFont() const { return countRow_->countFont(); }

}  // namespace nappaw
