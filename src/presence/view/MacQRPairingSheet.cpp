/*
 * Builds the sheet's fixed layout once and from then on changes it through four subscriptions to
 * the flow: the link becomes a QR picture, the text and paired values go to the status capsule,
 * and the expired value dims the code and shows the regenerate button. Button clicks travel the
 * other way, straight into the flow. Show and hide events start and stop the polling, so the sheet
 * holds no pairing logic of its own. Tile and Status paint themselves from values the sheet hands
 * them.
 */
#include "presence/view/MacQRPairingSheet.hpp"

#include <utility>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QHideEvent>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "paper/PaperInk.hpp"
#include "paper/view/MacKitButtons.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"
#include "presence/view/QRCodeImage.hpp"

namespace nappaw {

namespace {

constexpr double kTileRadiusPt = 22;
constexpr int kRegenerateWidthPt = 164;

PaperFontSpec footnoteFont() { return paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold); }

// Sets the colour through the palette's WindowText role, which QLabel uses for plain text. The
// accessible name is fixed here, so a caller that changes the text later must set it again.
QLabel* sheetLabel(const QString& text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// A plain text button: the title in the semibold footnote face, brown ink.
class PlainTextButton final : public QAbstractButton {
public:
    PlainTextButton(const std::string& title, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent) {
        setText(paperText(title));
        setAccessibleName(text());
        setFont(paperQFont(footnoteFont()));
        setCursor(Qt::PointingHandCursor);
        QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::inkSoft));
        if (isDown()) painter.setOpacity(0.6);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// The white tile: the code at 196 pt, sharp, dimmed once spent; "…" while there is none.
class MacQRPairingSheet::Tile final : public QWidget {
public:
    explicit Tile(QWidget* parent) : QWidget(parent) {
        setFixedSize(kTileSidePt, kTileSidePt);
        // A screen reader names the picture; the code itself is not read out.
        setAccessibleName(paperText(localized("配对二维码", "扫码配对二维码的读屏名称")));
    }

    // Keeps the address, not a copy: the optional must stay in place while the tile can paint, and
    // after changing it the owner has to call update().
    void setCode(const std::optional<QImage>* image) {
        image_ = image;
        update();
    }
    void setExpired(bool expired) {
        expired_ = expired;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), kTileRadiusPt, kTileRadiusPt);
        if (image_ != nullptr && image_->has_value()) {
            // Modules stay crisp: no smoothing when the picture is scaled to the tile.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            // The white ground is already painted at full strength, so the 0.22 opacity of a spent
            // code fades the picture alone.
            painter.setOpacity(expired_ ? kExpiredCodeOpacity : 1.0);
            // (228 - 196) / 2 = 16, the same white margin on all four sides.
            const int inset = (kTileSidePt - kCodeSidePt) / 2;
            painter.drawImage(QRect(inset, inset, kCodeSidePt, kCodeSidePt), **image_);
            return;
        }
        painter.setFont(paperQFont(footnoteFont()));
        painter.setPen(paperColor(PaperInk::inkSoft));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("…"));
    }

private:
    const std::optional<QImage>* image_ = nullptr;
    bool expired_ = false;
};

// The status line on its capsule: mint once paired, cream before.
class MacQRPairingSheet::Status final : public QLabel {
public:
    explicit Status(QWidget* parent) : QLabel(parent) {
        setFont(paperQFont(footnoteFont()));
        // These margins count in the size QLabel asks for and so give the capsule its padding;
        // paintEvent ignores them and centres the text on the whole box.
        setContentsMargins(14, 7, 14, 7);
        setAlignment(Qt::AlignCenter);
    }
    // Hides QWidget::show() for callers holding a Status pointer. The parameter in turn hides
    // text(), hence the QLabel:: prefix.
    void show(const std::string& text) {
        setText(paperText(text));
        setAccessibleName(QLabel::text());
        updateGeometry();
    }
    void setPaired(bool paired) {
        paired_ = paired;
        update();
    }
    bool paired() const { return paired_; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(paired_ ? PaperInk::mint : PaperInk::paper));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::ink));
        painter.drawText(box, Qt::AlignCenter, text());
    }

private:
    bool paired_ = false;
};

// Takes the clipboard callback before the dismiss callback, while the flow takes them the other
// way round. Both have the same type, so a mix-up would compile.
MacQRPairingSheet::MacQRPairingSheet(MacQRPairingFlow::Services services, std::function<void()> onClipboardFallback,
                                     std::function<void()> onDismiss, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      flow_(std::make_unique<MacQRPairingFlow>(std::move(services), std::move(onDismiss),
                                               std::move(onClipboardFallback))) {
    setFixedSize(kWidthPt, kHeightPt);
    const QString title = paperText(localized("连接 iPhone", "Mac 扫码配对顶栏标题"));
    setWindowTitle(title);
    setAccessibleName(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(sheetLabel(QStringLiteral("●"), paperFont(PaperTextStyle::caption2, PaperFontWeight::regular),
                              PaperInk::ink, this));
    top->addWidget(sheetLabel(title, paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold), PaperInk::ink, this));
    top->addStretch(1);
    close_ = new PlainTextButton(localized("关闭", "关闭按钮"), [this] { flow_->close(); }, this);
    top->addWidget(close_);
    column->addLayout(top);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    header->setContentsMargins(8, 0, 8, 0);
    auto* heading = sheetLabel(paperText(localized("用 iPhone 扫一扫", "Mac 扫码配对主标题")),
                               paperFont(PaperTextStyle::title2, PaperFontWeight::heavy), PaperInk::ink, this);
    heading->setAlignment(Qt::AlignCenter);
    auto* explanation = sheetLabel(
        paperText(localized("打开 iPhone 相机直接对准下方二维码，点一下确认即可连上这台电脑。", "Mac 扫码配对说明")),
        footnoteFont(), PaperInk::inkSoft, this);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    header->addWidget(heading);
    header->addWidget(explanation);
    column->addLayout(header);

    tile_ = new Tile(this);
    tile_->setCode(&codeImage_);
    // A child of the tile, so it is drawn over the code and moves with the tile. No layout manages
    // it, so it is placed by hand: x is (228 - 164) / 2 = 32, and the button itself gives the
    // height for that width.
    regenerate_ = new MacInkButton(localized("重新生成二维码", "Mac 二维码过期后重出按钮"), std::nullopt,
                                   [this] { flow_->regenerate(); }, environment_, tile_);
    const int buttonHeight = regenerate_->heightForWidth(kRegenerateWidthPt);
    regenerate_->setGeometry((kTileSidePt - kRegenerateWidthPt) / 2, (kTileSidePt - buttonHeight) / 2,
                             kRegenerateWidthPt, buttonHeight);
    // Hidden explicitly, so showing the sheet does not bring it up; the isExpired observer
    // decides.
    regenerate_->hide();
    column->addWidget(tile_, 0, Qt::AlignHCenter);

    status_ = new Status(this);
    column->addWidget(status_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    clipboard_ = new PlainTextButton(localized("已有配对码？从剪贴板配对", "Mac 扫码弹窗底部的剪贴板兜底入口"),
                                     [this] { flow_->pairFromClipboard(); }, this);
    column->addWidget(clipboard_, 0, Qt::AlignHCenter);

    // Registered last because the observers use tile_, status_ and regenerate_, which must exist
    // by then.
    linkSub_ = flow_->link().observe([this](const std::optional<std::string>& link) { linkChanged(link); });
    statusSub_ = flow_->statusText().observe([this](const std::string& text) { status_->show(text); });
    pairedSub_ = flow_->isPaired().observe([this](const bool& paired) { status_->setPaired(paired); });
    // Expired also stands for a code that could not be made and a key that could not be stored, so
    // the button offers a new try there too.
    expiredSub_ = flow_->isExpired().observe([this](const bool& expired) {
        tile_->setExpired(expired);
        regenerate_->setVisible(expired);
    });
}

// The flow's state can outlive the sheet while a relay answer is on its way, and may still publish
// values. The observers hold a raw pointer to the sheet, so they are dropped before its widgets
// are destroyed.
MacQRPairingSheet::~MacQRPairingSheet() {
    linkSub_.reset();
    statusSub_.reset();
    pairedSub_.reset();
    expiredSub_.reset();
    flow_->stopPolling();
}

// Defined here because Tile and Status are complete types only in this file.
QWidget& MacQRPairingSheet::codeTile() const { return *tile_; }
QLabel& MacQRPairingSheet::statusLabel() const { return *status_; }
bool MacQRPairingSheet::statusShowsPaired() const { return status_->paired(); }

void MacQRPairingSheet::linkChanged(const std::optional<std::string>& link) {
    // Without a picture the tile shows "…"; the code can still be claimed.
    codeImage_ = link ? makeQRImage(*link) : std::nullopt;
    // The tile already points at codeImage_, so a repaint is enough.
    tile_->update();
}

// Showing the sheet again after a programmatic hide makes a new key and code; the stopped poll is
// not resumed.
void MacQRPairingSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from the dock keeps its code; only the sheet appearing makes one.
    if (!event->spontaneous()) flow_->startPairing();
}

void MacQRPairingSheet::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window arrives as a spontaneous event and leaves the poll running, so the
    // phone can still claim the code meanwhile.
    if (!event->spontaneous()) flow_->stopPolling();
}

// Stretches the texture over the whole sheet without keeping its proportions; a null texture is
// replaced by a plain taupe fill.
void MacQRPairingSheet::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPixmap texture = paperTexture(environment_.bundle);
    if (texture.isNull()) {
        painter.fillRect(rect(), paperColor(PaperInk::taupe));
    } else {
        painter.drawPixmap(rect(), texture);
    }
}

}  // namespace nappaw
