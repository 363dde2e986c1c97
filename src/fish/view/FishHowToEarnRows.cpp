/*
 * Turns the earning rules for a device into localized rows of symbol, title and value, and
 * supplies the texts above and below them. fishHowToEarnRows asks FishRules for the ways to earn
 * and passes each to fishHowToEarnRow, keeping their order. The numbers come from the rules and a
 * shared constant, so the texts follow when those change.
 */
#include "fish/view/FishHowToEarnRows.hpp"

#include "base/Text.hpp"
#include "fish/FishRules.hpp"

namespace nappaw {

std::string fishHowToEarnTitle() { return localized("怎么攒小鱼干", "小鱼干获取提示标题"); }

std::string fishHowToEarnFooter() {
    return fillFormat(localized("每天最多 %lld 颗。迎新、每周肉垫印和节日活动也能拿。", "小鱼干获取提示底部上限与活动说明"),
                      {std::to_string(kFishHowToEarnDailyLimit)});
}

FishHowToEarnRow fishHowToEarnRow(FishFactKind kind, std::int64_t points, std::int64_t maxCount,
                                  FishFactDevice device) {
    FishHowToEarnRow row;
    switch (kind) {
        case FishFactKind::stand:
            row.symbol = "figure.stand";
            // Only standing is worded by device: computers speak of getting up after sitting,
            // watch and phone of standing each hour.
            switch (device) {
                case FishFactDevice::mac:
                case FishFactDevice::windows:
                    row.title = localized("久坐后起来走走", "小鱼干获取提示：电脑起身休息");
                    break;
                case FishFactDevice::watch:
                case FishFactDevice::iphone:
                    row.title = localized("每小时起身站立", "小鱼干获取方式：站立");
                    break;
            }
            break;
        case FishFactKind::stretch:
            row.symbol = "figure.flexibility";
            row.title = localized("一起拉伸完成一组", "小鱼干获取方式：拉伸");
            break;
        case FishFactKind::drinkGoal:
            row.symbol = "drop.fill";
            row.title = localized("喝够今日喝水目标", "小鱼干获取方式：喝水");
            break;
        case FishFactKind::meet:
            row.symbol = "pawprint.fill";
            row.title = localized("好友串门碰鼻子", "小鱼干获取方式：碰鼻子");
            break;
    }
    const std::string p = std::to_string(points);
    // Stretching is counted in sets and always names its maximum. Other kinds name it from 2
    // upwards: 5 points with a maximum of 3 reads "+5" and at most 3 times a day, while a maximum
    // of 1 reads once a day.
    if (kind == FishFactKind::stretch) {
        row.value = fillFormat(localized("+%lld · 每天最多 %lld 组", "小鱼干获取提示数值：拉伸"), {p, std::to_string(maxCount)});
    } else if (maxCount >= 2) {
        row.value = fillFormat(localized("+%lld · 每天最多 %lld 次", "小鱼干获取提示数值：多次"), {p, std::to_string(maxCount)});
    } else {
        row.value = fillFormat(localized("+%lld · 每天 1 次", "小鱼干获取提示数值：单次"), {p});
    }
    return row;
}

std::vector<FishHowToEarnRow> fishHowToEarnRows(FishFactDevice device) {
    std::vector<FishHowToEarnRow> rows;
    for (const auto& way : FishRules::earningWays(device)) {
        // The device comes from the way itself, so the wording follows the rule and not the
        // argument.
        rows.push_back(fishHowToEarnRow(way.kind, way.points, way.maxCount, way.device));
    }
    return rows;
}

}  // namespace nappaw
