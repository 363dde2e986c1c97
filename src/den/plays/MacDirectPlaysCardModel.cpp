/*
 * Gives the desktop plays card its row texts, switch values and permission actions, forwarding
 * each switch and permission to the shared capabilities. A row reads through flag or
 * permissionFlag and writes through setOn or the request methods, so a change comes back to the
 * card as a published value. The one piece of state kept here is the audio gate, read from the
 * probe at construction and again in appear. Each appear is to be paired with a disappear, which
 * stops the polling that appear started.
 */
#include "den/plays/MacDirectPlaysCardModel.hpp"

#include "base/Text.hpp"
#include "desktopplay/MacDirectCapabilities.hpp"

namespace nappaw {

// The probe is called through the member, because the parameter has already been moved from and is
// empty by then. This relies on systemAudioProbe_ being declared before systemAudioAvailable_ in
// the class, since members are initialized in declaration order.
MacDirectPlaysCardModel::MacDirectPlaysCardModel(MacDirectCapabilities& capabilities,
                                                 std::function<bool()> systemAudioAvailable,
                                                 std::function<bool()> requestScreenCapture)
    : capabilities_(capabilities),
      systemAudioProbe_(std::move(systemAudioAvailable)),
      requestScreenCapture_(std::move(requestScreenCapture)),
      systemAudioAvailable_(systemAudioProbe_ ? systemAudioProbe_() : false) {}

// The first string of a row is a symbol name and stays unlocalized; the second argument of
// localized describes where the text appears. The texts depend on the play alone, never on a
// switch or a permission.
DirectPlayRowText MacDirectPlaysCardModel::rowText(DirectPlay play) {
    switch (play) {
        case DirectPlay::typingCompanion:
            return {"keyboard", localized("陪你打字", "官网版桌面玩法开关：陪你打字"),
                    localized("连续敲键盘时，ta 会在桌边搬出小键盘陪你一起敲。不监听按键内容，不需要敏感权限。",
                              "官网版桌面玩法说明：陪你打字")};
        case DirectPlay::uiStepping:
            return {
                "rectangle.stack", localized("万物皆可跳", "官网版桌面玩法开关：万物皆可跳"),
                localized("允许 ta 借外部窗口里的文字行、按钮和卡片当台阶跳上高窗。需辅助功能，录屏可增强踩压波纹。",
                          "官网版桌面玩法说明：万物皆可跳")};
        case DirectPlay::desktopIconPlay:
            return {
                "folder", localized("桌面图标互动", "官网版桌面玩法开关：桌面图标互动"),
                localized(
                    "允许 ta 踩桌面文件夹当垫脚，闲着时轻推图标再弹回原位，不改真实文件。需辅助功能，录屏可增强视觉效果。",
                    "官网版桌面玩法说明：桌面图标互动")};
        case DirectPlay::progressWatch:
            return {"hourglass", localized("进度条盯梢", "官网版桌面玩法开关：进度条盯梢"),
                    localized("看到下载或编译进度条往前走时，ta 会凑过去追着拍，跑完还会伸个懒腰。需辅助功能。",
                              "官网版桌面玩法说明：进度条盯梢")};
        case DirectPlay::audioReact:
            return {"speaker.wave.2", localized("听系统声音反应", "官网版桌面玩法开关：听系统声音反应"),
                    localized("放音乐时轻晃打节拍，突发巨响会竖起飞机耳。只读系统输出音量，不录音、不碰麦克风。",
                              "官网版桌面玩法说明：听系统声音反应")};
        // The subtitle tells the user that this play will not show up for now, yet its switch
        // stays usable: isEnabled returns true for it and setOn passes the choice on.
        case DirectPlay::dockPatrol:
            return {
                "dock.rectangle", localized("任务栏红点巡逻", "官网版桌面玩法开关：Dock 红点巡逻"),
                localized("有应用在任务栏图标上冒出红点提醒时，ta 会走过去闻一闻、拍两下。这台电脑的任务栏不报告红点，暂时不会出现。",
                          "官网版桌面玩法说明：Dock 红点巡逻")};
    }
    // Reached only by a value outside the enumerators; the row then has empty texts.
    return {};
}

// Every value other than accessibility gets the screen recording texts, the same split that
// permissionFlag and requestPermission make.
DirectPermissionRowText MacDirectPlaysCardModel::permissionText(DirectPermission permission) {
    if (permission == DirectPermission::accessibility) {
        return {"hand.raised", localized("辅助功能", "官网版按需权限行：辅助功能"),
                localized("只读取窗口位置、进度条与桌面图标坐标，不读取文字内容，也不监听键盘。",
                          "官网版按需权限说明：辅助功能")};
    }
    return {"display", localized("屏幕录制（可选）", "官网版按需权限行：屏幕录制"),
            localized("仅用于踩字波纹与推图标的瞬时画面特效，用完立刻清空内存，不保存也不上传。",
                      "官网版按需权限说明：屏幕录制")};
}

const Published<bool>& MacDirectPlaysCardModel::flag(DirectPlay play) const {
    switch (play) {
        case DirectPlay::typingCompanion: return capabilities_.typingCompanionEnabled();
        case DirectPlay::uiStepping: return capabilities_.uiSteppingEnabled();
        case DirectPlay::desktopIconPlay: return capabilities_.desktopIconPlayEnabled();
        case DirectPlay::progressWatch: return capabilities_.progressWatchEnabled();
        case DirectPlay::audioReact: return capabilities_.audioReactEnabled();
        case DirectPlay::dockPatrol: return capabilities_.dockPatrolEnabled();
    }
    // A reference has to be returned even for a value outside the enumerators, so the typing
    // companion's flag stands in.
    return capabilities_.typingCompanionEnabled();
}

void MacDirectPlaysCardModel::setOn(DirectPlay play, bool on) {
    switch (play) {
        case DirectPlay::typingCompanion: capabilities_.setTypingCompanionEnabled(on); return;
        case DirectPlay::uiStepping: capabilities_.setUiSteppingEnabled(on); return;
        case DirectPlay::desktopIconPlay: capabilities_.setDesktopIconPlayEnabled(on); return;
        case DirectPlay::progressWatch: capabilities_.setProgressWatchEnabled(on); return;
        // The gate used here is the one cached by the constructor or the last appear; the probe is
        // not asked again on each press.
        case DirectPlay::audioReact:
            // A greyed-out switch changes nothing, whoever calls.
            if (systemAudioAvailable_) capabilities_.setAudioReactEnabled(on);
            return;
        case DirectPlay::dockPatrol: capabilities_.setDockPatrolEnabled(on); return;
    }
}

// The gate does not alter the stored choice: with audioReact on and the probe answering false,
// isOn is still true while isEnabled is false.
bool MacDirectPlaysCardModel::isEnabled(DirectPlay play) const {
    return play != DirectPlay::audioReact || systemAudioAvailable_;
}

const Published<bool>& MacDirectPlaysCardModel::permissionFlag(DirectPermission permission) const {
    return permission == DirectPermission::accessibility ? capabilities_.accessibilityGranted()
                                                         : capabilities_.screenRecordingGranted();
}

std::string MacDirectPlaysCardModel::statusText(DirectPermission permission) const {
    return isGranted(permission) ? localized("已授权", "官网版权限状态：已授权")
                                 : localized("未授权", "官网版权限状态：未授权");
}

std::string MacDirectPlaysCardModel::title() {
    return localized("官网版桌面玩法与按需权限", "官网版设置卡片标题：桌面玩法与按需权限");
}
std::string MacDirectPlaysCardModel::badge() { return localized("官网版", "官网版设置卡片徽标"); }
// In line with this text, the model asks for permissions only from requestPermission and
// requestScreenRecording, not from its constructor or appear.
std::string MacDirectPlaysCardModel::privacyNote() {
    return localized(
        "启动时不会自动弹权限窗；不授权限也能照常陪你。需要用到对应玩法时再按需开启，不读文字内容，也不录音。",
        "官网版桌面玩法隐私与按需授权总说明");
}
std::string MacDirectPlaysCardModel::permissionsTitle() {
    return localized("按需系统权限", "官网版按需系统权限小节标题");
}
std::string MacDirectPlaysCardModel::grantButtonTitle() {
    return localized("开启授权", "官网版权限按钮：触发按需授权");
}

// The answer to the accessibility request is dropped, as the row shows what permissionFlag holds.
void MacDirectPlaysCardModel::requestPermission(DirectPermission permission) {
    if (permission == DirectPermission::accessibility) {
        (void)capabilities_.requestAccessibility();
    } else {
        requestScreenRecording();
    }
}

void MacDirectPlaysCardModel::requestScreenRecording() {
    if (!requestScreenCapture_) return;
    const bool granted = requestScreenCapture_();
    // The held value is read after the request has returned, so the comparison uses whatever the
    // capabilities hold by then. Held false and answered true publishes true; false and false
    // publishes nothing.
    if (granted != capabilities_.screenRecordingGranted().value()) capabilities_.setScreenRecordingGranted(granted);
}

// The gate is a plain bool and announces nothing, so a view has to read isEnabled again after this
// call.
void MacDirectPlaysCardModel::appear() {
    systemAudioAvailable_ = systemAudioProbe_ ? systemAudioProbe_() : false;
    capabilities_.startSettingsPolling(MacDirectCapabilities::kSettingsCardPollIntervalSeconds);
}

void MacDirectPlaysCardModel::disappear() { capabilities_.stopSettingsPolling(); }

}  // namespace nappaw
