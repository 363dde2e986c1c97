/*
 * Supplies the desktop settings window with its texts, visible rows and switch rules, reading
 * values from their owners at the moment they are asked for. The constructor subscribes to those
 * owners and to the model's own published values, and the callbacks all end in bump, which raises
 * a revision that tells the view to read again. User actions travel the other way, through setters
 * that write to the world, the presence store or the preferences. Optional services are tested
 * before use, so a missing one makes its action do nothing or its value fall back.
 */
#include "den/plays/MacSettingsWindowModel.hpp"

#include "base/Defaults.hpp"
#include "base/Text.hpp"
#include "den/plays/WandKeyLabels.hpp"
#include "den/settings/devices/MacClipboardPairing.hpp"
#include "den/settings/devices/MacDevicesPresence.hpp"
#include "fish/MacFishStore.hpp"
#include "server/Metrics.hpp"
#include "wellness/MacIdleMonitor.hpp"
#include "world/MacHapticPreferences.hpp"
#include "world/PlaygroundWorld.hpp"
#include "world/commands/Commands.hpp"
#include "world/WandInputMonitor.hpp"

namespace nappaw {

// The struct holds references into the store, so the store must outlive it and any model built
// from it.
MacSettingsWindowFish settingsWindowFish(const MacFishStore& store) {
    return {store.displayBalance(), store.todayAwarded(), store.isPaused()};
}

MacSettingsWindowModel::MacSettingsWindowModel(Services services) : services_(std::move(services)) {
    // Set before anything subscribes, so loading the stored preference does not count as a change.
    metricsEnabled_.set(MetricsPreferences::isEnabled(services_.standard));
    // The pairing is handed the two published values behind the button and the subtitle; no other
    // code in this class writes them. They are declared before pairing_, so they are still alive
    // when it is destroyed.
    pairing_ = std::make_unique<MacClipboardPairing>(services_.clipboard, services_.presence,
                                                     MacClipboardPairing::Host{isClaimingPair_, pairStatusMessage_},
                                                     services_.recordPaired);

    // A generic parameter lets one handler serve published values of different types; the value
    // itself is ignored because the view reads everything again.
    const auto onChange = [this](const auto&) { bump(); };
    PlaygroundWorld& world = services_.world;
    subscriptions_.push_back(world.isPassThroughModeEnabled().subscribe(onChange));
    subscriptions_.push_back(world.isManuallyHidden().subscribe(onChange));
    subscriptions_.push_back(world.wandInput().modifierKey().subscribe(onChange));
    subscriptions_.push_back(services_.presence.subscribeChanges([this] { bump(); }));
    subscriptions_.push_back(services_.fish.displayBalance.subscribe(onChange));
    subscriptions_.push_back(services_.fish.todayAwarded.subscribe(onChange));
    subscriptions_.push_back(services_.fish.isPaused.subscribe(onChange));
    subscriptions_.push_back(services_.haptics.strength().subscribe(onChange));
    // A null pointer means the stretch wait is not tracked, so there is nothing to subscribe to;
    // the auto-hide and language sources below are optional in the same way.
    if (services_.isAwaitingArrivalForStretch) {
        subscriptions_.push_back(services_.isAwaitingArrivalForStretch->subscribe(onChange));
    }
    if (services_.autoHideChanged) subscriptions_.push_back(services_.autoHideChanged->subscribe(onChange));
    if (services_.language.observeChanges)
        subscriptions_.push_back(services_.language.observeChanges([this] { bump(); }));
    // Subscribing to the model's own values means that writing them is enough to refresh the view,
    // with no separate bump.
    subscriptions_.push_back(isClaimingPair_.subscribe(onChange));
    subscriptions_.push_back(pairStatusMessage_.subscribe(onChange));
    subscriptions_.push_back(metricsEnabled_.subscribe(onChange));
}

// Defined here because the header only forward-declares MacClipboardPairing, and unique_ptr needs
// the complete type to delete it. subscriptions_ is the last member and so is destroyed first,
// before the values its callbacks touch.
MacSettingsWindowModel::~MacSettingsWindowModel() = default;

// The number carries no meaning beyond being different from the previous one. It is unsigned, so
// it would wrap to 0 rather than overflow.
void MacSettingsWindowModel::bump() { revision_.set(revision_.value() + 1); }

// MARK: fixed texts

std::string MacSettingsWindowModel::windowTitle() { return localized("桌面设置", "桌面设置窗口标题"); }
std::string MacSettingsWindowModel::closeLabel() { return localized("关闭", "关闭窗口按钮的无障碍标签"); }
std::string MacSettingsWindowModel::footnote() {
    return localized("只看键鼠空了几秒，不记按键，不要辅助功能权限。", "桌面设置底部说明：空闲检测");
}
std::string MacSettingsWindowModel::resetTreeTitle() {
    return localized("把猫爬架移回右下角默认位置", "桌面设置按钮：重置猫爬架水平位置");
}

// MARK: fish

std::string MacSettingsWindowModel::fishTitle() const {
    // The count is turned into text first, and fillFormat puts that text in place of the %lld
    // mark: a balance of 12 gives "小鱼干 12 颗".
    const std::string balance = std::to_string(services_.fish.displayBalance.value());
    return fillFormat(localized("小鱼干 %lld 颗", "桌面设置行标题：小鱼干余额"), {balance});
}

std::string MacSettingsWindowModel::fishSubtitle() const {
    const std::string awarded = std::to_string(services_.fish.todayAwarded.value());
    // A pause changes the sentence but keeps today's count, so 3 awarded shows as "今天拿了 3 颗" in
    // both forms.
    if (services_.fish.isPaused.value()) {
        return fillFormat(
            localized("有一笔退款，暂时不能用小鱼干换东西 · 今天拿了 %lld 颗", "桌面设置行说明：小鱼干暂停与今日获得"),
            {awarded});
    }
    return fillFormat(localized("今天拿了 %lld 颗", "桌面设置行说明：今日获得小鱼干颗数"), {awarded});
}

std::string MacSettingsWindowModel::shelvesButtonTitle() {
    return localized("伙伴与家具", "桌面设置按钮：打开伙伴与家具货架");
}

void MacSettingsWindowModel::openShelves() {
    // Calling an empty std::function throws, hence the test.
    if (services_.showShelves) services_.showShelves();
}

// MARK: stretch

std::string MacSettingsWindowModel::stretchTitle() { return localized("一起拉伸", "桌面设置行标题：一起拉伸入口"); }

std::string MacSettingsWindowModel::stretchSubtitle() {
    return localized("这台电脑不支持耳机跟头，看着 ta 做就好。不在本机时点一下会先走过来。",
                     "桌面设置行说明：一起拉伸说明");
}

std::string MacSettingsWindowModel::stretchButtonTitle() const {
    if (!isStretchButtonEnabled()) return localized("正在赶过来…", "桌面设置按钮：正在赶来一起拉伸");
    return localized("铺垫子", "桌面设置按钮：开始一起拉伸");
}

// Disabled only while a wait is tracked and true; a null pointer or a false value both give an
// enabled button.
bool MacSettingsWindowModel::isStretchButtonEnabled() const {
    return !(services_.isAwaitingArrivalForStretch && services_.isAwaitingArrivalForStretch->value());
}

void MacSettingsWindowModel::startStretch() {
    // The enabled rule is checked here as well, so a call that does not come from the button
    // cannot open a second stretch during the wait.
    if (isStretchButtonEnabled() && services_.openStretch) services_.openStretch();
}

// MARK: rows

std::vector<SettingsWindowRow> MacSettingsWindowModel::visibleRows() const {
    // Both conditional rows are decided from this one copy of the facts, so they cannot disagree
    // about the devices.
    const MacDevicesFacts facts = services_.presence.facts();
    std::vector<SettingsWindowRow> rows{SettingsWindowRow::wandKey, SettingsWindowRow::haptics,
                                        SettingsWindowRow::language};
    // Rows are appended in the order of the enumeration, which is the order on screen. Eight rows
    // always show; with another registered device and no watch there are nine, followYou being the
    // fourth.
    if (facts.hasOtherRegisteredDevice) rows.push_back(SettingsWindowRow::followYou);
    rows.push_back(SettingsWindowRow::autoHide);
    rows.push_back(SettingsWindowRow::passThrough);
    rows.push_back(SettingsWindowRow::hide);
    if (facts.registeredWatchCount >= 1) rows.push_back(SettingsWindowRow::watch);
    rows.push_back(SettingsWindowRow::pairing);
    rows.push_back(SettingsWindowRow::statistics);
    return rows;
}

SettingsWindowRowText MacSettingsWindowModel::rowText(SettingsWindowRow row) const {
    switch (row) {
        case SettingsWindowRow::wandKey:
            return {"command", localized("逗猫棒按键", "桌面设置行标题：选择逗猫棒修饰键"),
                    localized("按住这个键动鼠标，才出逗猫棒。", "桌面设置行说明：逗猫棒修饰键作用")};
        case SettingsWindowRow::haptics:
            return {"hand.tap", localized("触控板触感", "桌面设置行标题：触控板触感强度"),
                    isHapticChoiceAvailable()
                        ? localized("轻摸、划吊球和拎起时的触控板震动，默认轻柔。", "桌面设置行说明：触控板触感强度")
                        : localized(kHapticsUnavailableSubtitle, "桌面设置行说明：触控板触感不可用")};
        case SettingsWindowRow::language:
            return {"globe", localized("显示语言", "桌面设置行标题：切换 14 门显示语言"), languageSubtitle()};
        case SettingsWindowRow::followYou:
            return {"pawprint", localized("跨设备走动", "跨设备走动开关标题"),
                    localized("只养一只，用电脑满 2 分钟会过来；关掉后每台设备都会留着 ta。",
                              "桌面设置行说明：跨设备走动开关说明")};
        case SettingsWindowRow::autoHide:
            return {"rectangle.inset.filled", localized("全屏时自动藏起桌面伙伴与家具", "桌面设置行标题：全屏自动隐藏"),
                    localized("看视频、演示时把 ta 连同猫爬架和摆件一起收起，提醒改走系统通知。",
                              "桌面设置行说明：全屏自动隐藏及恢复方式")};
        case SettingsWindowRow::passThrough:
            return {"eye.slash", localized("专注防挡穿透（Ctrl+Alt+X）", "桌面设置行标题：专注防挡穿透开关"),
                    passThroughSubtitle()};
        case SettingsWindowRow::hide:
            return {"rectangle.slash", localized("在桌面隐藏", "桌面设置行标题：在桌面暂时隐藏"),
                    localized("录屏或共享窗口时可临时收起桌面显示；不影响久坐提醒，也不会把 ta 送去其他设备。",
                              "桌面设置行说明：在桌面暂时隐藏")};
        case SettingsWindowRow::watch: {
            const std::string name = services_.presence.petName();
            return {
                "applewatch", localized("已连接 Apple Watch", "桌面设置行标题：已配对 Apple Watch"),
                fillFormat(localized("久坐到点时，%@ 会跳去手腕喊你站起来。", "桌面设置行说明：久坐到点跳去手表提醒"),
                           {name})};
        }
        // Title and subtitle are chosen independently: the title follows the cloud pairing, while
        // a status message, when there is one, replaces the instructions whether or not the phone
        // is paired.
        case SettingsWindowRow::pairing: {
            const bool paired = services_.presence.facts().isCloudPaired;
            std::string title = paired ? localized("已连上手机小窝", "桌面设置行标题：已与手机完成云端配对")
                                       : localized("粘贴配对码连上手机", "桌面设置行标题：尚未与手机配对");
            std::string subtitle = pairStatusMessage_.value().value_or(localized(
                "在 iPhone「我的 › 我的设备」复制配对码，再点右边。", "桌面设置行说明：从手机复制配对码的步骤"));
            return {"link", std::move(title), std::move(subtitle)};
        }
        case SettingsWindowRow::statistics:
            return {"chart.bar", localized("匿名使用统计", "桌面设置行标题：匿名使用统计开关"),
                    localized("只报匿名使用情况，不含个人信息，随时可关。", "桌面设置行说明：匿名使用统计说明")};
    }
    // Not reached for any enumerator, since each case returns.
    return {};
}

// The first match wins: a notice, then a pending relaunch, then the general hint. A notice
// function that returns nothing falls through to the next check.
std::string MacSettingsWindowModel::languageSubtitle() const {
    const MacSettingsWindowLanguage& language = services_.language;
    if (language.relaunchNotice) {
        if (std::optional<std::string> notice = language.relaunchNotice()) return *notice;
    }
    if (language.needsRelaunch && language.needsRelaunch()) {
        return localized("已保存语言设置，重新打开 Lumaro 后生效。", "语言切换提示：重启后生效");
    }
    return localized("支持 14 种语言，切换后重启 Lumaro 生效。", "桌面设置行说明：14 门语言切换");
}

// The key named in the text is derived from the current wand key, so choosing another wand key
// changes this row too; the constructor's subscription to modifierKey triggers the new read.
std::string MacSettingsWindowModel::passThroughSubtitle() const {
    const WandModifierKey wandKey = services_.world.wandInput().modifierKey().value();
    return fillFormat(localized("开启后背后有窗口时鼠标移过即变淡穿透；平时直接可摸猫，按住 %@ 也能临时穿透。",
                                "桌面设置行说明：专注防挡穿透与临时按键穿透"),
                      {passThroughKeyLabel(wandKey)});
}

// MARK: switches

bool MacSettingsWindowModel::followYouEnabled() const { return services_.presence.facts().followYouEnabled; }

// The direct bump refreshes the view whether or not the store reports the change; if it does, the
// view merely reads once more.
void MacSettingsWindowModel::setFollowYouEnabled(bool on) {
    services_.presence.setFollowYouEnabled(on);
    bump();
}

bool MacSettingsWindowModel::autoHideInFullscreen() const {
    if (services_.autoHideInFullscreen) return services_.autoHideInFullscreen();
    return services_.world.presence().autoHideInFullscreen();
}

// The revision moves even without a setter, so a switch the user has just flipped is read again
// and returns to the real value.
void MacSettingsWindowModel::setAutoHideInFullscreen(bool on) {
    if (services_.setAutoHideInFullscreen) services_.setAutoHideInFullscreen(on);
    bump();
}

bool MacSettingsWindowModel::passThroughEnabled() const { return services_.world.isPassThroughModeEnabled().value(); }

// No bump is needed, because the constructor subscribes to the world's pass-through value.
void MacSettingsWindowModel::setPassThroughEnabled(bool on) { services_.world.setPassThroughModeEnabled(on); }

bool MacSettingsWindowModel::isHidden() const { return services_.world.isManuallyHidden().value(); }

bool MacSettingsWindowModel::isHideSwitchEnabled() const {
    return isHidden() || services_.presence.facts().location == MacPetLocation::mac;
}

// Hiding and showing take different paths: hiding goes through the world's commands, showing
// clears the manual flag directly. Asking for the state already in place returns early, so a
// repeated call neither interrupts play again nor refreshes again.
void MacSettingsWindowModel::setHidden(bool on) {
    PlaygroundWorld& world = services_.world;
    if (on == isHidden()) return;
    if (on) {
        // The pet is known to be visible here, so this amounts to requiring that it is on this
        // computer.
        if (!isHideSwitchEnabled()) return;
        world.commandsFamily().interruptPlayForSession();
        return;
    }
    world.setManuallyHidden(false);
    // Shown by hand: stays visible over a full-screen window or a screen share.
    if (world.idleMonitor().isFullscreenOrSharing().value()) world.setManualOverrideFullscreen(true);
    // Both refreshes come last so that they run with the hidden flag cleared and any full-screen
    // override already set.
    world.refreshSkinMotionState(false);
    world.refreshExecutionPowerState();
}

// MARK: pairing

std::string MacSettingsWindowModel::pairingButtonTitle() const {
    if (isClaimingPair_.value()) return localized("连接中…", "桌面设置配对按钮：正在连接中");
    return localized("从剪贴板配对", "桌面设置配对按钮：读取剪贴板配对码");
}

// The return value is not used; the view follows the attempt through isClaimingPair and
// pairStatusMessage.
void MacSettingsWindowModel::startPairing() { (void)pairing_->start(); }

// MARK: statistics

void MacSettingsWindowModel::refreshMetrics() {
    // The constructor does not subscribe to the stored preference itself, so a change made
    // elsewhere appears only after this read.
    metricsEnabled_.set(MetricsPreferences::isEnabled(services_.standard));
}

void MacSettingsWindowModel::setMetricsEnabled(bool on) {
    // The published value changes before the preference is stored, so a listener told by the
    // notification center already finds the new value in metricsEnabled.
    metricsEnabled_.set(on);
    MetricsPreferences::setEnabled(services_.standard, on, services_.notifications);
}

// MARK: tree

void MacSettingsWindowModel::resetTree() { services_.world.setFurnitureNormalizedX(kDefaultTreeNormalizedX); }

// Asked afresh on each call, and also used by rowText to pick the haptics subtitle, so the greyed
// chips and the explanation follow the same answer.
bool MacSettingsWindowModel::isHapticChoiceAvailable() const { return services_.haptics.isAvailable(); }

}  // namespace nappaw
