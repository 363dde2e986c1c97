#include "stretch/view/MacStretchViewStyle.hpp"

#include <cmath>

namespace nappaw::MacStretchStyle {

QString text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

QFont font(double pixelSize, QFont::Weight weight) {
    QFont f;
    // The user-facing text is Chinese; fontconfig falls back to the heaviest face present
    // when the weight asked for is not installed.
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif")});
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

}  // namespace nappaw::MacStretchStyle
