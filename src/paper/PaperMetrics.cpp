/*
 * Finds the largest text scale that fits a line limit by measuring downward in steps, and builds
 * the localized names read aloud for slips and photo windows.
 */
#include "paper/PaperMetrics.hpp"

#include <algorithm>
#include <cmath>

#include "base/Text.hpp"
#include "base/Text.hpp"

namespace nappaw {

double paperFittingTextScale(const std::function<int(double scale)>& lineCount, int maxLines, double minScale,
                             double stepShare) {
    minScale = std::clamp(minScale, 0.01, 1.0);
    if (!(stepShare > 0)) stepShare = 0.025;
    // The tiny subtraction stops rounding error from adding a step: 1 down to 0.8 by 0.025 is 8
    // steps, nine sizes tried.
    const int steps = static_cast<int>(std::ceil((1.0 - minScale) / stepShare - 1e-9));
    for (int i = 0; i <= steps; ++i) {
        const double scale = std::max(minScale, 1.0 - i * stepShare);
        if (lineCount(scale) <= maxLines) return scale;
    }
    return minScale;
}

std::string paperSlipAccessibleName(std::string_view speaker, std::string_view text) {
    return fillFormat(localized("%@ 说：%@", "纸条无障碍朗读：谁说了这句话"), {speaker, text});
}

std::string paperPhotoWindowAccessibleName() { return localized("77 在米色纸窗里", "相框纸窗无障碍朗读：宠物在米色纸窗里"); }

std::string paperSlipCloseAccessibleName() { return localized("收起提示", "纸条关闭按钮无障碍标签"); }

}  // namespace nappaw
