/*
 * Lays out one settings row from a painted symbol, two wrapping labels and an optional control,
 * and draws the thin line that separates rows. The constructor builds the layout once; afterwards
 * setSubtitle and setDestructive change only text, visibility and colours. Colours go through
 * applyColours, which keeps the symbol and the title in the same ink.
 */
#include "paper/view/MacCalmRow.hpp"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "paper/MacType.hpp"
#include "paper/PaperMetrics.hpp"
#include "paper/view/PaperStyle.hpp"
#include "paper/view/PaperSymbolPainter.hpp"

namespace nappaw {

namespace {

// The row's symbol, title 3 bold, centred in its column.
class CalmRowIcon final : public QWidget {
public:
    // Does not own the bundle: the pointer is kept for each paint, so the folder must outlive the
    // widget.
    CalmRowIcon(std::string name, const ResourceFolder* bundle, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), bundle_(bundle) {
        setFixedWidth(static_cast<int>(PaperCalmRowMetrics::kIconWidth));
        // Slightly taller than the box of 1.15 times the font size that paintEvent draws into, so
        // the symbol is not cut: a 20 pixel font gives 24 against 23.
        setMinimumHeight(static_cast<int>(std::ceil(paperTextPixelSize(PaperTextStyle::title3) * 1.2)));
    }
    void setColour(QColor colour) {
        colour_ = colour;
        update();
    }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = paperTextPixelSize(PaperTextStyle::title3) * 1.15;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        drawPaperSymbol(painter, name_, box, colour_, bundle_, true);
    }

private:
    std::string name_;
    const ResourceFolder* bundle_;
    QColor colour_;
};

void calmRowSetColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label.setPalette(palette);
}

}  // namespace

// The symbol name is moved into icon_ first, so the icon view has to read the member and not the
// emptied argument; this relies on icon_ being declared ahead of iconView_.
MacCalmRow::MacCalmRow(std::string icon, std::string title, std::optional<std::string> subtitle, bool isDestructive,
                       QWidget* trailing, PaperEnvironment environment, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      isDestructive_(isDestructive),
      environment_(environment),
      iconView_(new CalmRowIcon(icon_, environment.bundle, this)),
      title_(new QLabel(paperText(title), this)),
      subtitle_(new QLabel(this)),
      trailing_(trailing) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, static_cast<int>(PaperCalmRowMetrics::kPaddingV), 0,
                            static_cast<int>(PaperCalmRowMetrics::kPaddingV));
    row->setSpacing(static_cast<int>(PaperCalmRowMetrics::kSpacing));
    row->addWidget(iconView_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(static_cast<int>(PaperCalmRowMetrics::kTitleSpacing));
    title_->setFont(paperQFont(MacType::body));
    title_->setWordWrap(true);
    subtitle_->setFont(paperQFont(MacType::caption));
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // Stretch 1 here against 0 for the symbol and the control hands the texts all spare width.
    row->addLayout(texts, 1);
    if (trailing_) {
        // The layout makes the row the control's parent, so the row deletes it too.
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
        // A switch beside the title is spoken by that title.
        if (trailing_->accessibleName().isEmpty()) trailing_->setAccessibleName(title_->text());
    }

    setMinimumHeight(static_cast<int>(PaperCalmRowMetrics::kMinHeight));
    // As tall as its texts need at the width it gets (at least 48), never stretched.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSubtitle(std::move(subtitle));
    applyColours();
}

void MacCalmRow::setSubtitle(std::optional<std::string> subtitle) {
    subtitle_->setText(subtitle ? paperText(*subtitle) : QString());
    // A hidden label takes no room in the layout, so the title stands alone. An empty but present
    // string still counts as a subtitle.
    subtitle_->setVisible(subtitle.has_value());
}

void MacCalmRow::setDestructive(bool destructive) {
    isDestructive_ = destructive;
    applyColours();
}

void MacCalmRow::applyColours() {
    const QColor main = paperColor(isDestructive_ ? PaperInk::danger : PaperInk::ink);
    // The cast holds because the constructor puts nothing but a CalmRowIcon in iconView_.
    static_cast<CalmRowIcon*>(iconView_)->setColour(main);
    calmRowSetColour(*title_, main);
    calmRowSetColour(*subtitle_, paperColor(PaperInk::inkSoft));
}

MacCalmDivider::MacCalmDivider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(2);
}

QSize MacCalmDivider::sizeHint() const { return {1, 2}; }

void MacCalmDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = PaperCalmRowMetrics::kDividerHeight;
    // Centres the line in the 2 pixel height: at 1.5 it runs from 0.25 to 1.75.
    painter.fillRect(QRectF(0, (height() - h) / 2, width(), h), paperColor(PaperInk::inkHairline));
}

}  // namespace nappaw
