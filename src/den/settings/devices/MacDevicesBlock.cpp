/*
 * Turns one snapshot of pairing facts into what the devices card shows: texts, button flags and
 * the row of device columns. makeMacDevicesBlock first decides which devices show the pet, hands
 * those flags to makeMacDeviceRow, then fills the texts by pairing state and lastly lays the
 * status message and a running claim over them. No state is kept between calls, so a change shows
 * only once the block is built again.
 */
#include "den/settings/devices/MacDevicesBlock.hpp"

#include "base/Text.hpp"

namespace nappaw {

namespace MacDevicesTexts {
std::string eyebrow() { return localized("多端互联", "多端大块眉标"); }
std::string pairedCapsule() { return localized("已连上", "多端状态胶囊：已连上"); }
std::string unpairedCapsule() { return localized("未配对", "多端状态胶囊：未配对"); }
std::string followTitle() { return localized("跨设备走动", "主窗口设置行：跨设备走动"); }
std::string followNote() {
    // The 2 minutes is plain text, not filled in from a constant.
    return localized("只养一只，用电脑满 2 分钟会过来；关掉后每台设备都会留着 ta。", "主窗口设置行说明：跨设备走动");
}
std::string rescanButton() { return localized("重新扫码", "主窗口配对按钮：重新扫码配对"); }
std::string connectingButton() { return localized("连接中…", "主窗口配对按钮：连接中"); }
std::string exitButton() { return localized("退出配对", "主窗口设置按钮：退出配对"); }
std::string scanPrimaryButton() { return localized("扫码连上 iPhone", "多端大块主按钮：扫码连上 iPhone"); }
std::string reconnectButton() { return localized("重新连接", "主窗口设置按钮：恢复跨设备同步"); }
std::string exitedLine() { return localized("已退出配对，ta 会留在电脑陪你。", "退出配对提示"); }
std::string reconnectedLine() { return localized("已重新连上手机小窝。", "重连成功提示"); }
}  // namespace MacDevicesTexts

MacDeviceRow makeMacDeviceRow(bool petOnMac, bool petOnPhone, bool petOnWatch, bool isCloudPaired,
                              int registeredWatchCount) {
    MacDeviceRow row;
    row.columns.push_back({MacDeviceKind::mac, std::string(MacDevicesTexts::kComputerName), true,
                           localized("在这里", "多端设备排：当前设备"), 1, petOnMac});
    row.columns.push_back({MacDeviceKind::phone, std::string(MacDevicesTexts::kPhoneName), false,
                           isCloudPaired ? localized("已连上", "多端设备排：iPhone 已连上")
                                         : localized("扫码连接", "多端设备排：iPhone 未连"),
                           isCloudPaired ? 1.0 : MacDevicesTexts::kUnpairedPhoneOpacity, petOnPhone});
    // One column stands for any number of watches.
    if (registeredWatchCount >= 1) {
        row.columns.push_back({MacDeviceKind::watch, std::string(MacDevicesTexts::kWatchName), false,
                               localized("久坐跳手腕", "多端设备排：手表状态"), 1, petOnWatch});
    }
    return row;
}

MacDevicesBlock makeMacDevicesBlock(const MacDevicesBlockInputs& inputs) {
    const MacDevicesFacts& f = inputs.facts;
    const bool petAway = f.location != MacPetLocation::mac;
    MacDevicesBlock block;
    block.paired = f.isCloudPaired;
    // The Mac shows the pet unless it is away, following is on and the phone is paired; if one of
    // the three does not hold, it shows here.
    block.petOnMac = !petAway || !f.followYouEnabled || !f.isCloudPaired;
    // Paired, following on and the pet away: with 0 watches only the phone shows it; with 1 the
    // phone flag turns false and the watch flag true. With following off, the phone (if paired)
    // and a registered watch each show it beside the Mac.
    block.petOnPhone = f.isCloudPaired && (!f.followYouEnabled || (petAway && f.registeredWatchCount == 0));
    block.petOnWatch = f.registeredWatchCount >= 1 && (!f.followYouEnabled || petAway);
    block.row =
        makeMacDeviceRow(block.petOnMac, block.petOnPhone, block.petOnWatch, f.isCloudPaired, f.registeredWatchCount);

    if (f.isCloudPaired) {
        block.capsuleText = MacDevicesTexts::pairedCapsule();
        block.title = localized("已连上手机小窝", "主窗口设置行：已配对手机");
        block.subtitle = localized("你用哪台，ta 走到哪台。小鱼干、形象和今日记录实时同步。", "多端大块副标题：已配对");
        block.showsFollowRow = f.hasOtherRegisteredDevice;
        block.followOn = f.followYouEnabled;
        block.scanTitle = MacDevicesTexts::rescanButton();
        block.showsExitButton = true;
    } else {
        // The follow row, its switch and the exit button keep their false defaults in this branch.
        block.capsuleText = MacDevicesTexts::unpairedCapsule();
        block.title = localized("扫码连上 iPhone", "主窗口设置行：未配对手机扫码");
        block.subtitle = localized("点下面出二维码，用 iPhone 相机扫一下就能连上，原有小鱼干会自动合并。",
                                   "多端大块副标题：未配对");
        block.scanTitle = MacDevicesTexts::scanPrimaryButton();
        block.showsReconnectButton = f.canResumeCloudSync;
    }
    // These overrides come after both branches, since each branch sets a subtitle and a scan title
    // that would otherwise overwrite them.
    if (inputs.pairStatusMessage) block.subtitle = *inputs.pairStatusMessage;
    if (inputs.isClaimingPair) {
        block.scanTitle = MacDevicesTexts::connectingButton();
        block.scanEnabled = false;
    }
    return block;
}

}  // namespace nappaw
