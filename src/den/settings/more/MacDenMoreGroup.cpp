/*
 * Gives the footer sentence of the more tab, looked up again on each call.
 */
#include "den/settings/more/MacDenMoreGroup.hpp"

#include "base/Text.hpp"

namespace nappaw::MacDenMoreGroup {

std::string footerText() {
    return localized(
        "只看键鼠空了几秒，不记按键，不要辅助功能权限。关闭本窗口后"
        "会退出任务栏，只留托盘图标。",
        "主窗口设置页脚说明");
}

}  // namespace nappaw::MacDenMoreGroup
