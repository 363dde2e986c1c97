/*
 * Turns three facts about the pet, the version and the two link addresses into the finished texts
 * of the About window. The facts are taken out of the store first, so the content can be built and
 * compared without one and does not follow later changes.
 */
#include "den/windows/MacAboutContent.hpp"

#include "base/Text.hpp"
#include "den/settings/general/DenWebAddresses.hpp"
#include "presence/store/MacPresenceStore.hpp"

namespace nappaw {

MacAboutPresenceFacts macAboutPresenceFacts(const MacPresenceStore& store) {
    return {store.location().value(), store.locationLabel(), store.petName().value()};
}

MacAboutContent makeMacAboutContent(const MacAboutPresenceFacts& facts, const DenAppVersion& version,
                                    const DenWebAddresses& addresses) {
    MacAboutContent content;
    content.title = localized("关于 Lumaro", "Mac 关于窗口标题");
    content.closeLabel = localized("关闭", "关闭窗口按钮的无障碍标签");
    content.petHere = facts.location == MacPetLocation::mac;
    // The store's label is used when the pet is elsewhere; with location mac it is ignored.
    content.place = content.petHere ? localized("电脑", "宠物位置标签：当前在电脑上") : facts.locationLabel;
    content.petName = facts.petName;
    content.sentence =
        fillFormat(localized("同一只 %@，在桌面陪你站立、喝水与拉伸。", "关于窗口：宠物陪伴说明"), {facts.petName});
    content.versionLabel = localized("版本", "Mac 关于窗口：正式版版本号标签");
    content.versionLine = version.line();
    content.terms = {localized("使用条款（EULA）", "关于窗口：使用条款链接"), addresses.termsLink};
    content.privacy = {localized("隐私政策", "关于窗口：隐私政策链接"), addresses.privacyLink};
    return content;
}

}  // namespace nappaw
