/*
 * Turns a speech-line case, and separately the peer pet's default title, into display text through
 * localized, which gets the Chinese source text and a note on where the line is used. The switch
 * has no default branch, so a value outside the enumeration drops past it.
 */
#include "bump/BumpSpeechLines.hpp"

#include "base/Text.hpp"

namespace nappaw {

std::string bumpSpeechLine(BumpSpeechLine line) {
    switch (line) {
        case BumpSpeechLine::firstNoseBoop:
            return localized("咚！鼻子冰冰的。", "碰一碰初次碰鼻子台词");
        case BumpSpeechLine::againNoseBoop:
            return localized("咚！再蹭一下。", "碰一碰再次碰鼻子台词");
        case BumpSpeechLine::wokeUp:
            return localized("嗯……醒了。", "碰一碰吵醒宠物台词");
        case BumpSpeechLine::someoneNearby:
            return localized("边上有人。", "碰一碰发现附近设备台词");
        case BumpSpeechLine::driftedApart:
            return localized("哎，怎么走远了。", "碰一碰对方移远台词");
        case BumpSpeechLine::goingOver:
            return localized("我过去看看！", "碰一碰自家宠物走去串门台词");
        case BumpSpeechLine::cameBack:
            return localized("回来了。", "碰一碰宠物回到小窝台词");
        case BumpSpeechLine::backToNest:
            return localized("回小窝了。", "碰一碰客宠离开回窝台词");
        case BumpSpeechLine::guestArrived:
            return localized("ta 过来了！", "碰一碰对方宠物过来了台词");
    }
    // Only a value cast from outside the enumeration gets here; it yields an empty line.
    return {};
}

std::string bumpDefaultPeerPetTitle() { return localized("朋友的猫", "碰一碰客宠默认名字"); }

}  // namespace nappaw
