#pragma once
// A wrapped paper-kit text line of the shelves (section titles, captions, the count line).
#include <QLabel>

#include <string_view>

#include "paper/MacType.hpp"
#include "paper/PaperInk.hpp"

namespace nappaw {

QLabel* makeShelfLabel(std::string_view text, const PaperFontSpec& font, const PaperColor& colour,
                       QWidget* parent = nullptr);
void setShelfLabelText(QLabel& label, std::string_view text);

}  // namespace nappaw
