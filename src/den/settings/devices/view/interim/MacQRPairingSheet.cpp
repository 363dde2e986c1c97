/*
 * Lays out a sheet of fixed size whose contents are set once in the constructor and do not change
 * afterwards. Both buttons lead to the owner's onDismiss_ callback, since the sheet does not hide
 * or delete itself; the clipboard button then goes on to the fallback. The tile, the status line
 * and the buttons paint themselves, which leaves only the ground to the sheet's own paintEvent().
 */
#include "den/settings/devices/view/interim/MacQRPairingSheet.hpp"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "base/Text.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSurfaces.hpp"

namespace nappaw {

namespace {

constexpr double kQRSheetTileSide = 228;
constexpr double kQRSheetTileRadius = 22;

QLabel* qrSheetLabel(const QString& text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(paperQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// The white tile where the code shows; "…" until there is one.
class QRSheetTile final : public QWidget {
public:
    explicit QRSheetTile(QWidget* parent) : QWidget(parent) {
        // Inside its margins of 22 the 400 wide sheet has 356 for content, so the centred 228 tile
        // has 64 free on either side.
        setFixedSize(static_cast<int>(kQRSheetTileSide), static_cast<int>(kQRSheetTileSide));
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), kQRSheetTileRadius, kQRSheetTileRadius);
        painter.setFont(paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)));
        painter.setPen(paperColor(PaperInk::inkSoft));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("…"));
    }
};

// The status line on its cream capsule.
class QRSheetStatus final : public QLabel {
public:
    QRSheetStatus(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFont(paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)));
        // These margins set the capsule's size through QLabel's size hint. They are equal on
        // opposite sides, so paintEvent() can centre the text in the whole box.
        setContentsMargins(14, 7, 14, 7);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(paperColor(PaperInk::paper));
        const QRectF box(rect());
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::ink));
        painter.drawText(box, Qt::AlignCenter, text());
    }
};

// A plain text button: the title in the semibold footnote face, brown ink.
class QRSheetPlainButton final : public QAbstractButton {
public:
    QRSheetPlainButton(const std::string& title, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent) {
        setText(paperText(title));
        setAccessibleName(text());
        setFont(paperQFont(paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold)));
        setCursor(Qt::PointingHandCursor);
        // The button is also the connection's context, so Qt drops the connection with it. An
        // empty action makes the click do nothing, where calling an empty std::function would
        // throw.
        QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action) action();
        });
    }
    // Needed because QAbstractButton gives no size of its own. The extra 8 leaves 4 on each side
    // of the centred text: a title 60 wide and 16 high asks for 68 by 24.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(paperColor(PaperInk::inkSoft));
        // With no frame to change, the fade is the button's only sign of being pressed; it has to
        // be set before the text is drawn.
        if (isDown()) painter.setOpacity(0.6);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

MacQRPairingSheet::MacQRPairingSheet(const MacDevicesPresence& /*presence*/, std::function<void()> onClipboardFallback,
                                     std::function<void()> onDismiss, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      onClipboardFallback_(std::move(onClipboardFallback)),
      onDismiss_(std::move(onDismiss)),
      environment_(environment) {
    setFixedSize(kWidthPt, kHeightPt);
    const QString title = paperText(localized("连接 iPhone", "Mac 扫码配对顶栏标题"));
    setWindowTitle(title);
    setAccessibleName(title);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    top->addWidget(qrSheetLabel(QStringLiteral("●"), paperFont(PaperTextStyle::caption2, PaperFontWeight::regular),
                                PaperInk::ink, this));
    top->addWidget(qrSheetLabel(title, paperFont(PaperTextStyle::subheadline, PaperFontWeight::bold), PaperInk::ink, this));
    top->addStretch(1);
    close_ = new QRSheetPlainButton(localized("关闭", "关闭按钮"), [this] { close(); }, this);
    top->addWidget(close_);
    column->addLayout(top);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    header->setContentsMargins(8, 0, 8, 0);
    auto* heading = qrSheetLabel(paperText(localized("用 iPhone 扫一扫", "Mac 扫码配对主标题")),
                                 paperFont(PaperTextStyle::title2, PaperFontWeight::heavy), PaperInk::ink, this);
    heading->setAlignment(Qt::AlignCenter);
    auto* explanation = qrSheetLabel(
        paperText(localized("打开 iPhone 相机直接对准下方二维码，点一下确认即可连上这台电脑。", "Mac 扫码配对说明")),
        paperFont(PaperTextStyle::footnote, PaperFontWeight::semibold), PaperInk::inkSoft, this);
    explanation->setAlignment(Qt::AlignCenter);
    // Wraps within 340: the 356 of content less the header's 8 on each side.
    explanation->setWordWrap(true);
    header->addWidget(heading);
    header->addWidget(explanation);
    column->addLayout(header);

    column->addWidget(new QRSheetTile(this), 0, Qt::AlignHCenter);
    column->addWidget(new QRSheetStatus(paperText(localized("等待 iPhone 扫码…", "Mac 扫码配对状态：等待扫码")), this), 0,
                      Qt::AlignHCenter);
    column->addStretch(1);
    clipboard_ = new QRSheetPlainButton(localized("已有配对码？从剪贴板配对", "Mac 扫码弹窗底部的剪贴板兜底入口"),
                                        [this] { pairFromClipboard(); }, this);
    column->addWidget(clipboard_, 0, Qt::AlignHCenter);
}

// Hides QWidget::close(), which is not virtual: a close through a QWidget pointer or by the window
// system does not come here and so does not call onDismiss_.
void MacQRPairingSheet::close() {
    if (onDismiss_) onDismiss_();
}

void MacQRPairingSheet::pairFromClipboard() {
    // Nothing polls yet; the sheet goes first, then the presenter reads the clipboard.
    auto fallback = onClipboardFallback_;
    // Dismissing may end the sheet's life, so no member is read after this call; the fallback runs
    // from the local copy taken above.
    if (onDismiss_) onDismiss_();
    if (fallback) fallback();
}

void MacQRPairingSheet::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPixmap texture = paperTexture(environment_.bundle);
    if (texture.isNull()) {
        painter.fillRect(rect(), paperColor(PaperInk::taupe));
    } else {
        // Stretches the texture to the sheet's rectangle whatever its own proportions; the plain
        // fill is used only when the texture is null.
        painter.drawPixmap(rect(), texture);
    }
}

}  // namespace nappaw
