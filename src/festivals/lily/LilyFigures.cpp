/*
 * Turns a stage, a pet name or a fall progress into the texts and numbers that the tile and the
 * panel draw, keeping no state between calls. Both confiscated stages read the same here. The
 * panel's drawn line is built by the same two functions as the lines it reports to its owner, so
 * the wording cannot drift apart.
 */
#include "festivals/lily/LilyFigures.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Text.hpp"
#include "world/LocalizedFormat.hpp"

namespace nappaw {

namespace {

// ASCII letters are folded by hand, so the match does not depend on the locale: "ZODU" matches,
// "zodu " with a space does not. The size check must come first, because std::equal reads as many
// characters of the constant as the name has.
bool isZodu(std::string_view name) {
    constexpr std::string_view zodu = "zodu";
    if (name.size() != zodu.size()) return false;
    return std::equal(name.begin(), name.end(), zodu.begin(), [](char a, char b) {
        const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
        return lower == b;
    });
}

std::string lilyName() { return localized("白百合", "白百合彩蛋名称"); }
std::string confiscatedBadge() { return localized("没收了", "白百合彩蛋角标：被没收了"); }

}  // namespace

LilyTileFigures lilyTileFigures(LilyEasterEggStage stage, std::string_view petName) {
    LilyTileFigures figures;
    figures.name = lilyName();
    switch (stage) {
        case LilyEasterEggStage::initial:
            figures.subtitle = localized("1 颗小鱼干", "白百合彩蛋副标题：1 颗小鱼干");
            break;
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond:
            figures.subtitle = localizedFormat("被 %@ 没收了", "白百合彩蛋副标题：被宠物没收了", {petName});
            break;
        case LilyEasterEggStage::offerCatGrass:
            figures.subtitle = localized("换一盆猫草吧", "白百合彩蛋副标题：换猫草");
            break;
        case LilyEasterEggStage::claimed:
            figures.subtitle = localized("已换成猫草", "白百合彩蛋副标题：已换成猫草");
            break;
    }
    if (stage != LilyEasterEggStage::initial) {
        figures.corner = LilyTileCorner::confiscatedBadge;
        figures.badge = confiscatedBadge();
        figures.vaseOpacity = 0.78;
    }
    return figures;
}

// Maps fractions of the rectangle to points; the left half mirrors the right about x = 0.5, and
// the last curve ends at the start point. A 10 by 20 rectangle at the origin has its tip at (5, 0)
// and its right bulge at (9.2, 12.4).
LilyPetalOutline lilyPetalOutline(const Rect& rect) {
    const auto at = [&rect](double fx, double fy) {
        return Point{rect.minX() + fx * rect.width(), rect.minY() + fy * rect.height()};
    };
    LilyPetalOutline outline;
    outline.start = at(0.5, 0);
    outline.curves = {LilyPetalOutline::Quad{at(1.02, 0.24), at(0.92, 0.62)},
                      LilyPetalOutline::Quad{at(0.78, 0.96), at(0.5, 1)},
                      LilyPetalOutline::Quad{at(0.22, 0.96), at(0.08, 0.62)},
                      LilyPetalOutline::Quad{at(-0.02, 0.24), at(0.5, 0)}};
    return outline;
}

LilyPetalPlacement lilyPetalPlacement(std::size_t index, double progress) {
    // An index past the table takes the last petal instead of reading out of bounds.
    const LilyPetal& petal = kLilyPetals[std::min(index, kLilyPetals.size() - 1)];
    const double p = std::clamp(progress, 0.0, 1.0);
    // One full swing over the fall, with the index shifting the phase so that the petals do not
    // swing together. Petal 0 halfway down is at (60, 75), turned -34 degrees, at opacity 0.575.
    const double sway = 6 * std::sin(static_cast<double>(index) + 2 * std::numbers::pi * p);
    LilyPetalPlacement placement;
    placement.center = {petal.x0 + petal.dx * p + sway, petal.y0 + petal.dy * p};
    placement.size = {petal.w, petal.h};
    placement.rotationDegrees = petal.spin * p;
    placement.opacity = 1 - 0.85 * p;
    return placement;
}

std::string lilyConfiscatedLine(std::string_view petName) {
    return localizedFormat("百合对猫有毒，花瓣花粉都不行。%@ 刚才把花瓶拨到桌下了。", "白百合彩蛋：第 1 次点兑换",
                           {petName});
}

std::string lilyOfferLine(std::string_view petName) {
    // The sentence already names Zodu, so a pet of that name appears as "77"; otherwise the same
    // name would stand in it twice.
    const std::string_view name = isZodu(petName) ? std::string_view("77") : petName;
    return localizedFormat("真不卖。就算你养的是 Zodu，%@ 来串门也会闻到。", "白百合彩蛋：第 2 次点兑换", {name});
}

std::string lilyPanelLine(LilyEasterEggStage visualStage, std::string_view petName) {
    switch (visualStage) {
        case LilyEasterEggStage::initial:
            return localizedFormat("插在粗陶瓶里的白百合，标价 %lld 颗小鱼干。", "白百合彩蛋：初始介绍", {"1"});
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond: return lilyConfiscatedLine(petName);
        case LilyEasterEggStage::offerCatGrass: return lilyOfferLine(petName);
        case LilyEasterEggStage::claimed:
            return localized("百合对猫有毒，花瓣花粉都不行。给你换成安全的猫草了。", "白百合彩蛋：已换猫草后重看");
    }
    return {};
}

std::optional<std::string> lilyPanelMainButtonTitle(LilyEasterEggStage visualStage) {
    switch (visualStage) {
        case LilyEasterEggStage::initial:
            return localizedFormat("用 %lld 颗换", "白百合彩蛋按钮：用 1 颗换", {"1"});
        case LilyEasterEggStage::confiscatedFirst:
        case LilyEasterEggStage::confiscatedSecond: return localized("不卖", "白百合彩蛋按钮：不卖");
        case LilyEasterEggStage::offerCatGrass:
            return localized("那换一盆猫草吧（免费）", "白百合彩蛋按钮：那换一盆猫草吧（免费）");
        case LilyEasterEggStage::claimed: return std::nullopt;
    }
    return std::nullopt;
}

LilyPanelTexts lilyPanelTexts() {
    // The values fill LilyPanelTexts by position and all are strings, so a swapped pair would
    // still compile. Keep the order of the fields.
    return {lilyName(),
            confiscatedBadge(),
            localized("退给你了", "白百合彩蛋第 1 拍：小鱼干飞回余额提示"),
            localized("试试去拿花瓶", "白百合彩蛋第 2 拍防卡死提示"),
            localized("现实里家里有猫，也要离百合远一点。", "白百合彩蛋：现实安全提醒"),
            localized("已换猫草", "白百合彩蛋状态：已换猫草"),
            localized("摆到桌边", "白百合彩蛋按钮：摆到桌边")};
}

}  // namespace nappaw
