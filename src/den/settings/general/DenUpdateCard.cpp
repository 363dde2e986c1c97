/*
 * Turns the updater's phase into the texts and flags the update card shows, and passes a press on
 * the check button back to the updater. DenUpdateCardContent::make depends on its three arguments
 * alone and keeps nothing between calls, so the card asks for fresh content whenever the phase or
 * the postponed version changes. check() is the one action with a condition of its own; the card's
 * others go straight to the updater.
 */
#include "den/settings/general/DenUpdateCard.hpp"

#include <type_traits>
#include <variant>

#include "base/Text.hpp"

namespace nappaw {
namespace {

std::string currentVersionLine(std::string_view version) {
    return fillFormat(localized("当前 v%@", "当前版本号"), {version});
}

}  // namespace

// Starts from the defaults, a row with an enabled check button, and lets the branch for the
// current phase overwrite what differs. Fields of other layouts stay empty, so a reader looks at
// layout first.
DenUpdateCardContent DenUpdateCardContent::make(const MacUpdatePhase& phase,
                                                const std::optional<std::string>& dismissedVersion,
                                                std::string_view currentAppVersion) {
    DenUpdateCardContent c;
    c.title = localized("软件更新", "主窗口设置行：软件更新");
    c.checkTitle = localized("检查更新", "检查更新按钮");
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            // The chain has no final else: a phase type without a branch still compiles and shows
            // as a row with an empty subtitle.
            if constexpr (std::is_same_v<P, MacUpdatePhase::Idle>) {
                c.subtitle = fillFormat(localized("当前 v%@ · 官网版支持自动检测新版。", "默认软件更新副标题"),
                                        {currentAppVersion});
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::Checking>) {
                c.subtitle = localized("正在向服务器查询最新版本…", "检查更新中");
                c.checkTitle = localized("检查中…", "检查更新中按钮");
                c.checkEnabled = false;
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::UpToDate>) {
                c.subtitle = fillFormat(localized("当前 v%@ 已是最新版本。", "已是最新版本"), {currentAppVersion});
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::Error>) {
                c.subtitle = p.message;
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::Available>) {
                const MacReleaseInfo& r = p.release;
                c.layout = Layout::available;
                // Postponing holds for one version only: with "1.2" postponed, release 1.2 counts
                // as dismissed, while 1.3 shows as new again. The optional is tested before it is
                // dereferenced, and a forced update ignores it.
                c.isDismissed = !r.forceUpdate && dismissedVersion && *dismissedVersion == r.latestVersion;
                c.headline = fillFormat(localized("发现新版本 v%@", "Mac 官网版设置顶卡标题"), {r.latestVersion});
                c.tag = c.isDismissed ? localized("已稍后", "更新已稍后标签")
                                      : localized("NEW", "Mac 官网版设置顶卡：发现新版本角标");
                c.currentVersion = currentVersionLine(currentAppVersion);
                c.summary = r.summary;
                c.downloadTitle = localized("下载新版 (.deb)", "Mac 官网版设置卡主按钮");
                c.notesTitle = localized("查看更新日志", "打开官网更新日志");
                c.offersPostpone = !c.isDismissed && !r.forceUpdate;
                c.postponeTitle = localized("先不更新", "忽略当前版本红点按钮");
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::Downloading>) {
                c.layout = Layout::downloading;
                const std::string percent = std::to_string(p.percent);
                c.headline = fillFormat(localized("正在下载 v%@ · %lld%%", "Mac 官网版下载进度标题"),
                                        {p.release.latestVersion, percent});
                c.note = localized("下载完成后在文件夹里显示安装包，不打断 77 玩耍。", "Mac 官网版下载说明");
                c.pill = localized("下载中…", "下载中状态标签");
            } else if constexpr (std::is_same_v<P, MacUpdatePhase::ReadyToInstall>) {
                c.layout = Layout::ready;
                c.headline = fillFormat(localized("v%@ 安装包已准备好", "Mac 官网版安装包就绪"), {p.release.latestVersion});
                c.note = localized("点右侧找到 .deb 安装包，用系统的软件安装器打开即可完成升级。", "Mac 官网版安装包就绪说明");
                c.openTitle = localized("显示 .deb", "打开镜像按钮");
            }
        },
        phase.value);
    return c;
}

void DenUpdateCard::check() {
    // Asks the updater at the moment of the press, not the content drawn earlier, so a check
    // started elsewhere in the meantime also counts.
    if (updater_.phase().value().as<MacUpdatePhase::Checking>()) return;
    updater_.checkForUpdates(true);
}

}  // namespace nappaw
