/*
 * Builds word-wrapped labels in paper-kit fonts and colours, and later swaps their text only when
 * it differs.
 */
#include "den/shelves/view/MacShelfLabel.hpp"

#include "paper/view/PaperStyle.hpp"

namespace nappaw {

QLabel* makeShelfLabel(std::string_view text, const PaperFontSpec& font, const PaperColor& colour, QWidget* parent) {
    auto* label = new QLabel(paperText(text), parent);
    label->setFont(paperQFont(font));
    label->setWordWrap(true);
    // Without this, QLabel guesses the format, and text such as "<b>x</b>" would be drawn as
    // markup.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, paperColor(colour));
    label->setPalette(palette);
    return label;
}

void setShelfLabelText(QLabel& label, std::string_view text) {
    const QString t = paperText(text);
    if (label.text() != t) label.setText(t);
}

}  // namespace nappaw
