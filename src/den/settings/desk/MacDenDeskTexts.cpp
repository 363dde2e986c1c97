#include "den/settings/desk/MacDenDeskTexts.hpp"

#include "base/Text.hpp"
#include "den/plays/WandKeyLabels.hpp"

namespace nappaw::MacDenDeskTexts {

MacDeskRowText dockIconRow() {
    return {"dock.rectangle", localized("任务栏图标", "主窗口设置行：Dock 图标"),
            localized("窗口打开出现在任务栏时显示哪一张。", "主窗口设置行说明：Dock 图标")};
}

MacDeskRowText petNameRow(bool saved) {
    return {"tag", localized("宠物名字", "主窗口设置行：宠物名字"),
            saved ? localized("名字已保存。", "主窗口设置行说明：宠物名字保存成功")
                  : localized("显示在系统托盘、桌面与系统通知标题里，留空默认 77。", "主窗口设置行说明：宠物名字")};
}

std::string petNamePlaceholder() { return localized("77", "主窗口设置输入框占位：宠物名字"); }

std::string petNameSaveTitle() { return localized("保存", "主窗口设置按钮：保存宠物名字"); }

std::string petNameSavedLine(const std::string& name) {
    return fillFormat(localized("好，以后我就叫 %@。", "改名后 77 台词"), {name});
}

MacDeskRowText wandKeyRow() {
    return {"command", localized("逗猫棒按键", "主窗口设置行：逗猫棒修饰键"),
            localized("按住这个键动鼠标，才出逗猫棒。", "主窗口设置行说明：逗猫棒修饰键")};
}

MacDeskRowText hapticsRow(bool trackpadAvailable) {
    return {"hand.tap", localized("触控板触感", "主窗口设置行：触控板触感强度"),
            trackpadAvailable
                ? localized("轻摸、划吊球和拎起时的触控板震动，默认轻柔。", "主窗口设置行说明：触控板触感强度")
                : localized(kHapticsUnavailableSubtitle, "主窗口设置行说明：触控板触感不可用")};
}

MacDeskRowText passThroughRow(WandModifierKey wandKey) {
    // The hot key of the pass-through mode on this desktop is Ctrl+Alt+X.
    return {"eye.slash", localized("专注防挡穿透（Ctrl+Alt+X）", "主窗口设置行：专注防挡穿透模式"),
            fillFormat(localized("开启后背后有窗口时鼠标移过自动极淡穿透；平时随时可摸猫，按住 %@ 移过去也能临时穿透。",
                                 "主窗口设置行说明：专注防挡穿透与临时穿透说明"),
                       {passThroughKeyLabel(wandKey)})};
}

MacDeskRowText hideRow() {
    return {"rectangle.slash", localized("在桌面隐藏", "桌面设置行标题：在桌面暂时隐藏"),
            localized("录屏或共享窗口时可临时收起桌面显示；不影响久坐提醒，也不会把 ta 送去其他设备。",
                      "桌面设置行说明：在桌面暂时隐藏")};
}

MacDeskRowText fullscreenRow() {
    return {"rectangle.inset.filled",
            localized("全屏时自动藏起桌面伙伴与家具", "主窗口设置行：全屏自动藏起桌面伙伴与家具"),
            localized("看视频、演示时把 ta 连同猫爬架和摆件一起收起，提醒改走系统通知。",
                      "主窗口设置行说明：全屏自动藏起桌面伙伴与家具")};
}

MacDeskRowText launchAtLoginRow(const std::optional<std::string>& message) {
    return {"power", localized("开机自启", "主窗口设置行：开机自动启动"),
            message ? *message : localized("登录电脑后自动出现在系统托盘和桌面。", "主窗口设置行说明：开机自动启动")};
}

std::string launchAtLoginApprovalMessage() {
    return localized("需要在桌面环境的「自动启动」设置里允许 Lumaro。", "开机自启需要系统批准提示");
}

std::string launchAtLoginFailureMessage() {
    return localized("没改成功，可在桌面环境的「自动启动」设置里手动开启。", "开机自启切换失败提示");
}

}  // namespace nappaw::MacDenDeskTexts
