/*
 * Supplies the help window's rows and button titles and carries out its three actions through
 * MacHowToPlayWorld. PlaygroundHowToPlayWorld passes those calls on to the parts of the running
 * world, while the onboarding replay comes in as a callback. Each action also closes the window
 * through dismiss, and whether that happens before or after the world call matters.
 */
#include "den/windows/MacHowToPlay.hpp"

#include <utility>

#include "base/Text.hpp"
#include "den/plays/WandKeyLabels.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/tutorial/WandTutorial.hpp"

namespace nappaw {

const Published<WandModifierKey>& PlaygroundHowToPlayWorld::modifierKey() const {
    return world_.wandInput().modifierKey();
}
std::string PlaygroundHowToPlayWorld::petName() const { return world_.presence().petName(); }
bool PlaygroundHowToPlayWorld::isManualWandActive() const { return world_.commandsFamily().isManualWandActive(); }
void PlaygroundHowToPlayWorld::startManualWand(double seconds) { world_.commandsFamily().startManualWand(seconds); }
void PlaygroundHowToPlayWorld::stopManualWand() { world_.commandsFamily().stopManualWand(); }
void PlaygroundHowToPlayWorld::showWandTutorialAgain() { world_.tutorialFamily().replayWandTutorial(); }
void PlaygroundHowToPlayWorld::replayOnboarding() {
    // Without a callback the request does nothing.
    if (replayOnboarding_) replayOnboarding_();
}

MacHowToPlay::MacHowToPlay(MacHowToPlayWorld& world, std::function<void()> dismiss)
    : world_(world), dismiss_(std::move(dismiss)) {}

std::string MacHowToPlay::title() { return localized("怎么玩", "怎么玩窗口标题"); }
std::string MacHowToPlay::closeLabel() { return localized("关闭", "关闭窗口按钮的无障碍标签"); }
std::string MacHowToPlay::replayTitle() {
    return localized("重播开场开箱引导", "怎么玩按钮：重新播放首次开箱与桌面上手引导");
}
std::string MacHowToPlay::tutorialTitle() {
    return localized("在桌面上再看一次教程提示", "怎么玩按钮：重新显示桌面逗猫棒教程");
}

std::vector<MacHowToPlayRow> MacHowToPlay::rows(WandModifierKey wandKey, const std::string& petName) {
    // One key setting yields both labels: the first fills the title of the wand row, the second
    // that of the pass-through row. Ctrl+Alt+X in that row's text is fixed and does not follow the
    // setting.
    const std::string_view wand = wandKeyLabel(wandKey);
    const std::string_view through = passThroughKeyLabel(wandKey);
    return {
        {"wand.and.rays", fillFormat(localized("按住 %@ 动鼠标", "怎么玩说明标题：逗猫棒触发方式"), {wand}),
         fillFormat(localized("鼠标变成逗猫棒，%@ 满屏追着扑。松开就回爬架。", "怎么玩说明正文：逗猫棒玩法"),
                    {petName})},
        {"hand.pinch", localized("按住后颈拎起来", "怎么玩说明标题：拎后颈拖动"),
         localized("按住 ta 拖就拎起来了。轻点一下，ta 会慢慢眨眼。", "怎么玩说明正文：拎后颈与轻点互动")},
        {"arrow.left.and.right", localized("拖动猫爬架换位置", "怎么玩说明标题：拖动家具"),
         localized("按住猫爬架左右拖。窝和摆件也能沿屏幕底边拖。", "怎么玩说明正文：拖动猫爬架与摆件")},
        {"eye.slash",
         fillFormat(localized("挡住字了？按住 %@ 移过去", "怎么玩说明标题：临时透明穿透不挡背后文字"), {through}),
         localized("猫和爬架会变极淡并穿透，可直接点后面或选字复制；从外面拖选文"
                   "字扫过也会自动让路。按 Ctrl+Alt+X "
                   "可长开防挡穿透。",
                   "怎么玩说明正文：透明穿透与专注防挡穿透说明")},
        {"fish", localized("小鱼干与久坐提醒", "怎么玩说明标题：小鱼干与久坐提醒"),
         localized("站起来、拉伸、喝够水都能攒小鱼干换家具；坐太久了，ta "
                   "会提醒你起来活动。",
                   "怎么玩说明正文：小鱼干与久坐提醒")},
    };
}

// Reads the key and the name at the moment of the call, so a caller must ask again after either
// changes.
std::vector<MacHowToPlayRow> MacHowToPlay::rows() const { return rows(world_.modifierKey().value(), world_.petName()); }

std::string MacHowToPlay::wandButtonTitle() const {
    return world_.isManualWandActive() ? localized("停止 (Esc)", "怎么玩按钮：提前结束 10 秒逗猫棒")
                                       : localized("逗 ta 10 秒", "怎么玩按钮：立即开启 10 秒逗猫棒");
}

void MacHowToPlay::toggleManualWand() {
    // Asks the world instead of keeping a flag, so a wand that has ended meanwhile is started
    // again, and the test agrees with wandButtonTitle().
    if (world_.isManualWandActive()) {
        world_.stopManualWand();
    } else {
        world_.startManualWand(kManualWandSeconds);
    }
    dismiss();
}

void MacHowToPlay::replayOnboarding() {
    // The window goes before the onboarding comes (it may front an open one).
    MacHowToPlayWorld& world = world_;
    // Closing may destroy this object, so the world is reached through the local reference and no
    // member is touched afterwards.
    dismiss();
    world.replayOnboarding();
}

void MacHowToPlay::showTutorialAgain() {
    // Here the world is called first, so dismiss() can be the last use of this object.
    world_.showWandTutorialAgain();
    dismiss();
}

void MacHowToPlay::dismiss() const {
    if (dismiss_) dismiss_();
}

}  // namespace nappaw
