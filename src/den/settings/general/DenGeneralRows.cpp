/*
 * Supplies the texts and actions of the general settings rows: how to play, sharing, usage
 * statistics and about. Actions go out through the callbacks and references in the services
 * bundle, and an empty callback turns its part of the action into a no-op. What the rows must show
 * afterwards is written to the den's view state, from which the texts and switches are read back.
 * The copy confirmation is the one action with a later second step, a timer that takes its flag
 * down again.
 */
#include "den/settings/general/DenGeneralRows.hpp"

#include <utility>

#include "base/RunLoop.hpp"
#include "base/Text.hpp"
#include "den/MacDenViewState.hpp"
#include "den/plays/WandKeyLabels.hpp"
#include "server/Metrics.hpp"
#include "server/MetricsClient.hpp"

namespace nappaw {

// The bundle is moved in, but the references and raw pointers inside it are only borrowed: what
// they name must outlive this object.
DenGeneralRows::DenGeneralRows(MacDenViewState& state, DenGeneralServices services)
    : state_(state), services_(std::move(services)) {}

// --- How to play ---

std::string DenGeneralRows::howToPlayTitle() { return localized("怎么玩", "主窗口设置行：怎么玩与快捷操作"); }

std::string DenGeneralRows::howToPlayParagraph(WandModifierKey wandKey) {
    // The arguments follow the order of the two placeholders in the sentence: the wand key first,
    // then the pass-through key, which is derived from the same choice. Swapping them would teach
    // the wrong keys.
    return fillFormat(
        localized("按住 %@ 动鼠标出逗猫棒；按住后颈拎起来，轻点慢眨眼；右键点猫或家具可就地操作；拖动猫爬架、窝和摆件沿底边换位置；"
                  "挡住背后文字时按住 %@ 移过去即极淡穿透（从外部拖选文字扫过也会自动让路，按 Ctrl+Alt+X 可切换长开防挡穿透）。",
                  "主窗口设置行说明：怎么玩，两个参数为逗猫棒按键与临时穿透按键"),
        {wandKeyLabel(wandKey), passThroughKeyLabel(wandKey)});
}

std::string DenGeneralRows::replayOnboardingTitle() {
    return localized("重播开箱引导", "主窗口设置按钮：重播首次开箱引导");
}
std::string DenGeneralRows::resetCatTreeTitle() {
    return localized("把猫爬架放回右下角", "主窗口设置按钮：重置猫爬架位置");
}
std::string DenGeneralRows::wandTutorialTitle() {
    return localized("重看桌面逗猫棒提示", "主窗口设置按钮：重播逗猫棒教程");
}

std::string DenGeneralRows::howToPlayWindowTitle() {
    return localized("打开怎么玩窗口", "主窗口设置按钮：打开怎么玩窗口");
}

std::string DenGeneralRows::desktopSettingsWindowTitle() {
    return localized("打开桌面设置窗口", "主窗口设置按钮：打开桌面设置窗口");
}

void DenGeneralRows::replayOnboarding() {
    if (services_.playHaptic) services_.playHaptic(MacHapticCue::bodyTap);
    if (services_.replayOnboarding) services_.replayOnboarding();
}

void DenGeneralRows::resetCatTree() {
    if (services_.setFurnitureNormalizedX) services_.setFurnitureNormalizedX(kCatTreeHomeX);
    // Set even when the tree already stood there: the press always gets its answer.
    state_.previewLine.set(localized("猫爬架搬回右下角了。", "主窗口台词：重置爬架位置后"));
}

void DenGeneralRows::showWandTutorialAgain() {
    if (services_.showWandTutorialAgain) services_.showWandTutorialAgain();
}

// --- Share ---

std::string DenGeneralRows::shareTitle() { return localized("推荐给朋友", "主窗口设置行：推荐给朋友"); }

std::string DenGeneralRows::shareSubtitle() const {
    const std::string format = localized("复制下载链接 %@ 发给朋友。", "主窗口设置行说明：推荐给朋友");
    // The short form is only for display; copyShareLink copies downloadLink, a separate optional
    // value.
    if (services_.addresses.downloadShortForm) return fillFormat(format, {*services_.addresses.downloadShortForm});
    // No website on this build: the sentence without the address.
    std::string text = format;
    // The spaces around the placeholder go with it, so no gap is left. In the Chinese text "%@"
    // starts at byte 19 with one space on either side: from moves back to 18, to moves from 21 to
    // 22, and four bytes are erased, which joins 链接 and 发给. Comparing single bytes works because a
    // space never occurs inside a multi-byte UTF-8 character.
    if (const auto at = text.find("%@"); at != std::string::npos) {
        std::size_t from = at;
        std::size_t to = at + 2;
        while (from > 0 && text[from - 1] == ' ') --from;
        while (to < text.size() && text[to] == ' ') ++to;
        text.erase(from, to - from);
    }
    return fillFormat(text, {});
}

std::string DenGeneralRows::shareButtonTitle() const {
    return state_.recommendCopied.value() ? localized("链接已复制", "主窗口推荐按钮：已复制")
                                          : localized("复制链接", "主窗口推荐按钮：复制链接");
}

void DenGeneralRows::copyShareLink() {
    // Returns before anything is touched: without a link there is no confirmation and no usage
    // event.
    if (!services_.addresses.downloadLink) return;
    if (services_.copyText) services_.copyText(*services_.addresses.downloadLink);
    // The earlier timer has to go first. With copies at 0 s and 2 s, it would otherwise take the
    // confirmation down at 3 s instead of 5 s.
    state_.recommendCopiedTask.cancel();
    state_.recommendCopied.set(true);
    if (services_.metrics)
        services_.metrics->track("share_tap",
                                 MetricsProps{{"asset", MetricsValue(std::string("recommend_link"))},
                                              {"entry", MetricsValue(std::string("mac_den_settings"))}},
                                 true);
    // The handle lives in the den's state, so the timer never outlives the flag it resets.
    MacDenViewState& state = state_;
    // The callback captures the den's state and not this object, which may be gone by the time the
    // timer fires.
    state_.recommendCopiedTask = services_.loop.schedule(kCopiedSeconds, [&state] { state.recommendCopied.set(false); });
}

// --- Usage statistics ---

std::string DenGeneralRows::statisticsTitle() { return localized("匿名使用统计", "主窗口设置行：匿名使用统计"); }
std::string DenGeneralRows::statisticsSubtitle() {
    return localized("只报匿名使用情况，不含个人信息，随时可关。", "主窗口设置行说明：匿名使用统计");
}

// The view state holds only a copy for the switch; the stored preference is the source and is read
// again here.
void DenGeneralRows::reloadMetricsEnabled() {
    state_.metricsEnabled.set(MetricsPreferences::isEnabled(services_.standard));
}

void DenGeneralRows::setMetricsEnabled(bool enabled) {
    // The switch's copy is set before the preference is stored and announced, so a listener to
    // that notice already finds the new value in the view state.
    state_.metricsEnabled.set(enabled);
    MetricsPreferences::setEnabled(services_.standard, enabled, services_.notifications);
}

// --- About ---

std::string DenGeneralRows::aboutTitle() { return localized("关于 Lumaro", "主窗口设置行：关于 Lumaro"); }
std::string DenGeneralRows::termsTitle() { return localized("使用条款", "主窗口设置底部：使用条款"); }
std::string DenGeneralRows::privacyTitle() { return localized("隐私政策", "主窗口设置底部：隐私政策"); }
std::string DenGeneralRows::showAboutTitle() { return localized("查看", "主窗口设置按钮：打开关于窗口"); }

void DenGeneralRows::open(const std::optional<std::string>& url) const {
    // An unconfigured address and an empty opener both make this do nothing; the optional is
    // dereferenced only after the check.
    if (url && services_.openURL) services_.openURL(*url);
}

}  // namespace nappaw
